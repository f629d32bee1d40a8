// kivotra-batch as a user runs it: the real program, real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "magick_readback.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef _WIN32
#include <webp/encode.h>
#include <zlib.h>

#include <atomic>
#include <thread>

#include <climits>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = KIVOTRA_FIXTURE_DIR "/batch/";

std::string BatchExe() {
  std::string exe = KIVOTRA_BATCH_EXE;
#ifdef _WIN32
  // The build names it by its Unix path; under Wine that is drive Z:.
  if (!exe.empty() && exe[0] == '/') {
    for (char& c : exe) c = c == '/' ? '\\' : c;
    exe = "Z:" + exe;
  }
#endif
  return exe;
}

std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::int32_t HeaderField(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | std::uint8_t(bytes.at(at + i));
  return std::int32_t(v);
}

struct BatchResult {
  int exit = -1;
  std::string out, err;
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

class BatchCli : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() /
           (std::string("kivotra-cli-") + info->name() + "-" + std::to_string(getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string In(const std::string& name) const { return (FDir / name).string(); }

  // A copy of a fixture under a new name in the test folder.
  std::string Copy(const std::string& fixture, const std::string& name) const {
    fs::create_directories((FDir / name).parent_path());
    fs::copy_file(kFixtures + fixture, FDir / name, fs::copy_options::overwrite_existing);
    return In(name);
  }

  // `tag` tells apart the files of runs that go at once.
  BatchResult Batch(const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& tag = "") const {
    const fs::path in = FDir / (".stdin" + tag), out = FDir / (".stdout" + tag),
                   err = FDir / (".stderr" + tag);
    std::ofstream(in, std::ios::binary) << input;
    std::string command = Quote(BatchExe());
    for (const std::string& a : args) command += " " + Quote(a);
    command += " <" + Quote(in.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    BatchResult run;
#ifdef _WIN32
    run.exit = std::system(("\"" + command + "\"").c_str());  // cmd drops the outer quotes
#else
    const int status = std::system(command.c_str());
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.out = ReadText(out);
    run.err = ReadText(err);
#ifdef _WIN32
    // A console program's text lines end in CR LF.
    for (std::size_t at; (at = run.out.find("\r\n")) != std::string::npos;) run.out.erase(at, 1);
#endif
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  static std::string Quote(const std::string& s) {
#ifdef _WIN32
    return "\"" + s + "\"";
#else
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
  }

  // Everything under the test folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(FDir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path FDir;
};

#ifndef _WIN32
// The program running with pipes for its standard input and output.
struct Running {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string text;  // standard output read so far

  explicit Running(const std::vector<std::string>& args, const std::string& err = "/dev/null") {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(errFd, 2);
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], errFd}) close(fd);
      std::vector<char*> argv = {const_cast<char*>(KIVOTRA_BATCH_EXE)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KIVOTRA_BATCH_EXE, argv.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
  }
  ~Running() {
    if (pid > 0 && Wait(0) == -2) kill(pid, SIGKILL), Wait(5);
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
  void Send(const std::string& s) const { (void)!write(in, s.data(), s.size()); }
  void CloseInput() { close(in), in = -1; }
  void CloseOutput() { close(out), out = -1; }
  // Reads until `lines` lines are out or the output ends; false on a time-out.
  bool ReadLines(std::size_t lines, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::size_t(std::count(text.begin(), text.end(), '\n')) < lines) {
      if (std::chrono::steady_clock::now() > until) return false;
      char buffer[4096];
      struct timeval tv = {0, 50000};
      fd_set set;
      FD_ZERO(&set);
      FD_SET(out, &set);
      if (select(out + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) return true;
      text.append(buffer, std::size_t(n));
    }
    return true;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The exit status, 1000 + signal when killed, -2 when still running after `seconds`.
  int Wait(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int status = 0;
      const pid_t got = waitpid(pid, &status, WNOHANG);
      if (got == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      if (got < 0 || std::chrono::steady_clock::now() > until) return got < 0 ? -1 : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};
#endif

}  // namespace

TEST_F(BatchCli, WritesEveryDepthAsTheSourceShowsIt) {
  const char* names[] = {"bits1", "bits4", "bits8", "bits24"};
  std::vector<std::string> args = {"-r", "0,0,12,6", "-o", In("out"), "--mkdir"};
  for (const char* n : names)
    args.push_back(Copy(std::string(n) + ".bmp", std::string(n) + ".bmp"));
  const BatchResult run = Batch(args);
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  ASSERT_EQ(run.Lines().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(run.Lines()[i], "OK\t" + args[5 + i]);
    const std::string source = ReadText(args[5 + i]);
    const std::string written = ReadText(In(std::string("out/") + names[i] + ".bmp"));
    ASSERT_GE(written.size(), 54u) << names[i];
    EXPECT_EQ(HeaderField(written, 28, 2), HeaderField(source, 28, 2)) << names[i];  // bit count
    if (!MagickAvailable()) continue;
    MagickPicture expected, actual;
    ASSERT_TRUE(MagickRead(args[5 + i], expected)) << names[i];
    ASSERT_TRUE(MagickRead(In(std::string("out/") + names[i] + ".bmp"), actual)) << names[i];
    EXPECT_EQ(actual.Width, 13);
    EXPECT_EQ(actual.Height, 7);
    EXPECT_EQ(actual.Pixels, expected.Pixels) << names[i];
  }
}

// Two frames of 3 s each: a batch has no one to show them to.
TEST_F(BatchCli, AnimatedGifGivesItsLastFrameWithoutWaiting) {
  const std::string gif = Copy("anim.gif", "anim.gif");
  const auto start = std::chrono::steady_clock::now();
  const BatchResult run = Batch({"-r", "0,0,12,6", "-o", In("out"), "--mkdir", gif});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_LT(took.count(), 4.0);
  const std::string written = ReadText(In("out/anim.bmp"));
  ASSERT_GE(written.size(), 54u);
  EXPECT_EQ(HeaderField(written, 28, 2), 8);
  if (!MagickAvailable()) return;
  MagickPicture expected, actual;
  ASSERT_TRUE(MagickRead(gif + "[1]", expected));
  ASSERT_TRUE(MagickRead(In("out/anim.bmp"), actual));
  EXPECT_EQ(actual.Pixels, expected.Pixels);
}

TEST_F(BatchCli, ReportsInTheGivenOrderWithManyWorkers) {
  std::vector<std::string> args = {"-j", "4", "-r", "2,1,9,5", "-o", In("out"), "--mkdir"};
  std::vector<std::string> expected;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "f" + std::to_string(i);
    if (i % 5 == 3) {
      args.push_back(In(name + ".bmp"));  // not there
      expected.push_back("NG\t" + args.back() + "\tno such file");
    } else {
      args.push_back(Copy(i % 2 ? "bits8.bmp" : "bits24.bmp", name + ".bmp"));
      expected.push_back("OK\t" + args.back());
    }
  }
  const BatchResult run = Batch(args);
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_EQ(run.Lines(), expected);
  EXPECT_TRUE(fs::exists(In("out/f0.bmp")));
  EXPECT_FALSE(fs::exists(In("out/f3.bmp")));
}

TEST_F(BatchCli, RefusesBadUsageAndTouchesNoFile) {
  const std::string source = Copy("bits24.bmp", "a.bmp");
  std::ofstream(In("plain-file"), std::ios::binary) << "x";
  const std::vector<std::string> before = Entries();
  const std::vector<std::vector<std::string>> cases = {
      {"-r", "1,2,3", "-o", In("out"), "--mkdir", source},
      {"-r", "a,b,c,d", "-o", In("out"), "--mkdir", source},
      {"-r", "10,0,7,479", "-o", In("out"), "--mkdir", source},  // width -2
      {"-r", "0,0,2147483647,10", "-o", In("out"), "--mkdir", source},
      {"-j", "0", "-o", In("out"), "--mkdir", source},
      {"--frobnicate", "-o", In("out"), "--mkdir", source},
      {"-o", In("out"), "--mkdir"},
      {"-o", In("out"), source},
      {"-o", In("missing/out"), "--mkdir", source},
      {"-o", In("plain-file"), "--mkdir", source},
      {source, "-o"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    const BatchResult run = Batch(args);
    EXPECT_EQ(run.exit, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("kivotra-batch: "), std::string::npos) << shown << run.err;
    EXPECT_EQ(Entries(), before) << shown;
  }
}

TEST_F(BatchCli, WidthZeroAndMinusOnePassButWriteNothing) {
  const std::string source = Copy("bits24.bmp", "a.bmp");
  for (const char* rect : {"10,0,9,479", "10,0,8,479", "0,5,639,4"}) {
    const BatchResult run = Batch({"-r", rect, "-o", In("out"), "--mkdir", source});
    EXPECT_EQ(run.exit, 1) << rect;
    EXPECT_EQ(run.out, "NG\t" + source + "\trectangle is empty\n") << rect;
    EXPECT_TRUE(fs::is_empty(In("out"))) << rect;
  }
}

TEST_F(BatchCli, ReadsNamesFromStandardInput) {
  const std::string a = Copy("bits4.bmp", "a.bmp"), b = Copy("bits1.bmp", "sub/b.bmp");
  const std::string c = Copy("bits8.bmp", "c.bmp");
  const BatchResult run = Batch({"-o", In("out"), "--mkdir", c, "-"}, a + "\r\n\n" + b + "\n");
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"OK\t" + c, "OK\t" + a, "OK\t" + b}));
  for (const char* out : {"out/a.bmp", "out/b.bmp", "out/c.bmp"})
    EXPECT_TRUE(fs::exists(In(out))) << out;
  // The default rectangle is 640 by 480, whatever the picture's size.
  const std::string written = ReadText(In("out/a.bmp"));
  ASSERT_GE(written.size(), 54u);
  EXPECT_EQ(HeaderField(written, 18, 4), 640);
  EXPECT_EQ(HeaderField(written, 22, 4), 480);
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// A name once reported costs only what the run's name rules keep of it (its
// full name and its name in its folder, some 240 bytes), however many
// come: every name once took some 0.66 KB more till the end; 16 MB and 320
// bytes a name bound them now.
TEST_F(BatchCli, NamesReportedCostOnlyWhatTheNameRulesKeep) {
  constexpr long kNames = 150000;
  {
    std::ofstream names(In("names.txt"));
    for (long i = 0; i < kNames; ++i) names << In("missing/file-" + std::to_string(i)) << "\n";
  }
  fs::create_directory(In("out"));
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(In("names.txt").c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    dup2(in, 0), dup2(out, 1);
    const std::string folder = In("out");
    execl(KIVOTRA_BATCH_EXE, KIVOTRA_BATCH_EXE, "-j", "2", "-o", folder.c_str(), "-", nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_LT(usage.ru_maxrss, 16 * 1024 + kNames * 320 / 1024) << "KiB at the peak";
}
#endif

// find -print0 | kivotra-batch -0 -: a name may hold a newline.
TEST_F(BatchCli, ReadsNulSeparatedNamesWithTheirNewlines) {
  const std::string a = Copy("bits4.bmp", "a.bmp");
#ifdef _WIN32
  const std::string b = Copy("bits1.bmp", "b c.bmp");
#else
  const std::string b = Copy("bits1.bmp", "b\nc.bmp");
#endif
  const std::string input = a + '\0' + '\0' + b + '\0';
  for (const char* option : {"-0", "--null"}) {
    fs::remove_all(In("out"));
    const BatchResult run = Batch({option, "-o", In("out"), "--mkdir", "-"}, input);
    EXPECT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.Lines().size(), 2u) << run.out;
    EXPECT_TRUE(fs::exists(In("out") / fs::path(b).filename().replace_extension(".bmp")));
  }
  EXPECT_NE(Batch({"--help"}).out.find("-0, --null"), std::string::npos);
}

TEST_F(BatchCli, LeavesTheSourceAloneAndWritesBesideIt) {
  const std::string bmp = Copy("bits8.bmp", "pic.bmp"), other = Copy("bits24.bmp", "other.dib");
  const std::string before = ReadText(bmp);
  const BatchResult run = Batch({"-r", "0,0,3,3", bmp, other});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                             "NG\t" + bmp + "\toutput would replace the source", "OK\t" + other}));
  EXPECT_EQ(ReadText(bmp), before);
  EXPECT_TRUE(fs::exists(In("other.bmp")));
}

TEST_F(BatchCli, NoCutOutReplacesAnotherFileGiven) {
  const std::string bmp = Copy("bits8.bmp", "pic.bmp"), dib = Copy("bits24.bmp", "pic.dib");
  const std::string before = ReadText(bmp);
  const BatchResult run = Batch({"-r", "0,0,3,3", dib, bmp});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"NG\t" + dib + "\toutput would replace another file given",
                                      "NG\t" + bmp + "\toutput would replace the source"}));
  EXPECT_EQ(ReadText(bmp), before);
}

// d1/p.gif and d2/p.bmp into one folder: the first keeps its cut-out, in
// list order whatever the workers.
TEST_F(BatchCli, SameOutputNameIsKeptByTheFirstFile) {
  std::vector<std::string> args = {"-j", "8", "-r", "0,0,12,6", "-o", In("out"), "--mkdir"};
  std::vector<std::string> expected;
  // Many pairs, so that parallel writers would meet if they could.
  for (int i = 0; i < 16; ++i) {
    args.push_back(Copy("bits24.bmp", "a/p" + std::to_string(i) + ".bmp"));
    expected.push_back("OK\t" + args.back());
    args.push_back(Copy("bits1.bmp", "b/p" + std::to_string(i) + ".bmp"));
    expected.push_back("NG\t" + args.back() +
                       "\tanother file of this run has the same output name");
  }
  const BatchResult run = Batch(args);
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_EQ(run.Lines(), expected);
  for (int i = 0; i < 16; ++i) {
    const std::string written = ReadText(In("out/p" + std::to_string(i) + ".bmp"));
    ASSERT_GE(written.size(), 54u);
    EXPECT_EQ(HeaderField(written, 28, 2), 24) << i;
  }
}

TEST_F(BatchCli, HelpAndVersion) {
  const BatchResult help = Batch({"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("Usage: kivotra-batch"), std::string::npos);
  const BatchResult version = Batch({"--version"});
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out.rfind("kivotra-batch ", 0), 0u) << version.out;
}

// -o names a folder however it is spelt: with a separator after it, or, on
// Windows, as a bare drive, the current folder of that drive (it once meant
// "beside each source" there, as an empty name does).
TEST_F(BatchCli, TheOutputFolderIsTheOneItsNameSays) {
#ifdef _WIN32
  // The test's own names go through the ANSI code page here.
  const std::string name = "pic";
#else
  const std::string name = "画像 ü";
#endif
  const std::string source = Copy("bits24.bmp", "src/" + name + ".dib");
  const fs::path written = FDir / "out" / (name + ".bmp"), beside = FDir / "src" / (name + ".bmp");
  fs::create_directories(FDir / "out");
  struct Case {
    std::string folder;
    fs::path current;  // where the program starts
  };
  std::vector<Case> cases = {{"out", FDir}, {"out/", FDir}, {"./out//", FDir}};
#ifdef _WIN32
  cases.push_back({"out\\\\", FDir});  // doubled: a backslash before a quote escapes it
  cases.push_back({FDir.root_name().string(), FDir / "out"});
  std::string drive = FDir.root_name().string();
  for (char& c : drive) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  cases.push_back({drive, FDir / "out"});
#endif
  const fs::path before = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::current_path(c.current);
    const BatchResult run = Batch({"-r", "0,0,3,3", "-o", c.folder, source});
    fs::current_path(before);
    EXPECT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(beside));
    fs::remove(written);
    fs::remove(beside);
  }
}

#ifndef _WIN32
// The system calls of one file's walk from the command line to its
// cut-out, as strace sees them: the source's name is resolved once and the
// file opened once and its size asked of the open file, not found by
// reading its end; the cut-out's name has one separator where the folder
// ends.
TEST_F(BatchCli, OneFileIsResolvedOnceOpenedOnceAndReadOnce) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  // 300 x 200 at 24 bits: larger than one read of the stream's buffer.
  std::string bmp(54, '\0');
  const auto put = [&](std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bmp[at + std::size_t(i)] = char(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, 54 + 900 * 200, 4), put(10, 54, 4), put(14, 40, 4), put(18, 300, 4), put(22, 200, 4);
  put(26, 1, 2), put(28, 24, 2);
  bmp += std::string(900 * 200, '\x5A');
  fs::create_directories(FDir / "src");
  std::ofstream(In("src/pic.dib"), std::ios::binary) << bmp;
  fs::create_directories(FDir / "out");
  const std::string source = In("src/pic.dib"), trace = In("trace");
  const auto traced = [&](const std::string& options) {
    // The leak checker cannot run under a tracer.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq " + options + " -o " +
                                Quote(trace) + " " + Quote(BatchExe()) + " -r 0,0,299,199 -o " +
                                Quote(In("out/")) + " " + Quote(source) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(In("out/pic.bmp"));
    return lines;
  };

  int named = 0, opened = 0, doubled = 0;
  for (const std::string& line : traced("-e trace=%file")) {
    if (line.find("\"" + source + "\"") != std::string::npos) {
      ++named;
      opened += line.find("open") != std::string::npos;
    }
    doubled += line.find(In("out") + "//") != std::string::npos;
  }
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(named, 2);  // the open, and one resolving of the name (realpath's look at it)
  EXPECT_EQ(doubled, 0);

  std::uint64_t read = 0;
  for (const std::string& line : traced("-y -e trace=read")) {
    if (line.find("read(") == std::string::npos ||
        line.find("<" + source + ">") == std::string::npos)
      continue;
    const std::size_t equals = line.rfind("= ");
    if (equals != std::string::npos) read += std::stoull(line.substr(equals + 2));
  }
  // Read once, and the first buffer once more: the head that chose the
  // reader is read again by the reader from the start.
  EXPECT_LE(read, bmp.size() + 65536);
}

// A pipe in the list once hung the whole run; folders and devices are no
// pictures either. None of them is opened.
TEST_F(BatchCli, WhatIsNoRegularFileIsRefusedUnread) {
  const std::string fifo = In("pipe.bmp"), folder = In("folder.gif"),
                    good = Copy("bits8.bmp", "good.bmp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder);
  Running run({"-o", In("out"), "--mkdir", fifo, folder, "/dev/zero", good});
  EXPECT_EQ(run.Wait(10), 1);
  ASSERT_TRUE(run.ReadLines(4, 1));
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"NG\t" + fifo + "\tnot a regular file",
                                      "NG\t" + folder + "\tnot a regular file",
                                      "NG\t/dev/zero\tnot a regular file", "OK\t" + good}));
}

// Letter case is the file system's: camera names are cut beside their source.
TEST_F(BatchCli, AnUpperCaseExtensionIsAnotherName) {
  const std::string camera = Copy("bits24.bmp", "IMG_0001.BMP");
  const BatchResult run = Batch({"-r", "0,0,3,3", camera});
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_TRUE(fs::exists(In("IMG_0001.bmp")));
}
#endif

#ifndef _WIN32
// Names from standard input are clipped as they come; a signal while more
// are awaited ends the run with a line for every file and 128 + the signal.
TEST_F(BatchCli, SignalsStopTheRunWithALinePerFile) {
  const std::string a = Copy("bits8.bmp", "a.bmp"), b = Copy("bits4.bmp", "b.bmp");
  const std::string c = Copy("bits1.bmp", "c.bmp");
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    fs::remove_all(In("out"));
    Running run({"-o", In("out"), "--mkdir", a, "-", c});
    run.Send(b + "\n");
    ASSERT_TRUE(run.ReadLines(2)) << signal << run.text;
    kill(run.pid, signal);
    EXPECT_TRUE(run.ReadLines(3, 5)) << signal;
    EXPECT_EQ(run.Wait(5), 128 + signal) << signal;
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{"OK\t" + a, "OK\t" + b, "NG\t" + c + "\tstopped"}))
        << signal;
    EXPECT_FALSE(fs::exists(In("out/c.bmp"))) << signal;
  }
}

// A line of 64 MB is one NG, shown by its start, read in a name's memory.
TEST_F(BatchCli, ANameTooLongIsNGAndTheRestOfItsLineSkipped) {
  const std::string a = Copy("bits8.bmp", "a.bmp"), b = Copy("bits4.bmp", "b.bmp");
  Running run({"-o", In("out"), "--mkdir", "-"});
  run.Send(a + "\n" + std::string(199, 'x') + "\xE3\x81\x82");
  const std::string block(1 << 20, 'y');
  for (int i = 0; i < 64; ++i) run.Send(block);
  run.Send("\n" + b + "\n");
  run.CloseInput();
  ASSERT_TRUE(run.ReadLines(3));
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(run.pid, &status, 0, &usage), run.pid);
  run.pid = -1;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{
                "OK\t" + a, "NG\t" + std::string(199, 'x') + "...\tname too long", "OK\t" + b}));
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(usage.ru_maxrss, 20 * 1024) << "KiB at the peak";
#endif
}

// `| head -1`: the reader is gone. Nothing half-written stays behind.
TEST_F(BatchCli, ABrokenPipeStopsTheRunAndLeavesNoTemporaryFile) {
  std::vector<std::string> args = {"-j", "2", "-r", "0,0,2999,2999", "-o", In("out"), "--mkdir"};
  for (int i = 0; i < 40; ++i) args.push_back(Copy("bits24.bmp", "f" + std::to_string(i) + ".bmp"));
  Running run(args, In("err.txt"));
  ASSERT_TRUE(run.ReadLines(1));
  run.CloseOutput();
  EXPECT_EQ(run.Wait(20), 128 + SIGPIPE);
  for (const auto& e : fs::directory_iterator(In("out")))
    EXPECT_EQ(e.path().extension(), ".bmp") << e.path();
  EXPECT_NE(ReadText(In("err.txt")).find("standard output"), std::string::npos);
}

// A second signal ends the program at once, even when the lines of the first
// cannot get out (no one reads them), and its temporary files go with it.
TEST_F(BatchCli, ASecondSignalEndsAtOnceLeavingNoTemporaryFile) {
  std::vector<std::string> args = {"-j", "2", "-r", "0,0,1999,1999", "-o", In("out"), "--mkdir"};
  for (int i = 0; i < 200; ++i)
    args.push_back(Copy("bits24.bmp", std::string(120, 'n') + std::to_string(i) + ".bmp"));
  Running run(args);
  fcntl(run.out, F_SETPIPE_SZ, 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(run.pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(run.pid, SIGINT);
  EXPECT_EQ(run.Wait(5), 128 + SIGINT);
  for (const auto& e : fs::directory_iterator(In("out")))
    EXPECT_EQ(e.path().extension(), ".bmp") << e.path();
}

TEST_F(BatchCli, AFullStandardOutputIsAnError) {
  const std::string a = Copy("bits8.bmp", "a.bmp");
  const std::string command = Quote(BatchExe()) + " -o " + Quote(In("out")) + " --mkdir " +
                              Quote(a) + " >/dev/full 2>" + Quote(In("err.txt"));
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadText(In("err.txt")).find("standard output"), std::string::npos);
}

// One file, one line of at most three fields, whatever its name holds.
TEST_F(BatchCli, NamesWithControlCharactersAreEscaped) {
  const std::string tab = Copy("bits8.bmp", "a\tb.bmp"), newline = Copy("bits8.bmp", "c\nd.bmp");
  const std::string backslash = Copy("bits8.bmp", "e\\f.bmp");
  // C1 controls as characters (U+009B, U+0085) and as lone bytes, a cut
  // sequence, an overlong one; a Japanese name and U+00A0 stay as they are.
  const std::string japanese = Copy("bits8.bmp", "\xE7\x94\xBB\xC2\xA0.bmp");
  const BatchResult run = Batch({"-r", "0,0,3,3", "-o", In("out"), "--mkdir", tab, newline,
                                 backslash, japanese, In("g\x01.bmp"), In("h\xC2\x9Bx\xC2\x85.bmp"),
                                 In("i\x9Bx.bmp"), In("j\xE7\x94.bmp"), In("k\xC0\xAF\x7F.bmp")});
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"OK\t" + In("a\\tb.bmp"), "OK\t" + In("c\\nd.bmp"),
                                      "OK\t" + In("e\\\\f.bmp"), "OK\t" + japanese,
                                      "NG\t" + In("g\\x01.bmp") + "\tno such file",
                                      "NG\t" + In("h\\xc2\\x9bx\\xc2\\x85.bmp") + "\tno such file",
                                      "NG\t" + In("i\\x9bx.bmp") + "\tno such file",
                                      "NG\t" + In("j\\xe7\\x94.bmp") + "\tno such file",
                                      "NG\t" + In("k\\xc0\\xaf\\x7f.bmp") + "\tno such file"}));
  EXPECT_TRUE(fs::exists(In("out/a\tb.bmp")));
  EXPECT_NE(Batch({"--help"}).out.find("\\t"), std::string::npos);
}
#endif

#ifndef _WIN32
TEST_F(BatchCli, AWriteProtectedOutputIsNotReplaced) {
  const std::string a = Copy("bits8.bmp", "a.gif");
  std::ofstream(In("a.bmp")) << "kept";
  fs::permissions(In("a.bmp"), fs::perms::owner_read);
  const BatchResult run = Batch({"-r", "0,0,3,3", a});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "NG\t" + a + "\toutput file is write-protected\n");
  EXPECT_EQ(ReadText(In("a.bmp")), "kept");
}

// A device at the end of a link is left alone; a dangling link makes nothing.
TEST_F(BatchCli, AnOutputLinkToADeviceOrNowhereIsRefused) {
  const std::string a = Copy("bits8.bmp", "a.gif"), b = Copy("bits8.bmp", "b.gif");
  fs::create_directories(In("out"));
  fs::create_symlink("/dev/null", In("out/a.bmp"));
  fs::create_symlink("../made.bmp", In("out/b.bmp"));
  const BatchResult run = Batch({"-r", "0,0,3,3", "-o", In("out"), a, b});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "NG\t" + a + "\toutput is not a regular file\nNG\t" + b +
                         "\toutput is a link that is not followed\n");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(fs::exists(In("made.bmp")));
}
#endif

namespace {
// A GIF of a few bytes whose logical screen is width x height: drawn, it
// takes width x height x 4 bytes, all of them touched by the background fill.
void WriteScreenOnlyGif(const std::string& name, int width, int height) {
  const unsigned char bytes[] = {'G',
                                 'I',
                                 'F',
                                 '8',
                                 '9',
                                 'a',
                                 std::uint8_t(width),
                                 std::uint8_t(width >> 8),
                                 std::uint8_t(height),
                                 std::uint8_t(height >> 8),
                                 0x80,
                                 1,
                                 0,
                                 0,
                                 0,
                                 0,
                                 255,
                                 255,
                                 255,
                                 ';'};
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
}  // namespace

// A picture larger than the whole budget is refused, saying by how much.
TEST_F(BatchCli, APictureLargerThanTheMemoryBudgetIsNG) {
  WriteScreenOnlyGif(In("bomb.gif"), 23170, 23170);
  const BatchResult run = Batch({"-m", "64M", "-o", In("out"), "--mkdir", In("bomb.gif")});
  EXPECT_EQ(run.exit, 1) << run.err;
  EXPECT_EQ(run.out, "NG\t" + In("bomb.gif") +
                         "\tneeds more memory than the memory budget (2050 MiB of 64 MiB)\n");
  EXPECT_TRUE(fs::is_empty(In("out")));
  // A budget below a mebibyte is told in kibibytes, not as "1 MiB of 1 MiB".
  WriteScreenOnlyGif(In("small.gif"), 100, 100);
  EXPECT_EQ(
      Batch({"-m", "1K", "-r", "0,0,9,9", "-o", In("out"), In("small.gif")}).out,
      "NG\t" + In("small.gif") + "\tneeds more memory than the memory budget (40 KiB of 1 KiB)\n");
  EXPECT_NE(Batch({"--help"}).out.find("-m SIZE"), std::string::npos);
  EXPECT_EQ(Batch({"-m", "lots", In("bomb.gif")}).exit, 2);
}

#ifndef _WIN32
// Six 64 MB pictures at six workers within a budget of 150 MB: they take
// turns, and all of them are cut.
TEST_F(BatchCli, WorkersShareTheMemoryBudget) {
  std::vector<std::string> args = {"-j",      "6",  "-m",      "150M",   "-r",
                                   "0,0,9,9", "-o", In("out"), "--mkdir"};
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    args.push_back(In("big" + std::to_string(i) + ".gif"));
    WriteScreenOnlyGif(args.back(), 4000, 4000);
    expected.push_back("OK\t" + args.back());
  }
  Running run(args);
  ASSERT_TRUE(run.ReadLines(6));
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(run.pid, &status, 0, &usage), run.pid);
  run.pid = -1;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(run.Lines(), expected);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer keeps freed blocks for a while
  EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at the peak";
#endif
}
#endif

#ifndef _WIN32
// A WebP file's reader charges the budget twice, its decoder's buffer and
// then the picture: six such files at six workers in a budget that holds
// one (31 MiB of 40) all come out, where the later charges were refused
// while another worker held a part (six of six NG). Only one holder waits
// at a time; the others give way and begin again.
TEST_F(BatchCli, AWorkerWaitsForALaterChargeAsForItsFirst) {
  const std::vector<std::uint8_t> flat(std::size_t(2000) * 2000 * 4, 0x80);
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessBGRA(flat.data(), 2000, 2000, 2000 * 4, &encoded);
  ASSERT_GT(size, 0u);
  std::vector<std::string> args = {"-j", "6",       "-m",     "40M", "-r", "0,0,1999,1999",
                                   "-o", In("out"), "--mkdir"};
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    args.push_back(In("flat" + std::to_string(i) + ".webp"));
    std::ofstream(args.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded), std::streamsize(size));
    expected.push_back("OK\t" + args.back());
  }
  WebPFree(encoded);
  const BatchResult run = Batch(args);
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.Lines(), expected);
}
#endif

#ifndef _WIN32
namespace {
// A PNG of raw chunks: the IHDR, then `between` (chunks before the
// pixels), then one IDAT of `rows` inflated, then IEND.
std::string PngChunk(const char* type, const std::string& data) {
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += char(data.size() >> shift);
  const std::string body = type + data;
  const std::uint32_t crc =
      std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  chunk += body;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += char(crc >> shift);
  return chunk;
}
std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            uLong(bytes.size()), 9);
  out.resize(size);
  return out;
}
std::string RawPng(std::uint32_t width, std::uint32_t height, int depth, int colorType,
                   const std::string& between, const std::string& rows) {
  std::string header;
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header += char(v >> shift);
  header += {char(depth), char(colorType), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + between +
         PngChunk("IDAT", Deflated(rows)) + PngChunk("IEND", "");
}
}  // namespace

// What a cut-out never shows is not inflated: 300 zTXt chunks of 7.8 MB of
// text each (2.3 GB in 2.4 MB) and as many chunks of no known kind cost
// nothing, where the texts took 3 s a hundred; and libpng's rows of a
// picture a million pixels wide at 16 bits are charged to the budget.
TEST_F(BatchCli, APngsChunksAndRowsStayWithinTheirBounds) {
  const std::string text = Deflated(std::string(7800000, 'a'));
  std::string chunks;
  for (int i = 0; i < 300; ++i) {
    chunks += PngChunk("zTXt", "Comment" + std::to_string(i) + std::string(2, '\0') + text);
    chunks += PngChunk("prVt", std::string(4096, 'x'));
  }
  std::ofstream(In("texts.png"), std::ios::binary)
      << RawPng(64, 64, 8, 2, chunks, std::string(64 * (1 + 64 * 3), '\0'));
  const auto start = std::chrono::steady_clock::now();
  BatchResult run =
      Batch({"-m", "16M", "-r", "0,0,9,9", "-o", In("out"), "--mkdir", In("texts.png")});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(run.out, "OK\t" + In("texts.png") + "\n") << run.err;

  // One row of 1,048,576 pixels of 16-bit RGB: 6 MiB, and libpng's two of
  // its own beside it.
  std::ofstream(In("wide.png"), std::ios::binary)
      << RawPng(1u << 20, 1, 16, 2, "", std::string(1 + (6u << 20), '\0'));
  run = Batch({"-m", "16M", "-r", "0,0,9,0", "-o", In("out"), In("wide.png")});
  EXPECT_EQ(
      run.out.rfind("NG\t" + In("wide.png") + "\tneeds more memory than the memory budget (", 0),
      0u)
      << run.out;
  run = Batch({"-m", "64M", "-r", "0,0,9,0", "-o", In("out"), In("wide.png")});
  EXPECT_EQ(run.out, "OK\t" + In("wide.png") + "\n") << run.err;
}
#endif

#ifndef _WIN32
// A chain of folders deeper than the system's path limit, made and taken
// apart through open folders, as no name reaches its bottom.
struct DeepFolder {
  static constexpr const char* kPart =
      "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd";
  std::vector<int> levels;
  std::string name;
  explicit DeepFolder(const std::string& top) : name(top) {
    levels.push_back(open(top.c_str(), O_PATH | O_DIRECTORY));
    while (name.size() <= PATH_MAX && mkdirat(levels.back(), kPart, 0700) == 0) {
      levels.push_back(openat(levels.back(), kPart, O_PATH | O_DIRECTORY));
      name += std::string("/") + kPart;
    }
  }
  ~DeepFolder() {
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
      close(levels[i]);
      unlinkat(levels[i - 1], kPart, AT_REMOVEDIR);
    }
    close(levels[0]);
  }
};

// A folder past the path limit exists all the same: it is not reported
// missing, nor offered to be made.
TEST_F(BatchCli, AnOutputFolderPastThePathLimitIsTooLongNotMissing) {
  const std::string source = Copy("bits24.bmp", "a.bmp");
  fs::create_directory(In("top"));
  const DeepFolder deep(In("top"));
  ASSERT_GT(deep.name.size(), std::size_t(PATH_MAX));
  for (const char* option : {"--mkdir", "-r0,0,9,9"}) {
    const BatchResult run = Batch({option, "-o", deep.name, source});
    EXPECT_EQ(run.exit, 2) << option;
    EXPECT_NE(run.err.find("': name too long"), std::string::npos) << run.err.substr(0, 80);
  }
}

TEST_F(BatchCli, PluginAndGVOptionsAreRefusedOffWindows) {
  const std::string source = Copy("bits24.bmp", "a.bmp");
  for (const char* option : {"--plugins", "--no-plugins", "--gv", "--no-gv"}) {
    const BatchResult run = Batch({option, In("x"), source});
    EXPECT_EQ(run.exit, 2) << option;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_NE(run.err.find(std::string(option) + " is for the Windows program"), std::string::npos)
        << run.err;
  }
  EXPECT_NE(Batch({"--help"}).out.find("--plugins DIR"), std::string::npos);
}
#endif

namespace {
#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// A plain name as a JSON string.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (!e.is_directory()) names.push_back(fs::relative(e.path(), folder).generic_u8string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// What is there is whole (every write is atomic): it is kept unread, the
// rest are written, and the rules that refuse a write still hold.
TEST_F(BatchCli, SkipExistingKeepsWhatIsThereAndWritesTheRest) {
  const std::string a = Copy("bits24.bmp", "a.bmp"), b = Copy("bits8.bmp", "b.bmp");
  fs::create_directories(In("out"));
  std::ofstream(In("out/a.bmp"), std::ios::binary) << "not even a bitmap";
  const BatchResult run = Batch({"--skip-existing", "-o", In("out"), a, b});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"OK\t" + a + "\tkept", "OK\t" + b}));
  EXPECT_EQ(ReadText(In("out/a.bmp")), "not even a bitmap");
  EXPECT_EQ(HeaderField(ReadText(In("out/b.bmp")), 28, 2), 8);

  // Beside itself a bitmap is its own output: refused, not "kept".
  const BatchResult beside = Batch({"--skip-existing", a});
  EXPECT_EQ(beside.exit, 1);
  EXPECT_EQ(beside.Lines(),
            std::vector<std::string>{"NG\t" + a + "\toutput would replace the source"});
  const BatchResult json = Batch({"--skip-existing", "--json", "-o", In("out"), a});
  EXPECT_EQ(json.out, "{\"file\":" + JsonText(a) + ",\"result\":\"OK\",\"output\":" +
                          JsonText(In("out") + kSeparator + "a.bmp") + ",\"kept\":true}\n");
}

TEST_F(BatchCli, KeepDatesGivesEachCutOutItsSourcesTime) {
  const std::string a = Copy("bits24.bmp", "a.bmp"), b = Copy("bits4.bmp", "b.bmp");
  const auto past =
      fs::last_write_time(a) - std::chrono::hours(24 * 400) + std::chrono::nanoseconds(1234500);
  fs::last_write_time(a, past);
  fs::last_write_time(b, past - std::chrono::hours(5));
  for (const char* format : {"bmp", "png"}) {
    const std::string out = In(std::string("out-") + format);
    const BatchResult run = Batch({"--keep-dates", "--format", format, "-o", out, "--mkdir", a, b});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(fs::last_write_time(out + "/a." + format), fs::last_write_time(a)) << format;
    EXPECT_EQ(fs::last_write_time(out + "/b." + format), fs::last_write_time(b)) << format;
  }
  const BatchResult plain = Batch({"-o", In("plain"), "--mkdir", a});
  ASSERT_EQ(plain.exit, 0);
  EXPECT_GT(fs::last_write_time(In("plain/a.bmp")), fs::last_write_time(a));
}

// A PNG holds the pixels the bitmap holds, at its depth: a palette as
// indexed colour of the same bits, true colour as RGB.
TEST_F(BatchCli, PngCutOutsKeepTheBitmapsPixelsAndDepth) {
  struct Case {
    const char* name;
    int bits, colorType;
  };
  const Case cases[] = {{"bits1", 1, 3}, {"bits4", 4, 3}, {"bits8", 8, 3}, {"bits24", 8, 2}};
  std::vector<std::string> args = {"-r", "0,0,12,6", "--format=png", "-o", In("png"), "--mkdir"};
  for (const Case& c : cases)
    args.push_back(Copy(std::string(c.name) + ".bmp", c.name + std::string(".bmp")));
  ASSERT_EQ(Batch(args).exit, 0);
  args[2] = "--format=bmp";
  args[4] = In("bmp");
  ASSERT_EQ(Batch(args).exit, 0);
  for (const Case& c : cases) {
    const std::string png = ReadText(In(std::string("png/") + c.name + ".png"));
    ASSERT_GE(png.size(), 33u) << c.name;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(int(png[24]), c.bits) << c.name;
    EXPECT_EQ(int(png[25]), c.colorType) << c.name;
    if (!MagickAvailable()) continue;
    MagickPicture fromPng, fromBmp;
    ASSERT_TRUE(MagickRead(In(std::string("png/") + c.name + ".png"), fromPng));
    ASSERT_TRUE(MagickRead(In(std::string("bmp/") + c.name + ".bmp"), fromBmp));
    EXPECT_EQ(fromPng.Width, 13);
    EXPECT_EQ(fromPng.Pixels, fromBmp.Pixels) << c.name;
  }
  // Both builds link the same libpng and zlib and make the same choices:
  // the same cut-out is the same file on Linux and on Windows.
  EXPECT_EQ(ReadText(In("png/bits8.png")), ReadText(kFixtures + "bits8-cut.png"));
}

// Folders are walked in name order, links never lead out of them, and
// the tree is kept under the output folder; what no reader takes is no
// picture and is left out.
TEST_F(BatchCli, RecursiveWalksFoldersAndKeepsTheirTree) {
  Copy("bits24.bmp", "pics/a.bmp");
  Copy("bits8.bmp", "pics/sub/b.bmp");
  fs::create_directories(In("pics/sub/deeper"));
  fs::copy_file(kFixtures + "bits4.bmp", FDir / "pics/sub/deeper" / fs::u8path("日本語 é.bmp"));
  std::ofstream(In("pics/sub/readme.txt")) << "no picture";
  std::ofstream(In("pics/sub/broken.bmp")) << "BM but no more";
  const std::string sep = kSeparator;
  const std::string sub = In("pics") + sep + "sub" + sep;
  std::vector<std::string> expected = {"OK\t" + In("pics") + sep + "a.bmp", "OK\t" + sub + "b.bmp",
                                       "NG\t" + sub + "broken.bmp\tbitmap ends",
                                       "OK\t" + sub + "deeper" + sep + "日本語 é.bmp"};
#ifndef _WIN32
  Copy("bits1.bmp", "elsewhere/outside.bmp");
  fs::create_symlink(In("elsewhere/outside.bmp"), In("pics/sub/out-link.bmp"));
  fs::create_symlink("../a.bmp", In("pics/sub/in-link.bmp"));
  fs::create_symlink(In("pics"), In("pics/sub/loop"));
  fs::create_symlink(In("elsewhere"), In("pics/sub/away"));
  expected.push_back("OK\t" + sub + "in-link.bmp");
#endif
  const BatchResult run = Batch({"-R", "-o", In("out"), "--mkdir", In("pics")});
  EXPECT_EQ(run.exit, 1) << run.err;
  ASSERT_EQ(run.Lines().size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(run.Lines()[i].substr(0, expected[i].size()), expected[i]);
  std::vector<std::string> written = {"a.bmp", "sub/b.bmp", "sub/deeper/日本語 é.bmp"};
#ifndef _WIN32
  written.push_back("sub/in-link.bmp");
#endif
  EXPECT_EQ(NamesIn(In("out")), written);

  // Without -R a folder is no picture; from standard input it is walked too.
  const BatchResult flat = Batch({"-o", In("out"), In("pics")});
  EXPECT_EQ(flat.exit, 1);
  EXPECT_EQ(flat.Lines(), std::vector<std::string>{"NG\t" + In("pics") + "\tnot a regular file"});
  fs::remove_all(In("out"));
  const BatchResult piped =
      Batch({"--recursive", "-o", In("out"), "--mkdir", "-"}, In("pics/sub") + "\n");
  // The link to ../a.bmp leads out of pics/sub now.
  EXPECT_EQ(piped.Lines().size(), 3u) << piped.out;
  EXPECT_TRUE(fs::exists(FDir / "out/deeper" / fs::u8path("日本語 é.bmp")));
}

TEST_F(BatchCli, JsonGivesOneObjectALine) {
  const std::string a = Copy("bits8.bmp", "a.bmp"), missing = In("missing.gif");
  const BatchResult run =
      Batch({"--json", "-r", "1,1,4,2", "-o", In("out"), "--mkdir", a, missing});
  EXPECT_EQ(run.exit, 1);
  const std::string out = In("out") + kSeparator;
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                             "{\"file\":" + JsonText(a) + ",\"result\":\"OK\",\"output\":" +
                                 JsonText(out + "a.bmp") + ",\"width\":4,\"height\":2,\"depth\":8}",
                             "{\"file\":" + JsonText(missing) + ",\"result\":\"NG\",\"output\":" +
                                 JsonText(out + "missing.bmp") + ",\"reason\":\"no such file\"}"}));
#ifndef _WIN32
  // Names are exact: JSON's escapes, and a byte that is no UTF-8 as U+DCxx.
  const std::string odd = Copy("bits1.bmp", "q\"b\\s\tt\x7f\xff\xe3\x81\x82.bmp");
  const BatchResult oddRun = Batch({"--json", "-o", In("out"), odd});
  EXPECT_EQ(oddRun.exit, 0);
  EXPECT_EQ(oddRun.out.substr(0, oddRun.out.find(",\"result\"")),
            "{\"file\":" + JsonText(In("")).substr(0, JsonText(In("")).size() - 1) +
                "q\\\"b\\\\s\\u0009t\\u007f\\udcff\xe3\x81\x82.bmp\"");
#endif
}

TEST_F(BatchCli, NamePatternNamesTheOutputs) {
  std::vector<std::string> args = {"--name", "{n}_{name}-{rect}", "-o", In("out"), "--mkdir"};
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    args.push_back(Copy("bits1.bmp", "f" + std::to_string(i) + ".bmp"));
    const std::string n = i < 9 ? "0" + std::to_string(i + 1) : std::to_string(i + 1);
    expected.push_back(n + "_f" + std::to_string(i) + "-1.bmp");
  }
  ASSERT_EQ(Batch(args).exit, 0);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(In("out")), expected);

  // A pattern that gives two files one name: the first keeps it.
  const std::string a = In("f1.bmp"), b = In("f2.bmp");
  const BatchResult same = Batch({"--name", "same", "-o", In("same"), "--mkdir", a, b});
  EXPECT_EQ(same.exit, 1);
  EXPECT_EQ(same.Lines(),
            (std::vector<std::string>{
                "OK\t" + a, "NG\t" + b + "\tanother file of this run has the same output name"}));
  EXPECT_EQ(NamesIn(In("same")), std::vector<std::string>{"same.bmp"});
}

TEST_F(BatchCli, RefusesBadWorkflowOptionsAndTouchesNoFile) {
  const std::string source = Copy("bits24.bmp", "a.bmp");
  const std::vector<std::string> before = Entries();
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "gif"}, {"--format"},           {"--shard", "0/2"},  {"--shard", "3/2"},
      {"--shard", "1/0"},  {"--shard", "1"},       {"--shard=a/b"},     {"--name", ""},
      {"--name", "{x}"},   {"--name", "a/{name}"}, {"--name", "{name"}, {"--name", "x}"},
  };
  for (std::vector<std::string> args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    args.push_back(source);
    const BatchResult run = Batch(args);
    EXPECT_EQ(run.exit, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("kivotra-batch: "), std::string::npos) << shown << run.err;
  }
  EXPECT_EQ(Entries(), before);
}

// Every shard counts the same list; {n} numbers the whole list.
TEST_F(BatchCli, AShardTakesEveryNthFileFromItsOwn) {
  std::vector<std::string> args = {"--shard", "2/3", "--name", "{n}", "-o", In("out"), "--mkdir"};
  for (int i = 0; i < 7; ++i) args.push_back(Copy("bits1.bmp", "f" + std::to_string(i) + ".bmp"));
  const BatchResult run = Batch(args);
  EXPECT_EQ(run.exit, 0);
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"OK\t" + In("f1.bmp"), "OK\t" + In("f4.bmp")}));
  EXPECT_EQ(NamesIn(In("out")), (std::vector<std::string>{"2.bmp", "5.bmp"}));
}

// Two shards at once into one folder: every cut-out is written once.
TEST_F(BatchCli, TwoShardsAtOnceGiveEveryCutOutOnce) {
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i)
    files.push_back(Copy(i % 2 ? "bits8.bmp" : "bits4.bmp", "f" + std::to_string(i) + ".bmp"));
  fs::create_directories(In("out"));
  BatchResult runs[2];
  std::vector<std::thread> shards;
  for (int k = 0; k < 2; ++k)
    shards.emplace_back([&, k] {
      std::vector<std::string> args = {"--shard", std::to_string(k + 1) + "/2", "-j", "3", "-o",
                                       In("out")};
      args.insert(args.end(), files.begin(), files.end());
      runs[k] = Batch(args, "", std::to_string(k));
    });
  for (std::thread& t : shards) t.join();
  std::vector<std::string> lines, expected;
  for (const BatchResult& run : runs) {
    EXPECT_EQ(run.exit, 0) << run.err;
    const std::vector<std::string> own = run.Lines();
    lines.insert(lines.end(), own.begin(), own.end());
  }
  for (const std::string& f : files) expected.push_back("OK\t" + f);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(NamesIn(In("out")).size(), files.size());
}

namespace {
// A 24-bit bitmap of `width` by `height` with a pattern that changes over
// the whole picture.
void WriteBitmap24(const std::string& name, int width, int height) {
  const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) & ~3u;
  const std::uint32_t size = 54 + rowBytes * std::uint32_t(height);
  std::string bytes(54, '\0');
  auto put = [&bytes](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes[at + i] = char(v >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4), put(26, 1, 2), put(28, 24, 2);
  std::string row(rowBytes, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) row[std::size_t(x)] = char(x * 7 + y * 3);
    bytes += row;
  }
  std::ofstream(name, std::ios::binary) << bytes;
}

#ifdef _WIN32
// The program with its output into `out`, ended from outside with no
// warning (TerminateProcess, as kill -9) once `lines` lines are out.
bool RunAndKill(const std::vector<std::string>& args, const std::string& out, std::size_t lines) {
  std::wstring command = L"\"" + fs::u8path(BatchExe()).wstring() + L"\"";
  for (const std::string& a : args) command += L" \"" + fs::u8path(a).wstring() + L"\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE output = CreateFileW(fs::u8path(out).wstring().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = output;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  CloseHandle(output);
  if (!started) return false;
  bool seen = false;
  for (int i = 0; i < 2000 && !seen; ++i) {
    const std::string text = ReadText(out);
    seen = std::size_t(std::count(text.begin(), text.end(), '\n')) >= lines;
    if (!seen) Sleep(5);
  }
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seen;
}
#endif
}  // namespace

// Killed half-way, started again with --skip-existing: every cut-out is
// whole, and none that was there is written again.
TEST_F(BatchCli, AKilledRunResumesWithSkipExisting) {
  WriteBitmap24(In("big.bmp"), 1500, 1000);
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back(In("f" + std::to_string(i) + ".bmp"));
    fs::copy_file(In("big.bmp"), files.back());
  }
  std::vector<std::string> args = {"-r", "0,0,1499,999", "-j", "4", "-o", In("out"), "--mkdir"};
  args.insert(args.end(), files.begin(), files.end());
#ifdef _WIN32
  ASSERT_TRUE(RunAndKill(args, In("killed.txt"), 12));
#else
  {
    Running first(args);
    ASSERT_TRUE(first.ReadLines(12));
    kill(first.pid, SIGKILL);
    EXPECT_EQ(first.Wait(5), 1000 + SIGKILL);
  }
#endif
  // Only whole cut-outs are there: a killed write leaves its temporary
  // file at most, never a part under the output's name.
  std::map<std::string, fs::file_time_type> before;
  for (const std::string& name : NamesIn(In("out")))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0 && name[0] == 'f')
      before[name] = fs::last_write_time(In("out/" + name));
#ifndef _WIN32
  std::map<std::string, ino_t> inodes;
  for (const auto& [name, time] : before) {
    struct stat st;
    ASSERT_EQ(stat(In("out/" + name).c_str(), &st), 0);
    inodes[name] = st.st_ino;
  }
#endif
  ASSERT_GE(before.size(), 12u);
  ASSERT_LT(before.size(), files.size()) << "the run ended before it was killed";

  args.insert(args.begin(), "--skip-existing");
  const BatchResult second = Batch(args);
  EXPECT_EQ(second.exit, 0) << second.err;
  ASSERT_EQ(second.Lines().size(), files.size());
  ASSERT_EQ(Batch({"-r", "0,0,1499,999", "-o", In("ref"), "--mkdir", files[0]}).exit, 0);
  const std::string whole = ReadText(In("ref/f0.bmp"));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = "f" + std::to_string(i) + ".bmp";
    EXPECT_EQ(ReadText(In("out/" + name)) == whole, true) << name;
    const bool kept = second.Lines()[i] == "OK\t" + files[i] + "\tkept";
    EXPECT_EQ(kept, before.count(name) == 1) << second.Lines()[i];
    if (!kept) continue;
    EXPECT_EQ(fs::last_write_time(In("out/" + name)), before[name]) << name;
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(In("out/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inodes[name]) << name;
#endif
  }
#ifndef _WIN32
  // No temporary file is left: one has no name until it is whole.
  EXPECT_EQ(NamesIn(In("out")).size(), files.size());
#endif
}
