// kivotra-batch on Windows with the outside readers: the test plug-in and
// the GV stand-in, each file reaching the reader the fixed order gives.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gv_standin.h"
#include "platform/filename.h"

namespace {

const std::string kPpm =
    "P6\n2 2\n255\n" + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x0A\x14\x1E", 12);

std::string ReadText(const std::string& name) {
  std::string text;
  if (std::FILE* f = _wfopen(Utf8ToWide(name).c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

int BitCountOf(const std::string& bitmapFile) {
  const std::string bytes = ReadText(bitmapFile);
  return bytes.size() < 30 ? -1 : std::uint8_t(bytes[28]) | std::uint8_t(bytes[29]) << 8;
}

struct BatchResult {
  int exit = -1;
  std::vector<std::string> lines;
  std::string err;
};

class BatchOutside : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const StandInHome made = MakeStandInHome(KIVOTRA_HOME, KIVOTRA_GV_STANDIN, KIVOTRA_TEST_PLUGIN);
    FHome = made.home;
    FGv = made.gv;
    FPlugins = made.plugins;
  }
  void SetUp() override {
    CloseStandIns();
    DeleteFileW(WideFileName(Home("received.txt")).c_str());
    CreateDirectoryW(WideFileName(Home("out")).c_str(), nullptr);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
      DeleteFileW(WideFileName(Out(name)).c_str());
    const std::string fixtures = FullPath(KIVOTRA_FIXTURE_DIR) + "\\batch\\";
    files = {Write("a.ppm", kPpm), Copy(fixtures + "bits8.bmp", "b.bmp"),
             Copy(fixtures + "anim.gif", "c.gif"), Write("d.ppm", kPpm),
             Copy(fixtures + "bits4.bmp", "e.bmp")};
  }
  void TearDown() override { CloseStandIns(); }

  static std::string Home(const std::string& name) { return FHome + "\\" + name; }
  static std::string Write(const std::string& name, const std::string& bytes) {
    std::FILE* file = _wfopen(Utf8ToWide(Home(name)).c_str(), L"wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return Home(name);
  }
  static std::string Copy(const std::string& from, const std::string& name) {
    CopyFileW(Utf8ToWide(from).c_str(), Utf8ToWide(Home(name)).c_str(), FALSE);
    return Home(name);
  }
  static std::string Out(const std::string& name) { return Home("out\\" + name); }

  // Through the wide call, so names of any letters reach the program.
  BatchResult Batch(const std::vector<std::string>& options,
                    const std::string& program = FullPath(KIVOTRA_BATCH_EXE)) const {
    std::string command = "\"" + program + "\" -j 4 -o \"" + Home("out") + "\"";
    for (const std::string& o : options) command += " \"" + o + "\"";
    for (const std::string& f : files) command += " \"" + f + "\"";
    command += " >\"" + Home("stdout.txt") + "\" 2>\"" + Home("stderr.txt") + "\"";
    BatchResult run;
    run.exit = _wsystem(Utf8ToWide("\"" + command + "\"").c_str());  // cmd drops the outer quotes
    std::istringstream out(ReadText(Home("stdout.txt")));
    for (std::string line; std::getline(out, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      run.lines.push_back(line);
    }
    run.err = ReadText(Home("stderr.txt"));
    return run;
  }
  static std::string TakeReceived() {
    const std::string text = ReadText(Home("received.txt"));
    DeleteFileW(WideFileName(Home("received.txt")).c_str());
    return text;
  }

  std::vector<std::string> files;
  static std::string FHome, FGv, FPlugins;
};
std::string BatchOutside::FHome, BatchOutside::FGv, BatchOutside::FPlugins;

}  // namespace

TEST_F(BatchOutside, EachFileGoesToTheReaderTheOrderGivesAndGVSeesThemInListOrder) {
  const BatchResult run = Batch({"--plugins", FPlugins, "--gv", FGv});
  EXPECT_EQ(run.exit, 0) << run.err;
  std::vector<std::string> expected;
  for (const std::string& f : files) expected.push_back("OK\t" + f);
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(BitCountOf(Out("a.bmp")), 24);  // the plug-in's depth
  EXPECT_EQ(BitCountOf(Out("b.bmp")), 8);
  EXPECT_EQ(BitCountOf(Out("c.bmp")), 8);
  EXPECT_EQ(BitCountOf(Out("e.bmp")), 4);
  // The bitmap files went through GV, one conversation each, in list order;
  // neither the GIF nor the plug-ins' files did.
  EXPECT_EQ(TakeReceived(),
            "FileOpen(" + files[1] + ")\nExitGV()\nFileOpen(" + files[4] + ")\nExitGV()\n");
}

TEST_F(BatchOutside, EachReaderCanBeTurnedOff) {
  BatchResult run = Batch({"--plugins", FPlugins, "--gv", FGv, "--no-gv"});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(TakeReceived(), "");
  EXPECT_EQ(BitCountOf(Out("a.bmp")), 24);
  EXPECT_EQ(BitCountOf(Out("e.bmp")), 4);

  run = Batch({"--plugins", FPlugins, "--no-plugins", "--no-gv"});
  EXPECT_EQ(run.exit, 1);
  ASSERT_EQ(run.lines.size(), files.size());
  EXPECT_EQ(run.lines[0].rfind("NG\t" + files[0] + "\t", 0), 0u) << run.lines[0];
  EXPECT_EQ(run.lines[1], "OK\t" + files[1]);
  EXPECT_EQ(run.lines[2], "OK\t" + files[2]);
  EXPECT_EQ(run.lines[3].rfind("NG\t", 0), 0u) << run.lines[3];
}

// A program that never offers GV's service (not GV at all, say) is started
// once and ended, not left running once per file; the files only it could
// have read say why, and the bitmap files are read all the same.
TEST_F(BatchOutside, AGVThatDoesNotAnswerIsAskedOnceAndEnded) {
  Write("behaviour.txt", "no-service");
  const BatchResult run = Batch({"--no-plugins", "--gv", FGv});
  DeleteFileW(WideFileName(Home("behaviour.txt")).c_str());
  EXPECT_EQ(run.exit, 1) << run.err;
  const std::string reason = "\tcannot be read: GV does not answer (not asked again in this run)";
  EXPECT_EQ(run.lines, (std::vector<std::string>{"NG\t" + files[0] + reason, "OK\t" + files[1],
                                                 "OK\t" + files[2], "NG\t" + files[3] + reason,
                                                 "OK\t" + files[4]}));
  EXPECT_EQ(FindWindowA("KivotraGVStandIn", nullptr), nullptr);
  EXPECT_EQ(TakeReceived(), "");
}

TEST_F(BatchOutside, AMissingFolderOrProgramIsACommandLineError) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--plugins", Home("missing")},
        {"--plugins=" + files[0]},
        {"--gv", Home("missing.exe")},
        {"--gv=" + FPlugins}}) {
    const BatchResult run = Batch(options);
    EXPECT_EQ(run.exit, 2) << options[0];
    EXPECT_TRUE(run.lines.empty()) << options[0];
    EXPECT_NE(run.err.find("kivotra-batch: "), std::string::npos) << run.err;
  }
}

// Japanese letters, blanks and letters of no ANSI code page in every place
// a name passes: the plug-in folder, GV's program, the program's own
// folder, the output folder and the files, named exactly in the output
// lines (UTF-8, as standard output is a file here).
TEST_F(BatchOutside, NamesOfAnyLettersWorkInEveryPlace) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  const std::string pluginFolder = Home("プラグイン フォルダ-ü");
  const std::string viewerFolder = Home("ビューア-ü-한");
  const std::string programFolder = Home("exe-ü-한");
  for (const std::string& folder : {pluginFolder, viewerFolder, programFolder})
    CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
  Copy(FPlugins + "\\netpbm.spi", "プラグイン フォルダ-ü\\netpbm.spi");
  const std::string viewer = Copy(FGv, "ビューア-ü-한\\gv.exe");
  files = {Write("café-ü-한国.ppm", kPpm), Copy(files[1], "写真-ü.bmp")};

  BatchResult run = Batch({"--plugins", pluginFolder, "--gv", viewer});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.lines, (std::vector<std::string>{"OK\t" + files[0], "OK\t" + files[1]}));
  EXPECT_EQ(BitCountOf(Out("café-ü-한国.bmp")), 24);
  EXPECT_EQ(BitCountOf(Out("写真-ü.bmp")), 8);

  // The plug-ins beside the program are found wherever it is.
  const std::string program = Copy(FullPath(KIVOTRA_BATCH_EXE), "exe-ü-한\\kivotra-batch.exe");
  Copy(FPlugins + "\\netpbm.spi", "exe-ü-한\\netpbm.spi");
  const std::string batchFolder = FullPath(KIVOTRA_BATCH_EXE);
  Copy(batchFolder.substr(0, batchFolder.find_last_of('\\') + 1) + "kivotra-spihost.exe",
       "exe-ü-한\\kivotra-spihost.exe");
  files.resize(1);
  run = Batch({"--no-gv"}, program);
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.lines, (std::vector<std::string>{"OK\t" + files[0]}));

  // A folder or program of such a name that is not there is still an error, named whole.
  run = Batch({"--plugins", Home("無い-ü")});
  EXPECT_EQ(run.exit, 2);
  EXPECT_NE(run.err.find("無い-ü"), std::string::npos) << run.err;
}

// A name longer than the ANSI calls take reaches the plug-in as its short
// name, and the file is cut like any other.
TEST_F(BatchOutside, ANameBeyondMaxPathIsReadThroughThePluginAsWell) {
  std::string deep = Home("deep");
  std::vector<std::string> made = {deep};
  while (deep.size() < 430) {  // whatever the length of the build folder
    deep += "\\" + std::string(50, 'd');
    made.push_back(deep);
  }
  for (const std::string& folder : made) CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
  files = {Write(deep.substr(FHome.size() + 1) + "\\写真-ü.ppm", kPpm)};
  ASSERT_GT(files[0].size(), 441u);
  const BatchResult run = Batch({"--plugins", FPlugins, "--no-gv"});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.lines, (std::vector<std::string>{"OK\t" + files[0]}));
  EXPECT_EQ(BitCountOf(Out("写真-ü.bmp")), 24);
  DeleteFileW(Utf8ToWide(files[0]).c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(Utf8ToWide(*it).c_str());
}

// A plug-in that faults, hangs or ends its process on one picture costs that
// file alone: the files after it are read by the same plug-in, and the exit
// status is one of ours.
TEST_F(BatchOutside, APluginThatFaultsCostsOnlyItsFile) {
  struct Case {
    const char* plugin;
    const char* reason;
  } cases[] = {
      {"ifcrash.spi", "plug-in ifcrash.spi failed: access violation"},
      {"ifheapsmash.spi", "plug-in ifheapsmash.spi failed: heap corruption"},
      {"ifexitprocess.spi", "plug-in ifexitprocess.spi failed: ended the process (exit code 7)"},
      {"ifstackoverflow.spi", "plug-in ifstackoverflow.spi failed: stack overflow"},
      {"ifthrow.spi", "plug-in ifthrow.spi failed: aborted (an uncaught C++ exception or abort)"},
  };
  files = {Write("a.ppm", kPpm), Write("chosen.ppm", kPpm), Write("d.ppm", kPpm), files[1]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string folder = Home(c.plugin + std::string(".d"));
    CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(WideFileName(FullPath(KIVOTRA_TEST_PLUGIN)).c_str(),
                          WideFileName(folder + "\\" + c.plugin).c_str(), FALSE));
    const BatchResult run = Batch({"--plugins", folder, "--no-gv"});
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"OK\t" + files[0], "NG\t" + files[1] + "\t" + c.reason,
                                        "OK\t" + files[2], "OK\t" + files[3]}));
    EXPECT_EQ(BitCountOf(Out("d.bmp")), 24);
    EXPECT_EQ(run.err, "");
  }
}

// A plug-in that does not answer costs the 30 s it may go without a sign of
// life once, not once a file: it is not asked again in the run, and the
// files after it go to the readers after it.
TEST_F(BatchOutside, APluginThatDoesNotAnswerCostsOneWait) {
  files = {Write("a.ppm", kPpm), Write("chosen.ppm", kPpm), Write("chosen-again.ppm", kPpm),
           Write("d.ppm", kPpm)};
  const std::string folder = Home("ifsleepsupported.d");
  CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(WideFileName(FullPath(KIVOTRA_TEST_PLUGIN)).c_str(),
                        WideFileName(folder + "\\ifsleepsupported.spi").c_str(), FALSE));
  const DWORD start = GetTickCount();
  const BatchResult run = Batch({"--plugins", folder, "--no-gv", "-j", "1"});
  EXPECT_LT(GetTickCount() - start, 45000u);
  EXPECT_EQ(run.exit, 1) << run.err;
  ASSERT_EQ(run.lines.size(), 4u);
  EXPECT_EQ(run.lines[0], "OK\t" + files[0]);
  EXPECT_EQ(run.lines[1], "NG\t" + files[1] +
                              "\tplug-in ifsleepsupported.spi did not answer (not asked again in "
                              "this run)");
  for (std::size_t i : {2u, 3u}) {
    EXPECT_EQ(run.lines[i].rfind("NG\t" + files[i] + "\t", 0), 0u) << run.lines[i];
    EXPECT_EQ(run.lines[i].find("did not answer"), std::string::npos) << run.lines[i];
  }
}

// A plug-in's picture is held to the memory budget as our own readers' are.
TEST_F(BatchOutside, APluginsPictureOverTheBudgetSaysSo) {
  files = {Write("a.ppm", kPpm), Write("chosen.ppm", kPpm), files[1]};
  for (const char* plugin : {"ifhuge.spi", "ifhog.spi"}) {
    SCOPED_TRACE(plugin);
    const std::string folder = Home(plugin + std::string(".d"));
    CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(WideFileName(FullPath(KIVOTRA_TEST_PLUGIN)).c_str(),
                          WideFileName(folder + "\\" + plugin).c_str(), FALSE));
    const BatchResult run = Batch({"--plugins", folder, "--no-gv", "-m", "64M"});
    EXPECT_EQ(run.exit, 1) << run.err;
    ASSERT_EQ(run.lines.size(), 3u);
    // The huge one is refused from what it tells of itself, before it decodes.
    EXPECT_EQ(
        run.lines[0],
        std::string(plugin) == "ifhuge.spi"
            ? "NG\t" + files[0] + "\tneeds more memory than the memory budget (1528 MiB of 64 MiB)"
            : "OK\t" + files[0]);
    EXPECT_EQ(
        run.lines[1].rfind("NG\t" + files[1] + "\tneeds more memory than the memory budget (", 0),
        0u)
        << run.lines[1];
    EXPECT_NE(run.lines[1].find(" of 64 MiB)"), std::string::npos) << run.lines[1];
    EXPECT_EQ(run.lines[2], "OK\t" + files[2]);
  }
}

namespace {

// cmd.exe leaves wildcards to the program: kivotra-batch takes them as the
// files they match, in order, and a pattern that matches nothing is its
// own NG line.
TEST_F(BatchOutside, WildcardsFromTheCommandPromptAreTheFilesTheyMatch) {
  const std::string folder = Home("wild");
  CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
  CreateDirectoryW(WideFileName(folder + "\\sub.bmp").c_str(), nullptr);  // a folder: no file
  const std::string fixtures = FullPath(KIVOTRA_FIXTURE_DIR) + "\\batch\\";
  for (const char* name : {"e.bmp", "B.bmp", "写真ü.bmp", "a.dib"})
    CopyFileW(Utf8ToWide(fixtures + "bits8.bmp").c_str(), Utf8ToWide(folder + "\\" + name).c_str(),
              FALSE);
  files = {folder + "\\*.bmp", folder + "\\?.dib", folder + "\\none*.gif"};
  const BatchResult run = Batch({"--no-gv", "--no-plugins"});
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"OK\t" + folder + "\\B.bmp", "OK\t" + folder + "\\e.bmp",
                                      "OK\t" + folder + "\\写真ü.bmp", "OK\t" + folder + "\\a.dib",
                                      "NG\t" + folder + "\\none*.gif\tcannot be opened"}))
      << run.err;
  EXPECT_EQ(run.exit, 1);
}

}  // namespace
