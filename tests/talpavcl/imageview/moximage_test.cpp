// The picture control: loading bitmap files with their depth and colour
// table, the zoom and placement arithmetic, and what a paint puts on screen.
#include "talpavcl/imageview/moximage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "conformance.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

const std::string kGood = ConformanceSet("bmpsuite") + "g/";

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. A file of the same name from an earlier case is overwritten.
std::string WriteTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// A 4-bit picture of 12 colours, 5 pixels wide.
constexpr int kPal4Width = 5;
std::vector<std::uint8_t> Pal4Bytes() {
  BmpFields f;
  f.width = kPal4Width;
  f.height = 3;
  f.bitCount = 4;
  f.usedColors = 12;
  f.afterHeader = GreyEntries(12);
  // Five 4-bit pixels take 2.5 bytes, so each row uses three bytes, the last low nibble unused,
  // and is padded to four. Rows are stored bottom up: the first reads 0 1 2 3 4, while the top row
  // is A B 0 1 2, so the top left pixel has colour 10. All indices stay below 12.
  f.pixels = {0x01, 0x23, 0x40, 0, 0x56, 0x78, 0x90, 0, 0xAB, 0x01, 0x20, 0};
  return MakeBmp(f);
}
std::string Pal4File() { return WriteTemp("pal4.bmp", Pal4Bytes()); }

// Reads just the magic word and the two numbers after it. False means the file is missing, is cut
// short or is no binary PPM.
bool PpmSize(const std::string& name, int& w, int& h) {
  std::ifstream in(name, std::ios::binary);
  std::string magic;
  return bool(in >> magic >> w >> h) && magic == "P6";
}

// Counts the repaints a control asks for, so a test can tell a property write that changed
// something from one that did not.
struct CountingHost : TControlHost {
  int invalidated = 0;
  void Invalidate() override { ++invalidated; }
  void Update() override {}
};

// Expected depth and colour-entry count of each good file, from the way
// the file was made: 4-bit files use 12 colours, 8-bit ones 252, files
// whose used-colours field is 0 (and core files) the full 2^depth.
struct GoodFile {
  const char* name;
  int bitCount;
  std::size_t entries;  // 0: no colour table
};
const GoodFile kGoodFiles[] = {
    {"pal1", 1, 2},          {"pal1bg", 1, 2},
    {"pal1wb", 1, 2},        {"pal4", 4, 12},
    {"pal4gs", 4, 12},       {"pal4rle", 4, 12},
    {"pal8-0", 8, 256},      {"pal8", 8, 252},
    {"pal8gs", 8, 252},      {"pal8nonsquare", 8, 252},
    {"pal8os2", 8, 256},     {"pal8rle", 8, 252},
    {"pal8topdown", 8, 252}, {"pal8v4", 8, 252},
    {"pal8v5", 8, 252},      {"pal8w124", 8, 252},
    {"pal8w125", 8, 252},    {"pal8w126", 8, 252},
    {"rgb16-565", 16, 0},    {"rgb16-565pal", 16, 0},
    {"rgb16", 16, 0},        {"rgb16bfdef", 16, 0},
    {"rgb24", 24, 0},        {"rgb24pal", 24, 0},
    {"rgb32", 32, 0},        {"rgb32bf", 32, 0},
    {"rgb32bfdef", 32, 0},
};

// Several files show the same picture and share one reference. The special names must be tested
// before the general "pal8" prefix, which would catch pal8nonsquare and the pal8w files too. For
// pal8w names the result points into the argument, so it must be used while that string lives; the
// caller builds its path within the same expression.
const char* RefOf(const std::string& name) {
  if (name == "pal8nonsquare") return "pal8nonsquare-e";
  if (name.rfind("pal1", 0) == 0) return name == "pal1bg" ? "pal1bg" : "pal1";
  if (name.rfind("pal4", 0) == 0) return name == "pal4gs" ? "pal4gs" : "pal4";
  if (name.rfind("pal8w", 0) == 0) return name.c_str();
  if (name.rfind("pal8", 0) == 0) return name == "pal8gs" ? "pal8gs" : "pal8";
  if (name.rfind("rgb16", 0) == 0)
    return name.find("565") != std::string::npos ? "rgb16-565" : "rgb16";
  return "rgb24";
}

TEST(moxImageLoad, EveryGoodFileGivesItsSizeDepthAndColourTable) {
  SKIP_WITHOUT_CONFORMANCE_SET("bmpsuite");
  for (const GoodFile& g : kGoodFiles) {
    SCOPED_TRACE(g.name);
    moxImage image(nullptr);
    ASSERT_TRUE(image.LoadFile(kGood + g.name + ".bmp"));
    int w = 0, h = 0;
    // The expected size comes from the reference picture, not from the bitmap's header, so the
    // check doesn't rest on the data being tested.
    ASSERT_TRUE(PpmSize(ConformanceSet("bmpsuite") + "ref-ppm/" + RefOf(g.name) + ".ppm", w, h));
    EXPECT_EQ(image.Picture().Width(), w);
    EXPECT_EQ(image.Picture().Height(), h);
    EXPECT_EQ(image.BitCount, g.bitCount);
    const ColorTable* table = image.GetColorTable();
    // Files without a colour table must give a null table, not an empty one. The pixel check below
    // needs a table, so they stop here.
    if (g.entries == 0) {
      EXPECT_EQ(table, nullptr);
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Version, 0x300);
    EXPECT_EQ(table->Count(), g.entries);
    // Every shown pixel must be one of the table's colours.
    std::set<std::uint32_t> colours;
    // The entries go through ColorToPixel so that they can be compared directly with what ScanLine
    // holds.
    for (const ColorEntry& e : table->Entries) {
      EXPECT_EQ(e.Flags, 0);
      colours.insert(ColorToPixel(RGBColor(e.Red, e.Green, e.Blue)));
    }
    for (int y = 0; y < image.Picture().Height(); ++y)
      for (int x = 0; x < image.Picture().Width(); ++x)
        ASSERT_TRUE(colours.count(image.Picture().ScanLine(y)[x])) << x << "," << y;
  }
}

TEST(moxImageLoad, BitmapIsRecognisedByContentNotByName) {
  moxImage image(nullptr);
  ASSERT_TRUE(image.LoadFile(WriteTemp("pal4-named.dib", Pal4Bytes())));
  EXPECT_EQ(image.BitCount, 4);
  EXPECT_EQ(image.Picture().Width(), kPal4Width);
}

// A failed load leaves picture, depth and colour table as they were.
TEST(moxImageLoad, FailuresReturnFalseAndChangeNothing) {
  // A sound 2 by 2 picture: each 8-bit row is padded to 4 bytes, hence 8 pixel bytes. The cases
  // below are copies with one part spoiled.
  BmpFields base;
  base.width = 2;
  base.height = 2;
  base.bitCount = 8;
  base.afterHeader = GreyEntries(256);
  base.pixels = std::vector<std::uint8_t>(8, 1);

  // The header promises 200 entries, 800 bytes, but 400 follow and the pixels are gone, so the
  // file ends in the middle of its table.
  BmpFields tableRunsPast = base;
  tableRunsPast.usedColors = 200;
  tableRunsPast.afterHeader = GreyEntries(100);
  tableRunsPast.pixels.clear();

  BmpFields overflow = base;
  overflow.bitCount = 24;
  overflow.afterHeader.clear();
  overflow.width = 0x10000;
  overflow.height = 0x10001;               // 2^32 + 2^16 pixels: wraps to a small 32-bit count
  overflow.pixels.assign(0x10000 * 3, 0);  // enough for the wrapped count

  // 2,500,000,000 pixels still fit an unsigned 32-bit count, so unlike the case above nothing
  // wraps in it. This one must be refused for its sheer size or for the pixel data it lacks.
  BmpFields tooLarge = overflow;
  tooLarge.width = 50000;
  tooLarge.height = 50000;

  // Keeps the whole file header but only 30 of the info header's 40 bytes.
  std::vector<std::uint8_t> cutHeader = MakeBmp(base);
  cutHeader.resize(14 + 30);

  std::vector<std::uint8_t> notBitmap = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"tablepast.bmp", MakeBmp(tableRunsPast)},
      {"overflow.bmp", MakeBmp(overflow)},
      {"toolarge.bmp", MakeBmp(tooLarge)},
      {"cutheader.bmp", cutHeader},
      {"notbitmap.gif", notBitmap},
      {"empty.bmp", {}},
  };

  moxImage image(nullptr);
  // A good picture goes in first, so that there is something a failed load could damage. The same
  // control then serves all cases, and damage done by one stays visible in those after it.
  ASSERT_TRUE(image.LoadFile(Pal4File()));
  const std::uint32_t corner = image.Picture().ScanLine(0)[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(image.LoadFile(WriteTemp(c.name, c.bytes)));
    EXPECT_EQ(image.Picture().Width(), kPal4Width);
    EXPECT_EQ(image.Picture().ScanLine(0)[0], corner);
    EXPECT_EQ(image.BitCount, 4);
    ASSERT_NE(image.GetColorTable(), nullptr);
    EXPECT_EQ(image.GetColorTable()->Count(), 12u);
  }
  // No name at all, a file that does not exist, and a directory, which may exist but cannot be
  // read as a file.
  for (const std::string& name :
       {std::string(), testing::TempDir() + "no-such-file.bmp", testing::TempDir()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(image.LoadFile(name));
    EXPECT_EQ(image.BitCount, 4);
    EXPECT_EQ(image.Picture().Width(), kPal4Width);
  }
}

// Takes every file and fails reading it; notes the cursor meanwhile.
struct ThrowingSource : moxPictureSource {
  int cursorDuringLoad = 0;
  bool Accepts(const PictureFile&) override { return true; }

 protected:
  ReadResult Read(const PictureFile&, const TRect*, const ReadContext&, TBitmap&,
                  LoadedPicture&) override {
    // Noted here because LoadFile has put the old cursor back by the time it returns.
    cursorDuringLoad = Screen->Cursor();
    throw EReadError("read failed");
  }
};

TEST(moxImageLoad, EscapingFailureGivesFalseAndTheCursorComesBack) {
  moxImage image(nullptr);
  ThrowingSource source;
  // At index 0 this source is asked before the others, and it accepts everything, so the valid
  // bitmap never gets to the bitmap reader.
  image.InsertSource(0, &source);
  // Screen is shared by the whole program, so the test sets the cursor it expects to find again
  // rather than trusting what earlier tests left.
  Screen->SetCursor(crDefault);
  EXPECT_FALSE(image.LoadFile(Pal4File()));
  EXPECT_EQ(source.cursorDuringLoad, crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(moxImageLoad, ControlOffTheWindowsThreadLeavesTheCursorAlone) {
  moxImage image(nullptr);
  // With WaitCursor off the load must not touch the shared cursor, neither during the read nor
  // when the exception ends it.
  image.WaitCursor = false;
  ThrowingSource source;
  image.InsertSource(0, &source);
  Screen->SetCursor(crDefault);
  EXPECT_FALSE(image.LoadFile(Pal4File()));
  EXPECT_EQ(source.cursorDuringLoad, crDefault);
}

TEST(moxImageColorTable, SetTakesOverAndAssignCopies) {
  moxImage image(nullptr);
  ColorTable source;
  source.Entries.resize(3);
  source.Entries[2].Red = 9;
  image.AssignColorTable(&source);
  ASSERT_NE(image.GetColorTable(), nullptr);
  EXPECT_NE(image.GetColorTable(), &source);
  // Changing the source after the call shows whether the control holds its own entries: its copy
  // must still read 9.
  source.Entries[2].Red = 1;
  EXPECT_EQ(image.GetColorTable()->Entries[2].Red, 9);

  auto owned = std::make_unique<ColorTable>();
  // The move below leaves `owned` empty, so the address is kept here to show that the control took
  // over this very object and did not copy it.
  const ColorTable* raw = owned.get();
  image.SetColorTable(std::move(owned));
  EXPECT_EQ(image.GetColorTable(), raw);
  image.AssignColorTable(nullptr);
  EXPECT_EQ(image.GetColorTable(), nullptr);
}

TEST(moxImage, FilterText) {
  moxImage image(nullptr);
  EXPECT_EQ(image.GetFilter(), "すべてのﾌｧｲﾙ(*.*)|*.*|ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.RGB;*.DIB");
}

// ---- painting ---------------------------------------------------------

constexpr std::uint32_t kPicturePixel = 0x123456;
constexpr TColor kBackground = RGBColor(0x20, 0x40, 0x60);

// Gives each pixel a value of its own, the base plus its index, so a pixel found on screen tells
// which source pixel it came from. For 640 by 480 the last index is 307199, which still leaves the
// sum within 24 bits. A size of 0 by 0 leaves the picture empty.
void MakePicture(moxImage& image, int w, int h) {
  image.Picture().SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.Picture().ScanLine(y)[x] = kPicturePixel + std::uint32_t(x + y * w);
}

struct PaintCase {
  const char* what;
  int picW, picH;
  moxAutoZoom zoom;
  moxAutoAlign align;
  // Either one can overrule the alignment: stretch fills the whole control, and center moves the
  // picture to the middle unless it is tiled.
  bool stretch, center;
  double expectedZoom;
  TRect expectedRect;
};

TEST(moxImagePaint, ZoomAndPlacementInA168x128Control) {
  // Fitting takes the smaller ratio: for 640 by 480 that is 168/640 = 0.2625, not 128/480, giving
  // 168 by 126 with one row free above and below. azLarge only shrinks, azSmall only enlarges,
  // azAlways does both. Centring halves the free space, which may be negative: (168 - 640) / 2 =
  // -236. For a width of 201, -33 / 2 gives -16, where rounding down would give -17.
  const PaintCase cases[] = {
      {"shrunk to fit, centred",
       640,
       480,
       azLarge,
       aaCenter,
       false,
       false,
       0.2625,
       {0, 1, 168, 127}},
      {"small picture not enlarged",
       100,
       50,
       azLarge,
       aaCenter,
       false,
       false,
       1.0,
       {34, 39, 134, 89}},
      {"large picture not reduced",
       640,
       480,
       azSmall,
       aaCenter,
       false,
       false,
       1.0,
       {-236, -176, 404, 304}},
      {"small picture enlarged", 100, 50, azSmall, aaTopLeft, false, false, 1.68, {0, 0, 168, 84}},
      {"always scaled", 640, 480, azAlways, aaBottomRight, false, false, 0.2625, {0, 2, 168, 128}},
      {"no picture", 0, 0, azLarge, aaCenter, false, false, 0.0, {84, 64, 84, 64}},
      {"stretch fills the control",
       640,
       480,
       azAlways,
       aaCenter,
       true,
       false,
       1.0,
       {0, 0, 168, 128}},
      {"center overrides alignment",
       100,
       50,
       azNone,
       aaTopLeft,
       false,
       true,
       1.0,
       {34, 39, 134, 89}},
      {"tiling wins over center", 100, 50, azNone, aaTile, false, true, 1.0, {0, 0, 100, 50}},
      {"right and bottom edges",
       100,
       50,
       azNone,
       aaBottomRight,
       false,
       false,
       1.0,
       {68, 78, 168, 128}},
      {"codes 1 and 4 keep the left top",
       100,
       50,
       azNone,
       aaTop,
       false,
       false,
       1.0,
       {0, 0, 100, 50}},
      {"vertical centre, left", 100, 50, azNone, aaCenterLeft, false, false, 1.0, {0, 39, 100, 89}},
      {"negative offsets",
       640,
       480,
       azNone,
       aaCenterRight,
       false,
       false,
       1.0,
       {-472, -176, 168, 304}},
      {"halving truncates toward zero",
       201,
       51,
       azNone,
       aaCenterW,
       false,
       false,
       1.0,
       {-16, 0, 185, 51}},
  };
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(c.what);
    moxImage image(nullptr);
    image.SetBounds(0, 0, 168, 128);
    MakePicture(image, c.picW, c.picH);
    image.SetAutoAlign(c.align);
    image.SetAutoZoom(c.zoom);
    image.SetStretch(c.stretch);
    image.SetCenter(c.center);
    TBitmap screen;
    screen.SetSize(168, 128);
    // Painting works out the zoom and the rectangle, so both are read only afterwards.
    image.PaintTo(screen);
    EXPECT_DOUBLE_EQ(image.Zoom(), c.expectedZoom);
    const TRect& r = image.DrawRect();
    EXPECT_EQ(r.Left, c.expectedRect.Left);
    EXPECT_EQ(r.Top, c.expectedRect.Top);
    EXPECT_EQ(r.Right, c.expectedRect.Right);
    EXPECT_EQ(r.Bottom, c.expectedRect.Bottom);
  }
}

TEST(moxImagePaint, BackgroundAndPictureLandWhereDrawRectSays) {
  moxImage image(nullptr);
  image.SetBounds(0, 0, 168, 128);
  MakePicture(image, 100, 50);
  image.SetAutoAlign(aaCenter);
  TBitmap screen;
  screen.SetSize(168, 128);

  image.PaintTo(screen);  // clNone: nothing behind the picture
  EXPECT_EQ(screen.ScanLine(0)[0], 0u);
  EXPECT_EQ(screen.ScanLine(39)[34], kPicturePixel);
  // The last picture pixel, source (99, 49), lands at (34 + 99, 39 + 49).
  EXPECT_EQ(screen.ScanLine(88)[133], kPicturePixel + 99 + 49 * 100);

  image.SetColor(kBackground);
  // Paints over the same bitmap, so the pixels around the picture that were left at 0 must now
  // take the background colour.
  image.PaintTo(screen);
  EXPECT_EQ(screen.ScanLine(0)[0], ColorToPixel(kBackground));
  // DrawRect's right and bottom edges are exclusive. Column 133 still belongs to the picture, but
  // row 89 is the first one below it. The next check does the same for column 33, just left of it.
  EXPECT_EQ(screen.ScanLine(89)[133], ColorToPixel(kBackground));
  EXPECT_EQ(screen.ScanLine(39)[33], ColorToPixel(kBackground));
  EXPECT_EQ(screen.ScanLine(39)[34], kPicturePixel);
}

// Scaling picks single source pixels without blending, so exact values can be expected. The
// position is truncated: column 167 gives 167 * 640 / 168 = 636.19, so 636, and row 125 gives 125
// * 480 / 126 = 476.19, so 476.
TEST(moxImagePaint, ZoomedPictureIsDrawnAtItsScaledSize) {
  moxImage image(nullptr);
  image.SetBounds(0, 0, 168, 128);
  MakePicture(image, 640, 480);
  image.SetAutoZoom(azLarge);
  image.SetAutoAlign(aaCenter);
  image.SetColor(kBackground);
  TBitmap screen;
  screen.SetSize(168, 128);
  image.PaintTo(screen);
  EXPECT_EQ(screen.ScanLine(0)[0], ColorToPixel(kBackground));  // row above DrawRect
  EXPECT_EQ(screen.ScanLine(1)[0], kPicturePixel);
  // Bottom-right drawn pixel: dest (167, 125) inside DrawRect maps to source (636, 476).
  EXPECT_EQ(screen.ScanLine(126)[167], kPicturePixel + 636 + 476 * 640);
  // DrawRect ends at 127, exclusive, so the control's last row shows background again.
  EXPECT_EQ(screen.ScanLine(127)[0], ColorToPixel(kBackground));
}

TEST(moxImagePaint, TilesRepeatThePictureAcrossTheControl) {
  moxImage image(nullptr);
  // The size is no multiple of the 10 by 5 picture: 25 = 10 + 10 + 5 and 12 = 5 + 5 + 2. The last
  // column and row of tiles must be cut at the edge.
  image.SetBounds(0, 0, 25, 12);
  MakePicture(image, 10, 5);
  image.SetAutoAlign(aaTile);
  TBitmap screen;
  screen.SetSize(25, 12);
  image.PaintTo(screen);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 25; ++x)
      ASSERT_EQ(screen.ScanLine(y)[x], kPicturePixel + std::uint32_t(x % 10 + (y % 5) * 10))
          << x << "," << y;
}

TEST(moxImagePaint, OnPaintRunsAfterThePictureAndSeesThisPaint) {
  moxImage image(nullptr);
  image.SetBounds(0, 0, 168, 128);
  MakePicture(image, 640, 480);
  image.SetAutoZoom(azLarge);
  // No paint gives a zoom of -1, so a handler that never ran would show in the checks below.
  double seenZoom = -1;
  TRect seenRect;
  std::uint32_t underneath = 0;
  image.OnPaint = [&](moxImage* sender, TCanvas& canvas) {
    EXPECT_EQ(sender, &image);
    seenZoom = sender->Zoom();
    seenRect = sender->DrawRect();
    // Without alignment the picture starts at (0, 0). Finding its first pixel there proves that it
    // was drawn before the handler was called.
    underneath = canvas.Bitmap().ScanLine(0)[0];
  };
  TBitmap screen;
  screen.SetSize(168, 128);
  image.PaintTo(screen);
  EXPECT_DOUBLE_EQ(seenZoom, 0.2625);
  // The rectangle starts at the top here, so its bottom is the scaled height, 480 * 0.2625 = 126.
  EXPECT_EQ(seenRect.Bottom, 126);
  EXPECT_EQ(underneath, kPicturePixel);
}

TEST(moxImageProperties, WritersRepaintOnlyOnChange) {
  moxImage image(nullptr);
  CountingHost host;
  image.SetHost(&host);

  // These are the values a new control already has, so writing them must not ask for a repaint.
  image.SetAutoAlign(aaNone);
  image.SetAutoZoom(azNone);
  image.SetZoom(1.0);
  image.SetColor(clNone);
  EXPECT_EQ(host.invalidated, 0);

  image.SetAutoAlign(aaCenter);
  image.SetAutoZoom(azAlways);
  image.SetZoom(2.5);
  image.SetColor(clWhite);
  // One repaint for each of the four writers. Writing the same values again below must leave the
  // count at 4.
  EXPECT_EQ(host.invalidated, 4);
  EXPECT_EQ(image.AutoAlign(), aaCenter);
  EXPECT_EQ(image.AutoZoom(), azAlways);
  EXPECT_EQ(image.Zoom(), 2.5);
  EXPECT_EQ(image.Color(), clWhite);

  image.SetAutoAlign(aaCenter);
  image.SetAutoZoom(azAlways);
  image.SetZoom(2.5);
  image.SetColor(clWhite);
  EXPECT_EQ(host.invalidated, 4);
  // The host is declared after the control and so is destroyed before it. Detaching it keeps the
  // control from holding a pointer to a dead host.
  image.SetHost(nullptr);
}

TEST(moxImageProperties, AutoZoomBackToNoneResetsZoomAndStretch) {
  moxImage image(nullptr);
  image.SetBounds(0, 0, 168, 128);
  MakePicture(image, 640, 480);
  image.SetAutoZoom(azAlways);
  image.SetStretch(true);
  image.SetZoom(3.0);  // replaced by the next paint
  TBitmap screen;
  screen.SetSize(168, 128);
  image.PaintTo(screen);
  // Stretching fills the control whatever the picture's size, and the zoom then reads 1.0 although
  // azAlways is set. With stretch off, the next paint works out the fitting zoom again.
  EXPECT_DOUBLE_EQ(image.Zoom(), 1.0);
  image.SetStretch(false);
  image.PaintTo(screen);
  EXPECT_DOUBLE_EQ(image.Zoom(), 0.2625);

  image.SetStretch(true);
  // Going back to azNone resets zoom and stretch at once, without a paint. Code that wants stretch
  // together with azNone must therefore set the stretch after the zoom mode.
  image.SetAutoZoom(azNone);
  EXPECT_EQ(image.Zoom(), 1.0);
  EXPECT_FALSE(image.Stretch());
}

TEST(moxImageProperties, ConstructorDefaults) {
  moxImage image(nullptr);
  EXPECT_EQ(image.AutoAlign(), aaNone);
  EXPECT_EQ(image.AutoZoom(), azNone);
  EXPECT_EQ(image.Zoom(), 1.0);
  EXPECT_EQ(image.Color(), clNone);
  EXPECT_EQ(image.BitCount, 0);
  EXPECT_EQ(image.GetColorTable(), nullptr);
  // An empty handler converts to false, which means that nothing is called after a paint.
  EXPECT_FALSE(image.OnPaint);
}

}  // namespace

// A source that takes files whose first byte is `mark` and answers as told.
struct ScriptedSource : moxPictureSource {
  enum Answer { Draws, BacksOut, Throws };
  ScriptedSource(char mark, Answer answer, int depth) : mark(mark), answer(answer), depth(depth) {}
  char mark;
  Answer answer;
  // Serves both as the reported bit depth and as the number of colour entries, so a single number
  // shows which source's result reached the control.
  int depth;
  // Counts every call of Read, including those that back out or throw.
  int loads = 0;
  bool Accepts(const PictureFile& file) override {
    // An empty file has no first byte, so the size is checked before the head is looked at.
    return file.HeadSize > 0 && file.Head[0] == mark;
  }

 protected:
  ReadResult Read(const PictureFile&, const TRect*, const ReadContext&, TBitmap& bitmap,
                  LoadedPicture& picture) override {
    ++loads;
    if (answer == Throws) throw EInvalidGraphic("bad");
    // Backs out before touching the bitmap or the picture, so the next source starts from clean
    // ones.
    if (answer == BacksOut) return ReadResult::NotMine();
    bitmap.SetSize(3, 2);
    picture.BitCount = depth;
    picture.ColorTable = std::make_unique<ColorTable>();
    picture.ColorTable->Entries.resize(std::size_t(depth));
    return ReadResult::Loaded();
  }
};

TEST(moxImageSources, FirstTakerReadsBackingOutPassesOnThrowingEndsTheLoad) {
  // The bytes 'x', 'y' are no bitmap signature, so only the scripted sources can take this file.
  const std::string file = WriteTemp("scripted.bin", {'x', 'y'});
  struct Case {
    ScriptedSource::Answer first;
    bool loaded;
    int secondLoads;
  } cases[] = {
      {ScriptedSource::Draws, true, 0},
      {ScriptedSource::BacksOut, true, 1},
      {ScriptedSource::Throws, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.first));
    moxImage image(nullptr);
    ScriptedSource first('x', c.first, 1), second('x', ScriptedSource::Draws, 2),
        other('z', ScriptedSource::Draws, 3);
    // Sources are asked in index order. `other` stands first but wants 'z', so it must be passed
    // over without a read. `first` comes next, and `second` gets its turn only when `first` backs
    // out; a throw ends the load with no further source tried.
    image.InsertSource(0, &other);
    image.InsertSource(1, &first);
    image.InsertSource(2, &second);
    EXPECT_EQ(image.LoadFile(file), c.loaded);
    EXPECT_EQ(other.loads, 0);
    EXPECT_EQ(first.loads, 1);
    EXPECT_EQ(second.loads, c.secondLoads);
    if (c.loaded) {
      // The winner's depth and colour table are the control's now.
      const int depth = c.first == ScriptedSource::Draws ? 1 : 2;
      EXPECT_EQ(image.BitCount, depth);
      ASSERT_NE(image.GetColorTable(), nullptr);
      EXPECT_EQ(image.GetColorTable()->Count(), std::size_t(depth));
    }
  }
  // Taken by none, not even the bitmap reader.
  moxImage image(nullptr);
  EXPECT_FALSE(image.LoadFile(file));
}

TEST(moxImageLoad, LoadsBitmapFilesByContent) {
  BmpFields core;  // an OS/2 core header, under a name that is no bitmap's
  core.headerSize = 12;
  core.width = 3;
  // Colour entries after a 12-byte core header are three bytes each, without the fourth byte that
  // the longer headers' entries have.
  core.afterHeader = GreyEntries(256, 3);
  core.pixels = {1, 2, 3, 0};
  moxImage image(nullptr);
  EXPECT_TRUE(image.LoadFile(WriteTemp("core-header.txt", MakeBmp(core))));
  EXPECT_EQ(image.Picture().Width(), 3);
  EXPECT_EQ(image.Picture().ScanLine(0)[2], 0x030303u);
  EXPECT_FALSE(image.LoadFile(testing::TempDir() + "no-such-file.bmp"));
}

TEST(moxImageLoad, Os2InfoHeadersGiveTheirDepthAndColours) {
  // Unlike the 12-byte core header, these sizes come with four-byte colour entries. Reading those
  // as three bytes each would shift the colours, which the check of index 9 against 0x090909 would
  // show.
  for (std::uint32_t headerSize : {16u, 24u, 64u}) {
    SCOPED_TRACE(headerSize);
    BmpFields f;
    f.headerSize = headerSize;
    f.width = 2;
    f.afterHeader = GreyEntries(256);
    f.pixels = {7, 9, 0, 0};
    moxImage image(nullptr);
    ASSERT_TRUE(image.LoadFile(WriteTemp("os2.bmp", MakeBmp(f))));
    EXPECT_EQ(image.BitCount, 8);
    ASSERT_NE(image.GetColorTable(), nullptr);
    EXPECT_EQ(image.GetColorTable()->Count(), 256u);
    EXPECT_EQ(image.Picture().ScanLine(0)[1], 0x090909u);
  }
}

#ifndef _WIN32
namespace {
// Bytes this process has read through system calls so far.
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}
}  // namespace

// A 3 GB file costs no more than its first bytes when it is no picture,
// and no more than its pixels when it is a small one.
TEST(moxSuperImageLoad, LargeFileIsReadOnlyAsFarAsItsReaderNeeds) {
  const std::string name = testing::TempDir() + "sparse.bin";
  BmpFields small;
  small.width = 4;
  small.bitCount = 24;
  small.pixels.assign(12, 0x55);
  BmpFields smallRle;
  smallRle.width = 4;
  smallRle.compression = 1;
  smallRle.afterHeader = GreyEntries(256);
  // One run of four pixels of colour 7, then 0, 1, the mark that ends the bitmap. The reader has
  // to stop there by itself, since zeros fill the rest of the file.
  smallRle.pixels = {4, 7, 0, 1};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> head;
    bool loads;
  } cases[] = {
      {"no picture", std::vector<std::uint8_t>(64, 'x'), false},
      {"a bitmap with a broken header",
       {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 99, 0, 0, 0},
       false},
      {"a small bitmap, then nothing", MakeBmp(small), true},
      {"a GIF header, then nothing", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, false},
      {"a small run-length bitmap, then nothing", MakeBmp(smallRle), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block closes the stream before the file is resized, so the head is on disk by
      // then. Truncating drops the 3 GB left by the case before.
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.head.data()), std::streamsize(c.head.size()));
    }
    // The shift is done in 64 bits because 3 GB, 3221225472 bytes, does not fit a signed 32-bit
    // int.
    std::filesystem::resize_file(name, std::uint64_t(3) << 30);  // sparse: holes cost nothing
    moxSuperImage image(nullptr);
    image.Gif().UseDelay = false;
    const std::uint64_t before = BytesRead();
    EXPECT_EQ(image.LoadFile(name), c.loads);
    const std::uint64_t read = BytesRead() - before;
    // The GIF decoder reads through its own 64 KB buffer.
    EXPECT_LE(read, 256u * 1024) << read << " bytes read";
  }
  std::filesystem::remove(name);
}
#endif
