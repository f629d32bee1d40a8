/*
 * Follows the clip step from names to written bytes: how an output name is formed, how a rectangle
 * is checked and parsed, how pixels are cut, and what ClipOneFile and ClipRun leave on disk. Many
 * cases pass PictureHooks, which puts a numbered picture into the control in place of a load, so
 * no source file has to exist; others load fixtures or BMP files built in the test. Results are
 * read back as raw bytes through FileBytes, Le16 and Le32. Tests that touch the disk work in a
 * TempDir, which is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/pathname.h"
#include "talpavcl/clipstep/clipreason.h"
#include "talpavcl/clipstep/cliprect.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moximage.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

const OutputFolder kBeside = OutputFolder::BesideEachSource();
OutputFolder Into(const std::string& folder) { return OutputFolder::Named(folder); }

// An empty folder in a case stands for writing beside the source.
struct NameCase {
  const char* source;
  const char* folder;
  const char* expected;
};

void ExpectNames(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases)
    EXPECT_EQ(ClipOutputName(c.source, OutputFolder::Named(c.folder)), c.expected)
        << c.source << " into '" << c.folder << "'";
}

// A file that cannot be opened gives an empty vector and no error. Check the size before indexing
// into the result.
std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The last byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by
// 24 does not fit an int. The bytes 00 00 00 80 give INT32_MIN, so negative header fields come out
// negative.
std::int32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24);
}
int Le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// A scratch folder that lives as long as the object. Some tests put a link to the folder inside
// itself; remove_all deletes such a link without following it, so the clean-up ends.
class TempDir {
 public:
  TempDir() {
    // There is no current test outside a running one, and the pointer would be null, so a TempDir
    // has to be created inside a test body. The random number keeps runs of the same test at the
    // same time apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FPath = fs::temp_directory_path() / (std::string("kivotra-clip-") + info->name() + "-" +
                                         std::to_string(std::random_device{}()));
    fs::remove_all(FPath);
    fs::create_directories(FPath);
  }
  ~TempDir() { fs::remove_all(FPath); }
  const fs::path& path() const { return FPath; }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }

 private:
  fs::path FPath;
};

// A picture with a different colour in every pixel, top byte left set, as a
// careless loader might leave it.
void FillNumbered(TBitmap& bmp, int w, int h) {
  bmp.SetSize(w, h);
  // Pixel (x, y) gets y * 4096 + x * 16 + 1, so (3, 2) is 8241. Colours stay distinct while x is
  // below 256, and fit 24 bits while y is below 4096. The 1 keeps pixel (0, 0) from being black,
  // the colour expected beyond the picture.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.ScanLine(y)[x] = 0xFF000000u | std::uint32_t(y * 4096 + x * 16 + 1);
}

// Stands in for a reader: puts a numbered 24-bit picture into the control.
ClipHooks PictureHooks(moxImage& image, int w, int h, int* loads = nullptr) {
  ClipHooks hooks;
  // The name is ignored and the picture always has the given size. The hook holds a reference to
  // the control, which therefore must outlive the hooks.
  hooks.Load = [&image, w, h, loads](const std::string&) {
    if (loads) ++*loads;
    FillNumbered(image.Picture(), w, h);
    PictureLoad& load = image.Reader().Last();
    // Cleared first so that nothing of an earlier load stays in the record; then it is marked as a
    // finished 24-bit load, the depth the cut-out is expected to have.
    load = {};
    load.End = moxLoadEnd::Loaded;
    load.Picture.BitCount = 24;
    return true;
  };
  return hooks;
}

void WriteFile(const std::string& name, const std::string& content) {
  // The stream is a temporary, closed at the end of the statement, so the content is on disk
  // before the next line runs. An existing file is replaced.
  std::ofstream(name, std::ios::binary) << content;
}

}  // namespace

// A style names the file, its format the extension; a walked file's
// subfolder goes under the output folder only.
TEST(CutOutName, FollowsThePatternFormatAndSubfolder) {
#ifdef _WIN32
  const std::string out = "C:\\OUT", sep = "\\", sub = "a\\b";
#else
  const std::string out = "/out", sep = "/", sub = "a/b";
#endif
  CutOutStyle style;
  style.Pattern = "{n}-{name}_{rect}";
  style.Format = CutOutFormat::Png;
  // The list's size sets the width of {n}: 250 has three digits, so 7 becomes 007 and 12 becomes
  // 012.
  style.ListSize = 250;
  style.RectName = "face";
  struct Case {
    std::string source, folder;
    std::size_t number;
    std::string subfolder, expected;
  };
  // Just the last extension is dropped, so .tar stays in the name. In the last case the output
  // goes beside the source, and the subfolder is left out although one is given.
  const Case cases[] = {
      {"x" + sep + "photo.jpeg", out, 7, "", out + sep + "007-photo_face.png"},
      {"x" + sep + "photo.jpeg", out, 250, sub, out + sep + sub + sep + "250-photo_face.png"},
      {"x" + sep + "写真.tar.gz", out, 12, sub, out + sep + sub + sep + "012-写真.tar_face.png"},
      {"x" + sep + "photo.jpeg", "", 7, sub, "x" + sep + "007-photo_face.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutOutName(c.source, Into(c.folder), style, {c.number, c.subfolder}), c.expected)
        << c.source;
  // The default style and the plain naming rule must agree, since callers look for a cut-out under
  // either name.
  EXPECT_EQ(CutOutName("x" + sep + "photo.jpeg", Into(out), CutOutStyle()),
            ClipOutputName("x" + sep + "photo.jpeg", Into(out)));
  // A folder given with its separator gets no second one.
  EXPECT_EQ(CutOutName("x" + sep + "photo.jpeg", Into(out + sep), style, {7, sub}),
            out + sep + sub + sep + "007-photo_face.png");
  // Refused are an empty pattern, an unknown field, a folder separator and a brace without its
  // partner.
  for (const char* bad : {"", "{x}", "a/{name}", "{name", "}"})
    EXPECT_NE(NamePatternError(bad), "") << bad;
  for (const char* good : {"{name}", "{n}_{rect}", "cut {name} ({n})"})
    EXPECT_EQ(NamePatternError(good), "") << good;
}

TEST(ClipOutputName, FollowsTheNamingRule) {
  // The last extension is replaced whatever its case, and a name without one gets .bmp added.
  ExpectNames({
      {"A.JPG", "", "A.bmp"},
      {"photo.tar.gz", "", "photo.tar.bmp"},
      {"README", "", "README.bmp"},
      {"pic.BMP", "", "pic.bmp"},
  });
#ifdef _WIN32
  // A bare drive gets no separator: Z:PHOTO.bmp means the drive's current folder, while a
  // backslash would turn it into the root.
  ExpectNames({
      {"C:\\PICS\\A.JPG", "", "C:\\PICS\\A.bmp"},
      {"D:\\X\\PHOTO.JPEG", "C:\\OUT", "C:\\OUT\\PHOTO.bmp"},
      {"D:\\X\\README", "C:\\OUT", "C:\\OUT\\README.bmp"},
      // A folder given with its separator gets no second one.
      {"D:\\X\\PHOTO.JPEG", "C:\\OUT\\", "C:\\OUT\\PHOTO.bmp"},
      {"D:\\X\\PHOTO.JPEG", "C:\\OUT/", "C:\\OUT/PHOTO.bmp"},
      // A bare drive is a folder, not "beside the source".
      {"D:\\X\\PHOTO.JPEG", "Z:", "Z:PHOTO.bmp"},
      {"D:\\X.D\\README", "", "D:\\X.D\\README.bmp"},
      {"D:\\X.D\\README", "C:\\O.UT", "C:\\O.UT\\README.bmp"},
      {"A:B.GIF", "C:\\OUT", "C:\\OUT\\B.bmp"},
      {"D:/X/PHOTO.JPEG", "C:\\OUT", "C:\\OUT\\PHOTO.bmp"},
  });
  // Names are UTF-8: 像 ends in 0x8F, a lead byte of code page 932, and
  // the "\\" after it still parts folder and name.
  ExpectNames({
      {"D:\\X\\画像.JPG", "C:\\OUT", "C:\\OUT\\画像.bmp"},
      {"D:\\画像\\README", "", "D:\\画像\\README.bmp"},
      {"D:\\画像\\Ünï.gif", "C:\\出力", "C:\\出力\\Ünï.bmp"},
  });
#else
  // A dot in a folder's name is no extension: /x.d/readme has to become /x.d/readme.bmp and not
  // /x.bmp.
  ExpectNames({
      {"/pics/a.jpg", "", "/pics/a.bmp"},
      {"/x/photo.jpeg", "/out", "/out/photo.bmp"},
      {"/x/readme", "/out", "/out/readme.bmp"},
      {"/x/photo.jpeg", "/out/", "/out/photo.bmp"},
      {"/x.d/readme", "", "/x.d/readme.bmp"},
      {"rel.d/readme", "out.d", "out.d/readme.bmp"},
      // On POSIX ":" and "\" are ordinary letters of a file name.
      {"shots/12:30.png", "out", "out/12:30.bmp"},
      {"a\\b.png", "out", "out/a\\b.bmp"},
  });
#endif
}

TEST(CutPicture, KeepsTheRectangleSizeAndIsBlackBeyondThePicture) {
  TBitmap picture;
  FillNumbered(picture, 5, 4);
  // The rectangles lie inside the picture, over its corners, around all of it, and wholly beside
  // it on several sides. The last starts at INT32_MIN, where careless 32-bit arithmetic on the
  // edges would wrap.
  const moxRect rects[] = {
      {1, 1, 3, 3},           {-2, -1, 3, 2},
      {3, 2, 9, 7},           {-3, -3, 8, 7},
      {6, 0, 9, 4},           {0, -5, 5, -1},
      {-100, -100, -99, -99}, {INT32_MIN, INT32_MIN, INT32_MIN + 3, INT32_MIN + 2},
  };
  for (const moxRect& r : rects) {
    // A run hands in the last cut-out: nothing of it may show through.
    TBitmap cut;
    cut.SetSize(r.Width(), r.Height());
    cut.Canvas().Brush.Color = clWhite;
    cut.Canvas().FillRect(TRect(0, 0, r.Width(), r.Height()));
    CutPicture(picture, r, cut);
    ASSERT_EQ(cut.Width(), r.Width());
    ASSERT_EQ(cut.Height(), r.Height());
    for (int y = 0; y < cut.Height(); ++y) {
      for (int x = 0; x < cut.Width(); ++x) {
        const std::int64_t px = std::int64_t(r.Left) + x, py = std::int64_t(r.Top) + y;
        const bool inside = px >= 0 && py >= 0 && px < picture.Width() && py < picture.Height();
        // The cut-out is compared without a mask, so its top byte has to be zero although the
        // picture's is 0xFF: 0xFF000001 must arrive as 0x000001.
        const std::uint32_t expected = inside ? picture.ScanLine(int(py))[px] & 0xFFFFFF : 0;
        ASSERT_EQ(cut.ScanLine(y)[x], expected)
            << "rect " << r.Left << "," << r.Top << " at " << x << "," << y;
      }
    }
  }
}

TEST(CutPicture, RefusesACutOutTooLargeToHold) {
  TBitmap picture, cut;
  FillNumbered(picture, 2, 2);
  // The first size is 10^10 pixels. The second is one row high, but its width of 4294967295 does
  // not fit a signed 32-bit integer, so the width must be judged before any narrowing.
  EXPECT_THROW(CutPicture(picture, moxRect(0, 0, 100000, 100000), cut), EOutOfResources);
  EXPECT_THROW(CutPicture(picture, moxRect(INT32_MIN, 0, INT32_MAX, 1), cut), EOutOfResources);
}

TEST(ClipOneFile, WritesTheWholeRectangleEvenBeyondASmallPicture) {
  TempDir dir;
  moxImage image(nullptr);
  const std::string source = dir / "small.png";
  EXPECT_EQ(ClipOneFile(image.Reader(), source, moxRect(0, 0, 640, 480), kBeside,
                        PictureHooks(image, 100, 50)),
            ClipOutcome::OK);
  const std::vector<std::uint8_t> out = FileBytes(dir / "small.bmp");
  ASSERT_GE(out.size(), 54u);
  EXPECT_EQ(Le32(out, 18), 640);
  EXPECT_EQ(Le32(out, 22), 480);
  EXPECT_EQ(Le16(out, 28), 24);
  // A row of 640 pixels takes 1920 bytes, already a multiple of 4, so there is no padding and the
  // expected file size is exact.
  const std::size_t rowBytes = 640 * 3, pixels = std::size_t(Le32(out, 10));
  ASSERT_EQ(out.size(), pixels + 480 * rowBytes);
  // Rows are stored bottom first: the last row of the file is picture row 0.
  const std::uint8_t* top = &out[pixels + 479 * rowBytes];
  EXPECT_EQ(top[0] | top[1] << 8 | top[2] << 16, 0x000001);    // (0, 0) of the picture
  // 99 * 16 + 1 is 1585, which fits the two lower bytes; pixel 99 is the last one the 100-wide
  // picture supplies.
  EXPECT_EQ(top[99 * 3] | top[99 * 3 + 1] << 8, 99 * 16 + 1);  // (99, 0)
  for (int x = 100; x < 640; ++x) ASSERT_EQ(top[x * 3] | top[x * 3 + 1] | top[x * 3 + 2], 0) << x;
  // The first row in the file is row 479 of the cut-out, far below the picture's 50 rows, so all
  // of it has to be black.
  const std::uint8_t* bottom = &out[pixels];
  for (std::size_t i = 0; i < rowBytes; ++i) ASSERT_EQ(bottom[i], 0) << i;
}

TEST(ClipOneFile, EmptyRectangleWritesNothing) {
  TempDir dir;
  moxImage image(nullptr);
  // Left 10 with right shown as 9 and 8, and the same for the height.
  const moxRect rects[] = {{10, 0, 10, 480}, {10, 0, 9, 480}, {0, 5, 640, 5}, {0, 5, 640, 4}};
  for (const moxRect& r : rects) {
    EXPECT_EQ(ClipOneFile(image.Reader(), dir / "a.png", r, kBeside, PictureHooks(image, 100, 50)),
              ClipOutcome::EmptyRect);
    EXPECT_FALSE(fs::exists(dir / "a.bmp"));
  }
}

TEST(ClipOneFile, NeverReplacesAnotherFileOfTheRun) {
  TempDir dir;
  moxImage image(nullptr);
  const std::string content = "a listed bitmap that must survive";
  WriteFile(dir / "A.BMP", content);
  std::vector<std::string> listed = {dir / "a.gif", dir / "A.BMP", dir / "b.png"};
#ifndef _WIN32
  // The same file under another spelling of its folder.
  fs::create_directory_symlink(dir.path(), dir.path() / "link");
  // The cut-out of link/c.tif would be link/c.bmp, which is the listed c.bmp under another path.
  // Comparing the names as text would miss it.
  listed.push_back(dir / "link/c.tif");
  WriteFile(dir / "c.bmp", content);
  listed.push_back(dir / "c.bmp");
#endif
  // The run learns the whole list before the first cut, so a file listed later is protected from
  // the output of an earlier one.
  const ClipRun run(listed);
  const ClipHooks hooks = PictureHooks(image, 10, 10);
#ifdef _WIN32
  EXPECT_EQ(run.ClipFile(image.Reader(), dir / "a.gif", moxRect(0, 0, 8, 8), kBeside, hooks),
            ClipOutcome::ReplacesListed);
#else
  // Letter case is the file system's: a.bmp is another file than A.BMP.
  EXPECT_EQ(run.ClipFile(image.Reader(), dir / "a.gif", moxRect(0, 0, 8, 8), kBeside, hooks),
            ClipOutcome::OK);
  EXPECT_TRUE(fs::exists(dir / "a.bmp"));
#endif
  // Holds on either kind of file system: the cut was refused, or it went to a file of its own.
  EXPECT_EQ(FileBytes(dir / "A.BMP"), std::vector<std::uint8_t>(content.begin(), content.end()));
#ifndef _WIN32
  EXPECT_EQ(run.ClipFile(image.Reader(), dir / "link/c.tif", moxRect(0, 0, 8, 8), kBeside, hooks),
            ClipOutcome::ReplacesListed);
  EXPECT_EQ(FileBytes(dir / "c.bmp"), std::vector<std::uint8_t>(content.begin(), content.end()));
#endif
  // A name no listed file has is written as usual.
  EXPECT_EQ(run.ClipFile(image.Reader(), dir / "b.png", moxRect(0, 0, 8, 8), kBeside, hooks),
            ClipOutcome::OK);
  EXPECT_TRUE(fs::exists(dir / "b.bmp"));
}

TEST(AbsoluteName, TakesRelativeNamesAgainstTheGivenFolder) {
  // The result is built from the text alone: ".." stays in it, and no file has to exist. On
  // Windows a leading separator keeps the base's drive or share, d:a.gif joins a base on D:
  // whatever the letter's case, and C:a.gif with a base on another drive is taken from the root of
  // C:. An empty name stays empty.
  const struct {
    const char *name, *base, *expected;
  } cases[] = {
#ifdef _WIN32
      {"a.gif", "C:\\work", "C:\\work\\a.gif"},
      {"sub\\画像.gif", "C:\\", "C:\\sub\\画像.gif"},
      {"..\\a.gif", "D:\\x\\y", "D:\\x\\y\\..\\a.gif"},
      {"\\temp\\a.gif", "D:\\x", "D:\\temp\\a.gif"},
      {"/temp/a.gif", "\\\\srv\\share\\x", "\\\\srv\\share/temp/a.gif"},
      {"C:\\a.gif", "D:\\x", "C:\\a.gif"},
      {"C:/a.gif", "D:\\x", "C:/a.gif"},
      {"\\\\srv\\share\\a.gif", "D:\\x", "\\\\srv\\share\\a.gif"},
      {"d:a.gif", "D:\\x", "D:\\x\\a.gif"},
      {"C:a.gif", "D:\\x", "C:\\a.gif"},
      // A bare drive is its current folder.
      {"D:", "D:\\x", "D:\\x"},
      {"d:", "D:\\x\\", "D:\\x\\"},
      {"", "D:\\x", ""},
#else
      {"a.gif", "/work", "/work/a.gif"},     {"sub/画像.gif", "/", "/sub/画像.gif"},
      {"../a.gif", "/x/y", "/x/y/../a.gif"}, {"/tmp/a.gif", "/x", "/tmp/a.gif"},
      {"C:\\a.gif", "/x", "/x/C:\\a.gif"},   {"", "/x", ""},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(AbsoluteName(c.name, c.base), c.expected) << c.name;
}

// A plug-in may change the current folder; a run's relative names, of its
// files and its output folder, stay where they were when it started.
TEST(ClipRun, RelativeNamesAreTakenAgainstTheFolderTheRunStartedIn) {
  TempDir dir;
  moxImage image(nullptr);
  // Both places have an out folder, so a name resolved against the wrong one would still be
  // written and then show up in the last check, instead of ending in a mere write failure.
  fs::create_directories(dir.path() / "start" / "out");
  fs::create_directories(dir.path() / "elsewhere" / "out");
  WriteFile(dir / "start/a.gif", "x");
  // The current folder belongs to the whole process. It is put back before the checks, so that
  // later tests are not affected and the TempDir is not removed while it is the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path() / "start");
  // Built while start is the current folder; the change right after it must have no effect on the
  // names the run resolves later.
  const ClipRun run({"a.gif"});
  fs::current_path(dir.path() / "elsewhere");
  std::string loaded;
  ClipHooks hooks = PictureHooks(image, 10, 10);
  // A copy of the hook. The wrapper below replaces hooks.Load, so calling that member from inside
  // it would call the wrapper again without end.
  const auto load = hooks.Load;
  hooks.Load = [&](const std::string& name) { return loaded = name, load(name); };
  const ClipResult outcome =
      run.ClipFile(image.Reader(), "a.gif", moxRect(0, 0, 8, 8), Into("out"), hooks);
  fs::current_path(before);
  EXPECT_EQ(outcome, ClipOutcome::OK);
  EXPECT_EQ(fs::path(loaded), dir.path() / "start" / "a.gif");
  EXPECT_TRUE(fs::exists(dir.path() / "start" / "out" / "a.bmp"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere" / "out"));
}

TEST(ClipOneFile, NeverReplacesItsSource) {
  TempDir dir;
  moxImage image(nullptr);
  // The bytes need not be a valid bitmap, because PictureHooks supplies the picture without
  // opening the file.
  const std::string content = "BM not really a picture, but the source all the same";
  struct Case {
    std::string source, folder;
  };
  std::vector<Case> cases = {{dir / "pic.bmp", ""}};
#ifdef _WIN32
  cases.push_back({dir / "PIC2.BMP", ""});
#endif
  WriteFile(dir / "pic.bmp", content);
  WriteFile(dir / "PIC2.BMP", content);
#ifndef _WIN32
  // Another spelling of the source's folder.
  fs::create_directory_symlink(dir.path(), dir.path() / "link");
  WriteFile(dir / "photo.bmp", content);
  // Both link cases name one file by two paths, first through the output folder and then through
  // the source, so the check has to work from either side.
  cases.push_back({dir / "photo.bmp", dir / "link"});
  cases.push_back({dir / "link/photo.bmp", dir.path().string()});
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(ClipOneFile(image.Reader(), c.source, moxRect(0, 0, 8, 8), Into(c.folder),
                          PictureHooks(image, 10, 10)),
              ClipOutcome::SameAsSource)
        << c.source << " into '" << c.folder << "'";
    // The outcome alone would not show a file that was opened for writing and emptied before the
    // refusal, so the content is compared as well.
    const std::vector<std::uint8_t> after = FileBytes(c.source);
    EXPECT_EQ(std::string(after.begin(), after.end()), content) << c.source;
  }
#ifndef _WIN32
  // Where the file system tells letter case apart, PIC2.bmp is a file of its own.
  EXPECT_EQ(ClipOneFile(image.Reader(), dir / "PIC2.BMP", moxRect(0, 0, 8, 8), kBeside,
                        PictureHooks(image, 10, 10)),
            ClipOutcome::OK);
  EXPECT_TRUE(fs::exists(dir / "PIC2.bmp"));
  const std::vector<std::uint8_t> after = FileBytes(dir / "PIC2.BMP");
  EXPECT_EQ(std::string(after.begin(), after.end()), content);
#endif
}

TEST(ClipOneFile, ReportsEachFailingStepAndWritesNothing) {
  TempDir dir;
  moxImage image(nullptr);
  const std::string source = dir / "a.png";
  const moxRect rect(0, 0, 8, 8);

  ClipHooks refused = PictureHooks(image, 10, 10);
  // A reader that returns false and one that throws must end alike, in LoadFailed; the exception
  // may not leave ClipOneFile.
  refused.Load = [](const std::string&) { return false; };
  EXPECT_EQ(ClipOneFile(image.Reader(), source, rect, kBeside, refused), ClipOutcome::LoadFailed);

  ClipHooks throwing = PictureHooks(image, 10, 10);
  throwing.Load = [](const std::string&) -> bool { throw EInvalidGraphic("broken"); };
  EXPECT_EQ(ClipOneFile(image.Reader(), source, rect, kBeside, throwing), ClipOutcome::LoadFailed);

  // The load succeeds here and the cut is what fails. CutPicture throws for this size, and the
  // step has to turn that into an outcome.
  EXPECT_EQ(ClipOneFile(image.Reader(), source, moxRect(0, 0, 100000, 100000), kBeside,
                        PictureHooks(image, 10, 10)),
            ClipOutcome::CutFailed);

  ClipHooks cancelled = PictureHooks(image, 10, 10);
  int pauses = 0;
  cancelled.Pause = [&] { ++pauses; };
  // The flag is set from the start, yet both pauses are expected. A stop therefore does not end
  // the step at the first pause, but it must still be noticed before anything is written.
  const std::atomic<bool> stop{true};
  cancelled.Context.Stop = &stop;
  EXPECT_EQ(ClipOneFile(image.Reader(), source, rect, kBeside, cancelled), ClipOutcome::Cancelled);
  EXPECT_EQ(pauses, 2);  // after the load and before the write

  ClipHooks pauseThrows = PictureHooks(image, 10, 10);
  pauseThrows.Pause = [] { throw std::runtime_error("a handler failed"); };
  // Just OK is ruled out; which failure a throwing handler leads to is left open.
  EXPECT_NE(ClipOneFile(image.Reader(), source, rect, kBeside, pauseThrows), ClipOutcome::OK);

  // Checked before the next case, which uses another folder: none of the failures above may leave
  // a file beside the source, not even a partial one.
  EXPECT_FALSE(fs::exists(dir / "a.bmp"));
  const ClipResult unwritten =
      ClipOneFile(image.Reader(), source, rect, Into(dir / "missing"), PictureHooks(image, 10, 10));
  EXPECT_EQ(unwritten, ClipOutcome::WriteFailed);
  // The system's reason reaches the result, as a reader's does.
#ifdef _WIN32
  EXPECT_EQ(ClipReason(unwritten).rfind("cannot be written (", 0), 0u) << ClipReason(unwritten);
#else
  EXPECT_EQ(ClipReason(unwritten),
            std::string("cannot be written (") + std::strerror(ENOENT) + ")");
#endif
  // Also shows that the missing folder was not created on the way.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ClipOneFile, LoadsThroughTheControlAndKeepsTheSourceDepth) {
  TempDir dir;
  moxImage image(nullptr);
  const std::string fixtures = KIVOTRA_FIXTURE_DIR "/batch/";
  for (const char* name : {"bits1", "bits4", "bits8", "bits24"}) {
    const std::vector<std::uint8_t> source = FileBytes(fixtures + name + ".bmp");
    ASSERT_GE(source.size(), 54u) << name;
    // Width is at offset 18 and height at 22. A fixture stored top row first has a negative height
    // and would give an empty rectangle here, so fixtures have to be stored bottom first.
    const moxRect whole(0, 0, Le32(source, 18), Le32(source, 22));
    // No hooks are passed, so the control's own reader loads the file.
    EXPECT_EQ(
        ClipOneFile(image.Reader(), fixtures + name + ".bmp", whole, Into(dir.path().string())),
        ClipOutcome::OK)
        << name;
    const std::vector<std::uint8_t> out = FileBytes(dir / (std::string(name) + ".bmp"));
    ASSERT_GE(out.size(), 54u) << name;
    EXPECT_EQ(Le16(out, 28), Le16(source, 28)) << name;
    EXPECT_EQ(Le32(out, 18), Le32(source, 18)) << name;
    EXPECT_EQ(Le32(out, 22), Le32(source, 22)) << name;
  }
  EXPECT_EQ(ClipOneFile(image.Reader(), dir / "nothing-here.bmp", moxRect(0, 0, 4, 4), kBeside),
            ClipOutcome::LoadFailed);
}

TEST(ClipRun, RectangleCheckLetsWidthsDownToMinusOneThrough) {
  // The last case has a true width of -4294967295, which wraps to 1 in 32 bits and would then pass
  // as a narrow rectangle. The check has to subtract in a wider type.
  struct Case {
    moxRect rect;
    bool accepted;
  } cases[] = {
      {moxRect(0, 0, 640, 480), true},
      {moxRect(10, 0, 10, 5), true},
      {moxRect(10, 0, 9, 5), true},
      {moxRect(10, 0, 8, 5), false},
      {moxRect(0, 10, 5, 9), true},
      {moxRect(0, 10, 5, 8), false},
      {moxRect(INT32_MAX, 0, INT32_MIN, 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClipRectAccepted(c.rect), c.accepted)
        << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom;
}

// The window's fields and -r take a rectangle under one rule: none that
// the six fields could not show, so nothing wraps around.
TEST(ClipRect, TheFieldsAndTheCommandLineRefuseWhatTheFieldsCouldNotShow) {
  // 20 wide and -20 high. The Right and Bottom fields show one less than the stored edge, so this
  // rectangle appears as 50 and -5, and typing 2147483646 stores INT32_MAX. A new Left or Top
  // keeps the opposite edge and changes the size; a new Width or Height moves the right or bottom
  // edge.
  const moxRect start(31, 16, 51, -4);
  struct Case {
    ClipField field;
    std::int32_t value;
    bool taken;
    moxRect after;
  } cases[] = {
      {ClipField::Right, 2147483646, true, {31, 16, INT32_MAX, -4}},
      {ClipField::Right, INT32_MAX, false, start},
      {ClipField::Bottom, INT32_MAX, false, start},
      {ClipField::Right, -2147483000, true, {31, 16, -2147482999, -4}},
      {ClipField::Right, INT32_MIN, false, start},  // the width would pass -2147483648
      {ClipField::Width, INT32_MAX - 31, true, {31, 16, INT32_MAX, -4}},
      {ClipField::Width, INT32_MAX - 30, false, start},
      {ClipField::Height, INT32_MIN, true, {31, 16, 51, 16 + INT32_MIN}},
      {ClipField::Height, INT32_MAX, false, start},
      {ClipField::Left, INT32_MIN, false, start},  // the width would pass 2147483647
      {ClipField::Left, -5, true, {-5, 16, 51, -4}},
      {ClipField::Top, INT32_MIN, true, {31, INT32_MIN, 51, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.field) << " <- " << c.value);
    moxRect rect = start;
    EXPECT_EQ(ApplyClipField(rect, c.field, c.value), c.taken);
    // A refused value must leave the rectangle exactly as it was, so those cases expect the start
    // again.
    EXPECT_EQ(rect, c.after);
    // The command line gives the same four values the fields would end with.
    if (c.field == ClipField::Right || c.field == ClipField::Bottom) {
      const std::int32_t right = c.field == ClipField::Right ? c.value : 50;
      const std::int32_t bottom = c.field == ClipField::Bottom ? c.value : 20;
      const std::string text = "31,16," + std::to_string(right) + "," + std::to_string(bottom);
      moxRect parsed;
      std::string error;
      // The command line also refuses sizes below -1, which the fields let pass. With left at 31
      // the lowest right is 29: the stored edge is 30 and the width -1. With top at 16 the lowest
      // bottom is 14 in the same way.
      EXPECT_EQ(ParseClipRect(text, parsed, error), c.taken && right >= 29 && bottom >= 14)
          << text << ": " << error;
    }
  }
  moxRect parsed;
  std::string error;
  // Numbers may be hexadecimal with $ or 0x, carry a plus sign and have spaces around them. Right
  // and bottom name the last pixel, so 639 and 479 are stored as 640 and 480.
  ASSERT_TRUE(ParseClipRect(" $10,0x0, +639,479", parsed, error)) << error;
  EXPECT_EQ(parsed, moxRect(16, 0, 640, 480));
  // Each number fits on its own, but the width would be 4294967295. The message has to name the
  // limit that was passed.
  EXPECT_FALSE(ParseClipRect("-2147483648,0,2147483646,0", parsed, error));
  EXPECT_NE(error.find("2147483647"), std::string::npos) << error;
}

TEST(ClipRun, OutputFolderIsCreatedOnlyWhenAllowedAndOnlyOneLevel) {
  TempDir dir;
  int asked = 0;
  // Builds the question's callback with a fixed answer and counts how often it is called, so the
  // test can tell a folder that was accepted silently from one that was asked about.
  auto answer = [&asked](bool yes) {
    return [&asked, yes] {
      ++asked;
      return yes;
    };
  };
  EXPECT_EQ(PrepareOutputFolder(kBeside, answer(false)), FolderReadiness::Ready);
  EXPECT_EQ(PrepareOutputFolder(Into(dir.path().string()), answer(false)), FolderReadiness::Ready);
  EXPECT_EQ(asked, 0);

  EXPECT_EQ(PrepareOutputFolder(Into(dir / "new"), answer(false)), FolderReadiness::Declined);
  EXPECT_FALSE(fs::exists(dir / "new"));
  EXPECT_EQ(PrepareOutputFolder(Into(dir / "new"), answer(true)), FolderReadiness::Ready);
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  // The question comes before the attempt, so this call is counted too, although a folder whose
  // parent is missing cannot be created even with consent.
  EXPECT_EQ(PrepareOutputFolder(Into((dir.path() / "no" / "parent").string()), answer(true)),
            FolderReadiness::CannotCreate);
  EXPECT_EQ(asked, 3);

  WriteFile(dir / "taken", "x");
  // A plain file of that name is reported without a question, since no answer could make it a
  // folder.
  EXPECT_EQ(PrepareOutputFolder(Into(dir / "taken"), answer(true)), FolderReadiness::NotAFolder);
  EXPECT_EQ(asked, 3);
}

// Depths the writer has no packing of its own for keep every pixel.
TEST(ClipOneFile, TwoBitSourceIsWrittenAtFourBitsAnd565KeepsItsMasks) {
  TempDir dir;
  const std::string folder = dir.path().string();
  // Appends the value's lowest bytes first, the order in which BMP stores its numbers.
  auto le = [](std::vector<std::uint8_t>& v, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(std::uint8_t(value >> (8 * i)));
  };
  // 5 x 1 at 2 bits: entries 0..3, pixels 3 2 1 0 3.
  BmpFields two;
  two.width = 5;
  two.bitCount = 2;
  two.afterHeader = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 1, 2, 3, 0};
  // 0xE4 is 11 10 01 00 in binary, the leftmost pixel in the highest bits; 0xC0 holds the fifth
  // pixel. Two zero bytes fill the row up to a multiple of 4.
  two.pixels = {0xE4, 0xC0, 0, 0};
  // 3 x 1 at 16 bits, 5-6-5 masks; every word has green's lowest bit set.
  BmpFields six;
  six.width = 3;
  six.bitCount = 16;
  // Compression 3 means that three channel masks follow the header, red, green and blue, 4 bytes
  // each.
  six.compression = 3;
  le(six.afterHeader, 0xF800, 4);
  le(six.afterHeader, 0x07E0, 4);
  le(six.afterHeader, 0x001F, 4);
  // Green's lowest bit is the one a detour through 5-5-5 would lose, so these words reveal any
  // such conversion.
  const std::uint16_t words[] = {0xF820, 0x07FF, 0x5AAA};
  for (std::uint16_t w : words) le(six.pixels, w, 2);
  // Three words are 6 bytes; this one pads the row to 8.
  le(six.pixels, 0, 2);

  const std::string twoName = dir / "two.bmp", sixName = dir / "six.bmp";
  for (const auto& [name, fields] : {std::pair{twoName, two}, std::pair{sixName, six}}) {
    const std::vector<std::uint8_t> bytes = MakeBmp(fields);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  moxImage image(nullptr);
  ASSERT_TRUE(image.LoadFile(twoName));
  EXPECT_EQ(image.BitCount, 2);
  // The out folder does not exist yet, so the same call has to fail now and succeed once the
  // folder has been created.
  ASSERT_EQ(ClipOneFile(image.Reader(), twoName, moxRect(0, 0, 5, 1), Into(folder + "/out")),
            ClipOutcome::WriteFailed);
  fs::create_directory(dir / "out");
  ASSERT_EQ(ClipOneFile(image.Reader(), twoName, moxRect(0, 0, 5, 1), Into(folder + "/out")),
            ClipOutcome::OK);
  std::vector<std::uint8_t> file = FileBytes(dir / "out/two.bmp");
  // Headers of 54 bytes, 4 table entries of 4 bytes, and one row: 5 pixels at 4 bits need 3 bytes
  // and are padded to 4.
  ASSERT_EQ(file.size(), 54u + 16 + 4);
  EXPECT_EQ(Le16(file, 28), 4);
  EXPECT_EQ(Le32(file, 46), 4);  // colours used
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.begin() + 70), two.afterHeader);
  // The same indices at four bits each: 3 and 2 make 0x32, 1 and 0 make 0x10, and the last 3
  // stands alone in the high half of 0x30.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 70, file.end()),
            (std::vector<std::uint8_t>{0x32, 0x10, 0x30, 0}));

  ASSERT_TRUE(image.LoadFile(sixName));
  EXPECT_EQ(image.BitCount, 16);
  ASSERT_EQ(ClipOneFile(image.Reader(), sixName, moxRect(0, 0, 3, 1), Into(folder + "/out")),
            ClipOutcome::OK);
  file = FileBytes(dir / "out/six.bmp");
  // The three masks take 12 bytes between the header and the pixels, so the pixels start at 66 and
  // the padded row takes 8.
  ASSERT_EQ(file.size(), 54u + 12 + 8);
  EXPECT_EQ(Le32(file, 10), 66);
  EXPECT_EQ(Le16(file, 28), 16);
  EXPECT_EQ(Le32(file, 30), 3);  // bit fields
  EXPECT_EQ(Le32(file, 54), 0xF800);
  EXPECT_EQ(Le32(file, 58), 0x07E0);
  EXPECT_EQ(Le32(file, 62), 0x001F);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Le16(file, 66 + 2 * std::size_t(i)), words[i]) << i;

  // A 5-5-5 source stays 5-5-5.
  six.compression = 0;
  six.afterHeader.clear();
  const std::vector<std::uint8_t> bytes = MakeBmp(six);
  std::ofstream(sixName, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ASSERT_TRUE(image.LoadFile(sixName));
  ASSERT_EQ(ClipOneFile(image.Reader(), sixName, moxRect(0, 0, 3, 1), Into(folder + "/out")),
            ClipOutcome::OK);
  file = FileBytes(dir / "out/six.bmp");
  EXPECT_EQ(Le32(file, 30), 0);
  EXPECT_EQ(Le32(file, 10), 54);
  // 5-5-5 leaves the top bit unused and it is written as 0, so 0xF820 comes back as 0x7820.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Le16(file, 54 + 2 * std::size_t(i)), words[i] & 0x7FFF) << i;
}

// The window lets its handlers run between the load and the write; one that
// loads another picture into the control changes nothing of what is written.
TEST(ClipOneFile, WritesThePictureAsLoadedWhateverLoadsMeanwhile) {
  TempDir dir;
  moxImage image(nullptr);
  const std::string fixtures = KIVOTRA_FIXTURE_DIR "/batch/";
  const std::vector<std::uint8_t> source = FileBytes(fixtures + "bits8.bmp");
  ASSERT_GE(source.size(), 54u);
  ClipHooks hooks;
  // Load is left unset, so the step reads bits8.bmp through the control itself. The handler then
  // replaces the control's picture, depth and colour table, and a step that went back to the
  // control after a pause would write those.
  hooks.Pause = [&] { ASSERT_TRUE(image.LoadFile(fixtures + "bits1.bmp")); };
  const moxRect whole(0, 0, Le32(source, 18), Le32(source, 22));
  ASSERT_EQ(
      ClipOneFile(image.Reader(), fixtures + "bits8.bmp", whole, Into(dir.path().string()), hooks),
      ClipOutcome::OK);
  EXPECT_EQ(image.BitCount, 1);  // the handler's picture is in the control
  // Two fresh controls, as the first one now holds the handler's picture. Source and cut-out are
  // both read by the same reader, so a difference in the pixels comes from the cut-out.
  moxImage expected(nullptr), written(nullptr);
  ASSERT_TRUE(expected.LoadFile(fixtures + "bits8.bmp"));
  ASSERT_TRUE(written.LoadFile(dir / "bits8.bmp"));
  EXPECT_EQ(written.BitCount, 8);
  ASSERT_NE(written.GetColorTable(), nullptr);
  EXPECT_EQ(written.GetColorTable()->Count(), expected.GetColorTable()->Count());
  ASSERT_EQ(written.Picture().Width(), expected.Picture().Width());
  for (int y = 0; y < expected.Picture().Height(); ++y)
    for (int x = 0; x < expected.Picture().Width(); ++x)
      ASSERT_EQ(written.Picture().ScanLine(y)[x] & 0xFFFFFF,
                expected.Picture().ScanLine(y)[x] & 0xFFFFFF)
          << x << "," << y;
}
