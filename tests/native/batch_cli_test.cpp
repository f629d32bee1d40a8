// kivotra-batch as a user runs it: the real program, real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "magick_readback.h"

#ifndef _WIN32
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <signal.h>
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
    // The slashes are turned before the drive goes in front, so /build/x.exe becomes
    // Z:\build\x.exe; cmd can take a slash for the start of an option.
    for (char& c : exe) c = c == '/' ? '\\' : c;
    exe = "Z:" + exe;
  }
#endif
  return exe;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// which is why tests check for at least 54 bytes before looking at header fields.
std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Reads a little-endian field from its last byte down: the bytes 18 00 at offset 28 give 0x0018, a
// bit count of 24. Two-byte fields are zero-extended, four-byte ones keep their sign. An offset
// past the end throws from at(), so a short file fails the test.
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
    dir_ = fs::temp_directory_path() / (std::string("kivotra-cli-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  // A copy of a fixture under a new name in the test folder.
  std::string Copy(const std::string& fixture, const std::string& name) const {
    fs::create_directories((dir_ / name).parent_path());
    fs::copy_file(kFixtures + fixture, dir_ / name, fs::copy_options::overwrite_existing);
    return In(name);
  }

  BatchResult Batch(const std::vector<std::string>& args, const std::string& input = "") const {
    const fs::path in = dir_ / ".stdin", out = dir_ / ".stdout", err = dir_ / ".stderr";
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
    // Inside single quotes the shell treats nothing but the closing quote as special. A quote in
    // the text therefore closes them, adds itself escaped and opens them again: a'b becomes
    // 'a'\''b'. Newlines, tabs and backslashes pass unchanged.
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
  }

  // Everything under the test folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(BatchCli, WritesEveryDepthAsTheSourceShowsIt) {
  const char* names[] = {"bits1", "bits4", "bits8", "bits24"};
  std::vector<std::string> args = {"-r", "0,0,12,6", "-o", In("out"), "--mkdir"};
  for (const char* n : names) args.push_back(Copy(std::string(n) + ".bmp", std::string(n) + ".bmp"));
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
  // Showing both frames would take 6 s, so 4 s tells the two cases apart and leaves room for a
  // slow start.
  EXPECT_LT(took.count(), 4.0);
  const std::string written = ReadText(In("out/anim.bmp"));
  ASSERT_GE(written.size(), 54u);
  EXPECT_EQ(HeaderField(written, 28, 2), 8);
  if (!MagickAvailable()) return;
  MagickPicture expected, actual;
  // [1] picks the second frame, as the count starts at 0.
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
      expected.push_back("NG\t" + args.back() + "\tcannot be read");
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
  // In order: three numbers for a rectangle, letters for numbers, 7 - 10 + 1 = -2 columns, a width
  // of 2147483648 that no signed 32-bit number holds, zero workers, an unknown option, no file, an
  // absent folder without --mkdir, an absent parent, a file where the folder should be, and an
  // option without its value.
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
    // The equal listings also show that --mkdir made no folder before the arguments were refused.
    EXPECT_EQ(Entries(), before) << shown;
  }
}

TEST_F(BatchCli, WidthZeroAndMinusOnePassButWriteNothing) {
  const std::string source = Copy("bits24.bmp", "a.bmp");
  // These give a width of 9 - 10 + 1 = 0, a width of 8 - 10 + 1 = -1 and a height of 4 - 5 + 1 =
  // 0. They pass as usage and fail per file with status 1, where a width of -2 ends the run with
  // 2.
  for (const char* rect : {"10,0,9,479", "10,0,8,479", "0,5,639,4"}) {
    const BatchResult run = Batch({"-r", rect, "-o", In("out"), "--mkdir", source});
    EXPECT_EQ(run.exit, 1) << rect;
    EXPECT_EQ(run.out, "NG\t" + source + "\trectangle is empty\n") << rect;
    // is_empty reports an error for a missing folder, so this also shows that the folder was made.
    EXPECT_TRUE(fs::is_empty(In("out"))) << rect;
  }
}

TEST_F(BatchCli, ReadsNamesFromStandardInput) {
  const std::string a = Copy("bits4.bmp", "a.bmp"), b = Copy("bits1.bmp", "sub/b.bmp");
  const std::string c = Copy("bits8.bmp", "c.bmp");
  const BatchResult run = Batch({"-o", In("out"), "--mkdir", c, "-"}, a + "\r\n\n" + b + "\n");
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"OK\t" + c, "OK\t" + a, "OK\t" + b}));
  for (const char* out : {"out/a.bmp", "out/b.bmp", "out/c.bmp"}) EXPECT_TRUE(fs::exists(In(out))) << out;
  // The default rectangle is 640 by 480, whatever the picture's size.
  const std::string written = ReadText(In("out/a.bmp"));
  ASSERT_GE(written.size(), 54u);
  EXPECT_EQ(HeaderField(written, 18, 4), 640);
  EXPECT_EQ(HeaderField(written, 22, 4), 480);
}

TEST_F(BatchCli, LeavesTheSourceAloneAndWritesBesideIt) {
  const std::string bmp = Copy("bits8.bmp", "pic.bmp"), other = Copy("bits24.bmp", "other.dib");
  const std::string before = ReadText(bmp);
  const BatchResult run = Batch({"-r", "0,0,3,3", bmp, other});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.Lines(),
            (std::vector<std::string>{"NG\t" + bmp + "\toutput would replace the source", "OK\t" + other}));
  EXPECT_EQ(ReadText(bmp), before);
  EXPECT_TRUE(fs::exists(In("other.bmp")));
}

TEST_F(BatchCli, NoCutOutReplacesAnotherFileGiven) {
  const std::string bmp = Copy("bits8.bmp", "pic.bmp"), dib = Copy("bits24.bmp", "pic.dib");
  const std::string before = ReadText(bmp);
  const BatchResult run = Batch({"-r", "0,0,3,3", dib, bmp});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"NG\t" + dib + "\toutput would replace another file given",
                                                   "NG\t" + bmp + "\toutput would replace the source"}));
  EXPECT_EQ(ReadText(bmp), before);
}

TEST_F(BatchCli, SameOutputNameEndsWithTheLastSourceAsOneAfterTheOther) {
  std::vector<std::string> args = {"-j", "8", "-r", "0,0,12,6", "-o", In("out"), "--mkdir"};
  // Many pairs, so that parallel writers would meet if they could.
  for (int i = 0; i < 16; ++i) {
    args.push_back(Copy("bits24.bmp", "a/p" + std::to_string(i) + ".bmp"));
    args.push_back(Copy("bits1.bmp", "b/p" + std::to_string(i) + ".bmp"));
  }
  const BatchResult run = Batch(args);
  ASSERT_EQ(run.exit, 0) << run.err;
  for (int i = 0; i < 16; ++i) {
    const std::string written = ReadText(In("out/p" + std::to_string(i) + ".bmp"));
    ASSERT_GE(written.size(), 54u);
    EXPECT_EQ(HeaderField(written, 28, 2), 1) << i;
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

#ifndef _WIN32
// Ctrl+C: the file in hand is finished, the rest reported "stopped" and not written.
TEST_F(BatchCli, InterruptStopsBeforeTheNextWrite) {
  const std::string first = Copy("bits24.bmp", "first.bmp"), last = Copy("bits8.bmp", "last.bmp");
  const std::string fifo = In("slow.bmp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const std::string folder = In("out");
    execl(KIVOTRA_BATCH_EXE, KIVOTRA_BATCH_EXE, "-j", "1", "-o", folder.c_str(), "--mkdir", first.c_str(),
          fifo.c_str(), last.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  // The first line is out; the worker now waits to open the pipe named slow.bmp.
  while (text.find('\n') == std::string::npos) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    text.append(buffer, std::size_t(n));
  }
  kill(pid, SIGINT);
  // The handler runs asynchronously: give it time before the worker may go
  // on, or the race decides whether the last file is begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Each open of slow.bmp for reading waits for a writer: be one, again and
  // again, until the program is done with it.
  std::atomic<bool> finished{false};
  std::thread feeder([&] {
    while (!finished) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(out[0]);
  finished = true;
  feeder.join();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 3u) << text;
  EXPECT_EQ(got[0], "OK\t" + first);
  EXPECT_EQ(got[1].rfind("NG\t" + fifo + "\t", 0), 0u) << got[1];
  EXPECT_EQ(got[2], "NG\t" + last + "\tstopped");
  EXPECT_TRUE(fs::exists(In("out/first.bmp")));
  EXPECT_FALSE(fs::exists(In("out/slow.bmp")));
  EXPECT_FALSE(fs::exists(In("out/last.bmp")));
}
#endif
