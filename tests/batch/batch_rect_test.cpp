// kivotra-batch's rectangles as users give them (anchored, as margins,
// several and named, with a rule for what lies outside the picture),
// each cut-out checked against ImageMagick's crop of the same area. Linux
// only: ImageMagick is the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "magick_readback.h"

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Wraps one argument for the shell that std::system starts. Inside single quotes only the quote
// itself is special, so each one closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. Blanks, * and { } thus reach the program as they are.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What one run left behind. Exit stays -1 unless the command ended by a normal exit, so it can't
// be mistaken for a status the tests expect.
struct Ran {
  int Exit = -1;
  std::vector<std::string> Lines;
  std::string Err;
};

class BatchRects : public MagickTest {
 protected:
  void SetUp() override {
    MagickTest::SetUp();
    // A skip in the base's SetUp returns only from that function, so it has to be asked for here.
    // FDir is then still empty, which TearDown relies on.
    if (IsSkipped()) return;
    // The test's name and the process id keep tests that run at the same time out of each other's
    // folders.
    FDir = fs::temp_directory_path() /
           ("kivotra-rects-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(getpid()));
    // Process ids come round again, so a folder left by an ended run may bear this name.
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    // Two sizes, two readers: a PNG read in part, a palette bitmap.
    Make("-size 97x61 -seed 7 plasma:fractal -depth 8", "wide.png");
    // The BMP3: prefix picks the format, and Make leaves a target with a colon alone, so the full
    // path is put together here.
    Make("-size 50x80 -seed 3 plasma:fractal -colors 40 -type Palette", "BMP3:" + In("tall.bmp"));
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // `what` goes to the shell unquoted so that it splits into separate options; only the target is
  // quoted. A target without a colon is taken as a name within FDir.
  void Make(const std::string& what, const std::string& to) {
    const std::string target = to.find(':') == std::string::npos ? In(to) : to;
    ASSERT_EQ(std::system(("/usr/bin/convert " + what + " " + Quote(target)).c_str()), 0) << to;
  }

  std::string In(const std::string& name) const { return (FDir / name).string(); }

  // Runs the program with every argument quoted and both outputs sent to files in FDir, which are
  // read and removed before returning, so one test can call it repeatedly.
  Ran Batch(const std::vector<std::string>& args) const {
    const fs::path out = FDir / ".out", err = FDir / ".err";
    std::string command = Quote(KIVOTRA_BATCH_EXE);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " </dev/null >" + Quote(out.string()) + " 2>" + Quote(err.string());
    Ran ran;
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit code: on Linux an exit code of 2 arrives as
    // 512.
    ran.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out), e(err);
    for (std::string line; std::getline(o, line);) ran.Lines.push_back(line);
    ran.Err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    fs::remove(out);
    fs::remove(err);
    return ran;
  }

  // The cut-out written is ImageMagick's picture of the source after `operations`.
  void ExpectCut(const std::string& written, const std::string& source,
                 const std::string& operations, const std::string& what) const {
    // Both names are relative to FDir. The +repage drops the canvas offset that -crop leaves on
    // the expected picture, so that only size and pixels count. A failed ASSERT leaves this helper
    // alone; the calling test goes on.
    MagickPicture expected, actual;
    ASSERT_TRUE(MagickRead(In(source), expected, operations + " +repage")) << what;
    ASSERT_TRUE(MagickRead(In(written), actual)) << what << ": " << written << " missing";
    EXPECT_EQ(actual.Width, expected.Width) << what;
    EXPECT_EQ(actual.Height, expected.Height) << what;
    EXPECT_TRUE(actual.Pixels == expected.Pixels) << what;
  }

  fs::path FDir;
};

const char* const kSources[] = {"wide.png", "tall.bmp"};
// Cuts at the first dot, as the expected output names are built from it: wide.png gives wide.
std::string Base(const std::string& source) { return source.substr(0, source.find('.')); }

// Left and Top measured inwards from the anchored edges, centred rounded
// down: as ImageMagick's gravity places a crop.
TEST_F(BatchRects, EveryAnchorCutsWhereImageMagicksGravityDoes) {
  const struct {
    const char* anchor;
    const char* gravity;
  } anchors[] = {
      {"top-left", "NorthWest"},     {"top", "North"},
      {"top-right", "NorthEast"},    {"left", "West"},
      {"centre", "Center"},          {"right", "East"},
      {"bottom-left", "SouthWest"},  {"bottom", "South"},
      {"bottom-right", "SouthEast"}, {"center", "Center"},
  };
  for (const auto& a : anchors) {
    // Without this a cut-out from the anchor before could pass for this one's. --mkdir makes the
    // folder anew.
    fs::remove_all(In("out"));
    // Right and bottom are included: 3,4,22,13 is 22-3+1 = 20 wide and 13-4+1 = 10 high, hence the
    // crop 20x10+3+4. From the bottom right of the 97 x 61 picture it starts at 97-3-20 = 74,
    // 61-4-10 = 47; centred at 38+3 = 41, 25+4 = 29.
    const Ran run = Batch({"--anchor", a.anchor, "-r", "3,4,22,13", "-o", In("out"), "--mkdir",
                           In("wide.png"), In("tall.bmp")});
    ASSERT_EQ(run.Exit, 0) << a.anchor << run.Err;
    ASSERT_EQ(run.Lines.size(), 2u) << a.anchor;
    for (const std::string source : kSources)
      ExpectCut("out/" + Base(source) + ".bmp", source,
                std::string("-gravity ") + a.gravity + " -crop 20x10+3+4",
                a.anchor + (" " + source));
  }
}

TEST_F(BatchRects, MarginsCutWhatImageMagicksChopsLeave) {
  // The order is left, top, right, bottom: the first chop takes 5 columns and 6 rows, the second 7
  // and 8, leaving 85 x 47 of the 97 x 61 picture.
  const Ran run =
      Batch({"--margins", "5,6,7,8", "-o", In("out"), "--mkdir", In("wide.png"), In("tall.bmp")});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  for (const std::string source : kSources)
    ExpectCut("out/" + Base(source) + ".bmp", source,
              "-gravity NorthWest -chop 5x6 -gravity SouthEast -chop 7x8", source);
  // Margins that leave nothing: NG, naming the picture's size, nothing written.
  fs::remove_all(In("out"));
  // Top and bottom take 62 rows together: more than the 61 of the wide picture, while the tall one
  // keeps 80-62 = 18, starting at row 31. One NG file is enough for exit status 1, yet the other
  // is still cut.
  const Ran none =
      Batch({"--margins", "0,31,0,31", "-o", In("out"), "--mkdir", In("wide.png"), In("tall.bmp")});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_EQ(none.Lines,
            (std::vector<std::string>{
                "NG\t" + In("wide.png") + "\tthe margins leave nothing of the 97 x 61 picture",
                "OK\t" + In("tall.bmp")}));
  EXPECT_FALSE(fs::exists(In("out/wide.bmp")));
  ExpectCut("out/tall.bmp", "tall.bmp", "-crop 50x18+0+31", "tall, margins 0,31,0,31");
}

TEST_F(BatchRects, SeveralRectanglesGiveACutOutAndALineEachByNameOrNumber) {
  const Ran run =
      Batch({"--anchor", "bottom-right", "-r", "0,0,9,9", "-r", "face=10,20,29,39", "-r",
             "5,5,14,24", "-o", In("out"), "--mkdir", In("wide.png"), In("tall.bmp")});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  std::vector<std::string> expected;
  // All the cut-outs of one file come before the next file's. A rectangle without a name goes by
  // its place in the whole list, named ones counted, so the last is 3 and not 2.
  for (const std::string source : kSources)
    for (const char* label : {"1", "face", "3"})
      expected.push_back("OK\t" + In(source) + "\t" + label);
  EXPECT_EQ(run.Lines, expected);
  for (const std::string source : kSources) {
    const std::string base = "out/" + Base(source);
    ExpectCut(base + "-1.bmp", source, "-gravity SouthEast -crop 10x10+0+0", source + " 1");
    ExpectCut(base + "-face.bmp", source, "-gravity SouthEast -crop 20x20+10+20", source + " face");
    ExpectCut(base + "-3.bmp", source, "-gravity SouthEast -crop 10x20+5+5", source + " 3");
  }
  // A name pattern places the name or number where {rect} says; JSON tells it.
  const Ran patterned = Batch({"--name", "{rect}_{name}", "--json", "-r", "eye=1,2,3,4", "-r",
                               "0,0,4,4", "-o", In("named"), "--mkdir", In("tall.bmp")});
  ASSERT_EQ(patterned.Lines.size(), 2u) << patterned.Err;
  EXPECT_NE(patterned.Lines[0].find("\"rect\":\"eye\""), std::string::npos) << patterned.Lines[0];
  // The number is a string in the JSON, just as a name is.
  EXPECT_NE(patterned.Lines[1].find("\"rect\":\"2\""), std::string::npos) << patterned.Lines[1];
  ExpectCut("named/eye_tall.bmp", "tall.bmp", "-crop 3x3+1+2", "{rect} named");
  ExpectCut("named/2_tall.bmp", "tall.bmp", "-crop 5x5+0+0", "{rect} numbered");
  // One named rectangle is named too.
  const Ran named = Batch({"-r", "eye=1,2,3,4", "-o", In("out"), In("tall.bmp")});
  // The folder still stands from the first run, so --mkdir isn't needed.
  EXPECT_EQ(named.Lines, std::vector<std::string>{"OK\t" + In("tall.bmp") + "\teye"});
  ExpectCut("out/tall-eye.bmp", "tall.bmp", "-crop 3x3+1+2", "eye");
}

// The rectangle's bottom-right 5 pixels past the picture's.
TEST_F(BatchRects, TheOutsideRuleFillsClipsOrSkips) {
  // From -5 to 14 is 20 pixels each way, of which 15 x 15 lie inside the picture.
  const std::vector<std::string> rect = {"--anchor",    "bottom-right", "-r",
                                         "-5,-5,14,14", "-o",           In("out"),
                                         "--mkdir",     In("wide.png"), In("tall.bmp")};
  // A null rule leaves --outside off the command line, so the loop below also holds the default to
  // the result of fill.
  auto with = [&](const char* rule) {
    fs::remove_all(In("out"));
    std::vector<std::string> args = rect;
    if (rule) args.insert(args.begin(), {"--outside", rule});
    return Batch(args);
  };
  for (const char* rule : {static_cast<const char*>(nullptr), "fill"}) {
    const Ran run = with(rule);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // The splice adds 5 black columns and rows at the bottom right, so the corner crop of the
    // enlarged picture covers the same area as the rectangle.
    for (const std::string source : kSources)
      ExpectCut("out/" + Base(source) + ".bmp", source,
                "-gravity SouthEast -background black -splice 5x5 -crop 20x20+0+0",
                source + " fill");
  }
  const Ran clipped = with("clip");
  ASSERT_EQ(clipped.Exit, 0) << clipped.Err;
  for (const std::string source : kSources)
    ExpectCut("out/" + Base(source) + ".bmp", source, "-gravity SouthEast -crop 20x20-5-5",
              source + " clip");
  const Ran skipped = with("skip");
  EXPECT_EQ(skipped.Exit, 1);
  EXPECT_EQ(skipped.Lines,
            (std::vector<std::string>{
                "NG\t" + In("wide.png") + "\tthe rectangle lies outside the 97 x 61 picture",
                "NG\t" + In("tall.bmp") + "\tthe rectangle lies outside the 50 x 80 picture"}));
  // The folder itself is made even when every file is skipped; is_empty would throw if it were
  // missing.
  EXPECT_TRUE(fs::is_empty(In("out")));
  // Inside the picture every rule cuts the same.
  for (const char* rule : {"clip", "skip"}) {
    fs::remove_all(In("out"));
    const Ran inside =
        Batch({"--outside", rule, "-r", "2,3,11,12", "-o", In("out"), "--mkdir", In("tall.bmp")});
    EXPECT_EQ(inside.Exit, 0) << rule;
    ExpectCut("out/tall.bmp", "tall.bmp", "-crop 10x10+2+3", rule);
  }
}

TEST_F(BatchRects, WrongRectangleOptionsAreUsageErrorsTouchingNothing) {
  // Margins exclude both -r and --anchor, and take four numbers, none negative. Rectangle names
  // must differ by more than case, mustn't equal another's number, be empty or hold a slash.
  const std::vector<std::vector<std::string>> cases = {
      {"--margins", "1,2,3,4", "-r", "0,0,9,9"},
      {"--anchor", "top", "--margins", "1,2,3,4"},
      {"--margins", "1,2,3"},
      {"--margins", "1,-2,3,4"},
      {"--anchor", "middle"},
      {"--outside", "crop"},
      {"-r", "a=0,0,9,9", "-r", "A=1,1,9,9"},
      {"-r", "2=0,0,9,9", "-r", "0,0,3,3"},  // the second is number 2
      {"-r", "a/b=0,0,9,9"},
      {"-r", "=0,0,9,9"},
      {"--anchor"},
  };
  // Taken by copy, as the output and input arguments are added to each case.
  for (std::vector<std::string> args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    args.insert(args.end(), {"-o", In("out"), "--mkdir", In("tall.bmp")});
    const Ran run = Batch(args);
    EXPECT_EQ(run.Exit, 2) << shown;
    EXPECT_TRUE(run.Lines.empty()) << shown;
    EXPECT_NE(run.Err.find("kivotra-batch: "), std::string::npos) << shown;
    // --mkdir was given, so a missing folder shows that the options are refused before anything is
    // made.
    EXPECT_FALSE(fs::exists(In("out"))) << shown;
  }
}

}  // namespace
