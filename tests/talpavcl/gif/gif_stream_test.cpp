// The block structure: header, extensions, composition, waits and events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "gif_builder.h"
#include "platform/exceptions.h"
#include "talpavcl/gif/moxgif.h"
#include "talpavcl/imageview/moxgifdelay.h"

namespace {

// The colour table that nearly every file here carries as its global one. With sixteen entries it
// takes 3 * 16 = 48 bytes after the 13 bytes of signature and screen descriptor, so the first
// block of such a file starts at offset 61. The cutting tests rely on that sum.
const std::vector<Rgb> kColors = TestColors(16);
// Entry 0 is the background of a file built without a background index. This must stay below
// kColors: both are initialised in the order in which they stand.
const std::uint32_t kBackground = PixelOf(kColors[0]);

// Pixels for GifBuilder::Image are colour indices, not colours, one byte each in row order. The
// product is taken in size_t.
Bytes Solid(int w, int h, int value) { return Bytes(std::size_t(w) * h, std::uint8_t(value)); }

// A minimum code size of 4 allows the indices 0 to 15, which is just the range of the sixteen
// colours in kColors.
ImageOptions Small() {
  ImageOptions o;
  o.minCodeSize = 4;
  return o;
}

// Puts the bytes into the test's temporary folder and returns the path. A file of the same name is
// overwritten. The stream is a temporary, so it is flushed and closed at the end of its statement,
// before a caller opens the path; binary mode keeps 0x0A bytes from being changed on Windows.
std::string WriteFile(const std::string& name, const Bytes& data) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
  return path;
}

// The first three bytes decide, upper and lower case being different: "GIF12x" loads although no
// such version exists, while "gif89a" is refused. The check of a file and the load must agree on
// it, the one by its answer, the other by an exception.
TEST(GifHeader, SignatureDecidesNotVersion) {
  struct Case {
    const char* signature;
    bool gif;
  };
  for (const Case& c : {Case{"GIF89a", true}, Case{"GIF87a", true}, Case{"GIF12x", true},
                        Case{"GIT89a", false}, Case{"gif89a", false}}) {
    GifBuilder gif(3, 2, kColors, 0, c.signature);
    gif.Image(0, 0, 3, 2, Solid(3, 2, 5), Small()).Trailer();
    moxGIF decoder(nullptr);
    EXPECT_EQ(decoder.IsGIFFile(WriteFile("signature.gif", gif.Data())), c.gif) << c.signature;
    TBitmap bitmap;
    if (c.gif) {
      LoadGif(gif.Data(), bitmap);
      EXPECT_EQ(Difference(Picture(3, 2, PixelOf(kColors[5])), PictureOf(bitmap)), "")
          << c.signature;
    } else {
      EXPECT_THROW(LoadGif(gif.Data(), bitmap), EInvalidGraphic) << c.signature;
    }
  }
}

// A file that cannot be opened is an error even for the question whether it is a GIF; false is
// kept for files that were read and are something else.
TEST(GifHeader, FilesThatCannotBeOpenedOrAreSwitchedOff) {
  moxGIF decoder(nullptr);
  TBitmap bitmap;
  const std::string missing = ::testing::TempDir() + "no-such-file.gif";
  EXPECT_THROW(decoder.IsGIFFile(missing), EFOpenError);
  EXPECT_THROW(decoder.LoadFromFile(missing, bitmap), EFOpenError);
  // Thirteen bytes, as many as a signature and screen descriptor take, so the text is refused for
  // what it says and not for being too short.
  const std::string text =
      WriteFile("text.gif", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'});
  EXPECT_FALSE(decoder.IsGIFFile(text));
  GifBuilder gif(100, 90, kColors);
  gif.Image(0, 0, 100, 90, Solid(100, 90, 2)).Trailer();
  const std::string good = WriteFile("good.gif", gif.Data());
  EXPECT_TRUE(decoder.IsGIFFile(good));
  // Switching the decoder off changes the answer about the file, but a load that is asked for
  // directly still works.
  decoder.Enabled = false;
  EXPECT_FALSE(decoder.IsGIFFile(good));
  decoder.UseDelay = false;
  decoder.LoadFromFile(good, bitmap);
  EXPECT_EQ(bitmap.Width(), 100);
  EXPECT_EQ(bitmap.Height(), 90);
}

TEST(GifHeader, GlobalColorTableBecomesPaletteAndBackground) {
  moxGIF decoder(nullptr);
  decoder.UseDelay = false;
  TBitmap bitmap;
  // Entries 3 to 10 of kColors, so the table's numbering differs from that of kColors: eight[6] is
  // kColors[9]. A decoder that mixed up the two tables would show the wrong colour.
  const std::vector<Rgb> eight(kColors.begin() + 3, kColors.begin() + 11);
  // The trailer follows the table at once. With no image in the file the whole screen shows the
  // background colour.
  LoadGif(GifBuilder(5, 4, eight, 6).Trailer().Data(), bitmap, decoder);
  ASSERT_NE(decoder.Palette(), nullptr);
  ASSERT_EQ(decoder.Palette()->Count(), 8u);
  for (int i = 0; i < 8; ++i) {
    const ColorEntry& e = decoder.Palette()->Entries[std::size_t(i)];
    EXPECT_EQ(PixelOf({e.Red, e.Green, e.Blue}), PixelOf(eight[std::size_t(i)])) << i;
    EXPECT_EQ(e.Flags, 0);
  }
  EXPECT_TRUE(decoder.HasGlobalColorTable());
  EXPECT_EQ(decoder.BackgroundColor, RGBColor(eight[6].r, eight[6].g, eight[6].b));
  EXPECT_EQ(Difference(Picture(5, 4, PixelOf(eight[6])), PictureOf(bitmap)), "");

  LoadGif(GifBuilder(5, 4, eight, 9).Trailer().Data(), bitmap, decoder);  // index beyond the table
  EXPECT_EQ(decoder.BackgroundColor, clBlack);

  // Without a Global Color Table the images draw with the display's palette
  // (none here), and the background is black, not the last file's.
  LoadGif(GifBuilder(5, 4, eight, 6).Trailer().Data(), bitmap, decoder);
  ImageOptions options = Small();
  // The load before this one left eight[6] as background and eight entries in the palette, so
  // anything carried over from it would show in the checks below. Index 6 is still in the header
  // here, but has no table to point into.
  LoadGif(GifBuilder(5, 4, {}, 6).Image(0, 0, 5, 4, Solid(5, 4, 2), options).Trailer().Data(),
          bitmap, decoder);
  EXPECT_FALSE(decoder.HasGlobalColorTable());
  EXPECT_EQ(decoder.BackgroundColor, clBlack);
  ASSERT_NE(decoder.Palette(), nullptr);
#ifndef _WIN32
  // With an empty palette index 2 has no colour, and the pixels come out as 0.
  EXPECT_EQ(decoder.Palette()->Count(), 0u);
  EXPECT_EQ(Difference(Picture(5, 4, 0), PictureOf(bitmap)), "");
#else
  // On Windows the palette depends on the display, so both outcomes are accepted and the pixels
  // are not compared.
  EXPECT_TRUE(decoder.Palette()->Count() == 0 || decoder.Palette()->Count() == 255);
#endif
  decoder.SetPalette(nullptr);
  EXPECT_EQ(decoder.Palette(), nullptr);
}

TEST(GifHeader, HeaderCutShortIsNoGif) {
  const Bytes data = GifBuilder(5, 4, kColors).Trailer().Data();
  // The cuts fall right after "GIF", one byte before the end of the screen descriptor (12 of 13)
  // and one byte before the end of the colour table (60 of 61). A table that lacks a single byte
  // makes the whole header count as missing.
  for (std::size_t cut : {std::size_t(3), std::size_t(12), std::size_t(13 + 3 * 16 - 1)}) {
    moxGIF decoder(nullptr);
    TMemoryStream stream(data.data(), cut);
    EXPECT_FALSE(decoder.ReadHeader(stream)) << cut;
    TBitmap bitmap;
    EXPECT_THROW(LoadGif(Bytes(data.begin(), data.begin() + long(cut)), bitmap), EInvalidGraphic)
        << cut;
  }
}

TEST(GifScreen, SizeAndFill) {
  const Bytes data = GifBuilder(6, 3, kColors, 2).Trailer().Data();
  TBitmap bitmap;
  // Too narrow and too high for the 6 x 3 screen, so the load has to change both sides, one up and
  // one down.
  bitmap.SetSize(2, 9);
  moxGIF decoder(nullptr);
  LoadGif(data, bitmap, decoder);  // resized to the logical screen
  EXPECT_EQ(Difference(Picture(6, 3, PixelOf(kColors[2])), PictureOf(bitmap)), "");

  // Stays on for the rest of the test, also for the empty bitmap at the end.
  decoder.KeepSize = true;
  bitmap.SetSize(8, 5);
  LoadGif(data, bitmap, decoder);  // kept; only the screen's part is filled
  // The part outside the screen keeps the 0 it had after SetSize. Picture::Fill takes its right
  // and bottom edges as exclusive: columns 0 to 5 and rows 0 to 2 are filled.
  Picture expected(8, 5, 0);
  expected.Fill(0, 0, 6, 3, PixelOf(kColors[2]));
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");

  TBitmap empty;
  // A fill colour that is set wins over the file's own background, index 2. As a pixel it reads
  // 0x010203, with red in the highest of the three bytes.
  decoder.FillColor = RGBColor(1, 2, 3);
  LoadGif(data, empty, decoder);  // an empty bitmap is sized all the same
  EXPECT_EQ(Difference(Picture(6, 3, 0x010203), PictureOf(empty)), "");
}

TEST(GifScreen, ScreenTooLargeForABitmapFailsCleanly) {
  TBitmap bitmap;
  // 65535 * 65535 is 4,294,836,225 pixels, beyond what a signed 32-bit count can hold. Which
  // exception arises is left open; what counts is that the bitmap is still empty afterwards.
  EXPECT_THROW(LoadGif(GifBuilder(65535, 65535, kColors).Trailer().Data(), bitmap), std::exception);
  EXPECT_TRUE(bitmap.Empty());
}

// An image drawn before the bad block stays in the bitmap although the load throws, so the picture
// is compared in the failing cases too. One zero byte between blocks is passed over, a second one
// is not, and nothing after the trailer 0x3B is looked at.
TEST(GifBlocks, UnknownBlocksAreInvalidAfterWhatWasDrawn) {
  struct Case {
    const char* name;
    Bytes tail;
    bool valid;
  };
  const Case cases[] = {{"ExtensionLabelF0", {0x21, 0xF0, 0}, false},
                        {"IntroducerX", {'X'}, false},
                        {"StrayTerminatorBeforeTrailer", {0x00, 0x3B}, true},
                        {"TwoStrayTerminators", {0x00, 0x00, 0x3B}, false},
                        {"GarbageAfterTrailer", {0x3B, 'X', 0x21, 0xF0}, true}};
  for (const Case& c : cases) {
    GifBuilder gif(4, 4, kColors);
    gif.Image(1, 1, 2, 2, Solid(2, 2, 7), Small()).Raw(c.tail);
    TBitmap bitmap;
    if (c.valid) {
      EXPECT_NO_THROW(LoadGif(gif.Data(), bitmap)) << c.name;
    } else {
      EXPECT_THROW(LoadGif(gif.Data(), bitmap), EInvalidGraphic) << c.name;
    }
    Picture expected(4, 4, kBackground);
    expected.Fill(1, 1, 3, 3, PixelOf(kColors[7]));
    EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "") << c.name;
  }
}

// Every way of cutting a file short: inside a block is an invalid image;
// between two blocks the load ends with what was drawn.
TEST(GifBlocks, FileEndingEarly) {
  GifBuilder gif(6, 6, kColors);
  // Holds the offsets at which a block has just ended; the first is the end of the header and
  // colour table. The set is sorted, so its members can be picked by position further down.
  std::set<std::size_t> boundaries{gif.Data().size()};
  auto mark = [&] { boundaries.insert(gif.Data().size()); };
  // Index 3 is transparent here, but the image that follows uses index 4 and is therefore drawn in
  // full.
  gif.GraphicControl(0, 0, 3);
  mark();
  gif.Image(0, 0, 6, 3, Solid(6, 3, 4), Small());
  mark();
  gif.Comment({"a comment"});
  mark();
  // The second image brings a colour table of its own, so that some cuts also fall inside a local
  // table.
  ImageOptions local = Small();
  local.localTable = kColors;
  gif.Image(0, 3, 6, 3, Solid(6, 3, 9), local);
  mark();
  gif.PlainText(0, 0, 16, 16, 4, 4, 1, 2, {"xy"});
  mark();
  gif.Application("NETSCAPE2.0", {{1, 0, 0}});
  mark();
  const Bytes& data = gif.Data();
  // Starts at 61, where the header is complete. Shorter files fail for another reason, which
  // HeaderCutShortIsNoGif covers. The data has no trailer, so even the longest cut ends without
  // one.
  for (std::size_t cut = 13 + 3 * 16; cut < data.size(); ++cut) {
    TBitmap bitmap;
    const Bytes part(data.begin(), data.begin() + long(cut));
    if (boundaries.count(cut)) {
      EXPECT_NO_THROW(LoadGif(part, bitmap)) << cut;
    } else {
      EXPECT_THROW(LoadGif(part, bitmap), EInvalidGraphic) << cut;
    }
    // Position 0 is the end of the header, 1 that of the graphic control and 2 that of the first
    // image. There the upper half must show colour 4 and the lower half still the background.
    if (cut == *std::next(boundaries.begin(), 2)) {  // after the first image
      Picture expected(6, 6, kBackground);
      expected.Fill(0, 0, 6, 3, PixelOf(kColors[4]));
      EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
    }
  }
}

TEST(GifBlocks, ImageOfWidthZeroIsSkipped) {
  GifBuilder gif(4, 4, kColors);
  // The empty image comes with sixteen pixels of data. They have to be read past all the same, or
  // the next image would not be found where it starts.
  gif.Image(0, 0, 0, 4, Solid(16, 1, 3), Small())
      .Image(0, 0, 4, 4, Solid(4, 4, 5), Small())
      .Trailer();
  moxGIF decoder(nullptr);
  int frames = 0;
  decoder.OnFrame = [&](moxGIF*, const TRect&) { ++frames; };
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap, decoder);
  // The image without width draws nothing but is reported to OnFrame like the other.
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(Difference(Picture(4, 4, PixelOf(kColors[5])), PictureOf(bitmap)), "");
}

// A picture of the bitmap taken each time an image has been drawn.
struct FrameLog {
  // shown[i] and rects[i] belong to the same OnFrame call.
  std::vector<Picture> shown;
  std::vector<TRect> rects;
  // Replaces the decoder's OnFrame handler. The handler keeps this log and the bitmap by
  // reference, so both must outlive the loads done with that decoder. The picture is copied at
  // each call because later blocks change the bitmap.
  void Attach(moxGIF& gif, TBitmap& bitmap) {
    gif.OnFrame = [this, &bitmap](moxGIF*, const TRect& r) {
      shown.push_back(PictureOf(bitmap));
      rects.push_back(r);
    };
  }
};

// A block is disposed of when the next one begins; the last one stays as
// shown, whatever its disposal.
TEST(GifDisposal, EachMethodBeforeTheNextBlockNoneAfterTheLast) {
  const Bytes under = Solid(40, 40, 1);
  Picture drawn(40, 40, PixelOf(kColors[1]));
  drawn.Fill(10, 10, 30, 30, PixelOf(kColors[2]));
  // The three possible results have different colours: index 2 means the block was left, the
  // background that it was cleared, and index 1 that what lay under it was put back. Methods 0, 1
  // and 4 all leave it.
  struct Case {
    int disposal;
    std::uint32_t after;  // what (10, 10, 30, 30) shows once the next block is drawn
  };
  for (const Case& c :
       {Case{0, PixelOf(kColors[2])}, Case{1, PixelOf(kColors[2])}, Case{2, kBackground},
        Case{3, PixelOf(kColors[1])}, Case{4, PixelOf(kColors[2])}}) {
    for (const bool last : {false, true}) {
      SCOPED_TRACE(testing::Message() << "disposal " << c.disposal << (last ? ", last" : ""));
      GifBuilder gif(40, 40, kColors);
      gif.Image(0, 0, 40, 40, under, Small())
          .GraphicControl(c.disposal, 0)
          .Image(10, 10, 20, 20, Solid(20, 20, 2), Small());
      // Paints one pixel of colour 1 where colour 1 is already. It changes nothing by itself; its
      // beginning is what has the middle block disposed of.
      if (!last) gif.Image(0, 0, 1, 1, Solid(1, 1, 1), Small());  // away from the block
      gif.Trailer();
      moxGIF decoder(nullptr);
      TBitmap bitmap;
      FrameLog log;
      log.Attach(decoder, bitmap);
      LoadGif(gif.Data(), bitmap, decoder);
      // Stops here if images are missing, since shown[1] and rects[1] are read next.
      ASSERT_EQ(log.shown.size(), last ? 2u : 3u);
      EXPECT_EQ(Difference(drawn, log.shown[1]), "");  // before its disposal
      // The rectangle is given relative to the block's own corner: 0 to 20, although the block
      // lies at (10, 10) on the screen.
      EXPECT_EQ(log.rects[1].Left, 0);
      EXPECT_EQ(log.rects[1].Right, 20);
      EXPECT_EQ(log.rects[1].Bottom, 20);
      Picture after = drawn;
      if (!last) after.Fill(10, 10, 30, 30, c.after);
      EXPECT_EQ(Difference(after, PictureOf(bitmap)), "");
    }
  }
}

TEST(GifDisposal, RestoreOfABlockLargerThanTheScreen) {
  GifBuilder gif(8, 8, kColors);
  // Eight different values, so a row put back one column off would be noticed.
  const Bytes first = Bytes{1, 2, 3, 4, 5, 6, 7, 8};
  ImageOptions options = Small();
  options.lzw.codesAfterFull = 0;
  gif.Image(0, 0, 8, 1, first, options)
      .GraphicControl(3, 0)
      .Image(2, 0, 60000, 50000, Solid(60, 1, 9), options)
      .Image(0, 0, 1, 1, Solid(1, 1, 1), options);  // so that the restore is done
  // The middle image claims 60000 x 50000, three thousand million pixels, and supplies 60 of them.
  // What is kept for method 3 therefore has to be limited to the 8 x 8 screen.
  gif.Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  // The first row is back as the first image drew it. The closing one-pixel image paints index 1
  // at (0, 0), which is what first[0] holds anyway.
  Picture expected(8, 8, kBackground);
  for (int x = 0; x < 8; ++x) expected.at(x, 0) = PixelOf(kColors[first[std::size_t(x)]]);
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
}

TEST(GifGraphicControl, AppliesToTheNextBlockOnly) {
  GifBuilder gif(4, 2, kColors);
  // Method 2 with index 1 transparent. Both settings must be used up by this image.
  gif.GraphicControl(2, 0, 1).Image(0, 0, 4, 1, Bytes{1, 3, 1, 3}, Small());
  // The same indices without a graphic control. If the transparency were carried over, columns 0
  // and 2 of this row would show the background instead of colour 1.
  gif.Image(0, 1, 4, 1, Bytes{1, 3, 1, 3}, Small()).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  Picture expected(4, 2, kBackground);  // first row: drawn with transparency, then disposed of
  for (int x = 0; x < 4; ++x) expected.at(x, 1) = PixelOf(kColors[x % 2 ? 3 : 1]);
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
}

struct TextCase {
  // perLine is gridWidth divided by cellWidth: 64 / 8 = 8 and 30 / 6 = 5. It is written out so
  // that the test does not repeat the decoder's arithmetic.
  int cellWidth, cellHeight, gridWidth, perLine;
};

// Text drawn onto a 80 x 40 screen from (4, 2), foreground index 5 and
// background index 6, ten characters in two sub-blocks.
TEST(GifPlainText, CharactersStepThroughTheGridAndRunBelowIt) {
  // Ten characters take two lines in both cases, with 8 + 2 and 5 + 5 characters. The grid is 8
  // high, which has no room for the second line, and the sub-block break after "G" must not
  // restart the position.
  for (const TextCase& c : {TextCase{8, 8, 64, 8}, TextCase{6, 10, 30, 5}}) {
    GifBuilder gif(80, 40, kColors);
    gif.PlainText(4, 2, c.gridWidth, 8, c.cellWidth, c.cellHeight, 5, 6, {"ABCDEFG", "HIJ"})
        .Trailer();
    moxGIF decoder(nullptr);
    TBitmap bitmap;
    FrameLog log;
    log.Attach(decoder, bitmap);
    LoadGif(gif.Data(), bitmap, decoder);
    ASSERT_EQ(log.rects.size(), 1u);
    EXPECT_EQ(log.rects[0].Right, c.gridWidth);
    // The event reports the size of the grid, not the area painted, which reaches further down.
    EXPECT_EQ(log.rects[0].Bottom, 8);
    const Picture p = PictureOf(bitmap);
    const std::uint32_t box = PixelOf(kColors[6]), glyph = PixelOf(kColors[5]);
    const int lines = (10 + c.perLine - 1) / c.perLine;
    // Each character starts where its cell does, the last of a line too.
    for (int i = 0; i < 10; ++i) {
      // A glyph may cover the corner of its cell, so either text colour will do; the background
      // would mean that the character is missing or displaced.
      const std::uint32_t corner =
          p.at(4 + (i % c.perLine) * c.cellWidth, 2 + (i / c.perLine) * c.cellHeight);
      EXPECT_TRUE(corner == box || corner == glyph) << i;
    }
    // Nothing right of the last character, nor below the last line.
    const int lastX = 4 + (9 % c.perLine) * c.cellWidth + c.cellWidth,
              lastY = 2 + (lines - 1) * c.cellHeight;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x)
        if (y >= lastY + c.cellHeight || (y >= lastY && x >= lastX) || y < 2 || x < 4) {
          ASSERT_EQ(p.at(x, y), kBackground) << x << "," << y;
        }
#ifndef _WIN32
    // Without a font engine: a box half as wide as the font is high, the
    // font as high as the smaller side of the cell.
    Picture expected(80, 40, kBackground);
    // Cells of 8 x 8 give boxes 4 wide and 8 high, cells of 6 x 10 give boxes 3 wide and 6 high.
    const int h = std::min(c.cellWidth, c.cellHeight), w = (h + 1) / 2;
    for (int i = 0; i < 10; ++i) {
      const int x = 4 + (i % c.perLine) * c.cellWidth, y = 2 + (i / c.perLine) * c.cellHeight;
      expected.Fill(x, y, x + w, y + h, box);
    }
    EXPECT_EQ(Difference(expected, p), "");
#else
    // GDI draws the glyphs in the foreground colour.
    EXPECT_NE(std::count(p.pixels.begin(), p.pixels.end(), glyph), 0);
#endif
  }
}

TEST(GifPlainText, TransparentBackgroundAndSwitchedOff) {
  for (bool draw : {true, false}) {
    GifBuilder gif(40, 20, kColors);
    // The transparent index 6 is also the text's background index, so no box may be painted in
    // either round.
    gif.GraphicControl(0, 0, 6).PlainText(0, 0, 40, 20, 8, 8, 5, 6, {"ABC"}).Trailer();
    moxGIF decoder(nullptr);
    decoder.DrawPlainText = draw;
    int frames = 0;
    decoder.OnFrame = [&](moxGIF*, const TRect&) { ++frames; };
    TBitmap bitmap;
    LoadGif(gif.Data(), bitmap, decoder);
    // With text drawing switched off the block still counts as a frame; it just leaves the screen
    // as it was.
    EXPECT_EQ(frames, 1);
    const Picture p = PictureOf(bitmap);
    EXPECT_EQ(std::count(p.pixels.begin(), p.pixels.end(), PixelOf(kColors[6])), 0) << draw;
    if (!draw) {
      EXPECT_EQ(Difference(Picture(40, 20, kBackground), p), "");
    }
  }
}

TEST(GifEvents, CommentsApplicationsAndChanges) {
  GifBuilder gif(4, 4, kColors);
  // Both blocks are split into two sub-blocks, which the handlers must receive joined, without the
  // length bytes between them.
  gif.Comment({"first part, ", "second"}).Application("NETSCAPE2.0", {{1, 5, 0}, {7}});
  gif.Image(0, 0, 2, 2, Solid(2, 2, 1), Small()).PlainText(0, 0, 4, 4, 2, 2, 1, 2, {"a"});
  gif.Image(0, 0, 4, 4, Solid(4, 4, 3), Small()).Trailer();
  moxGIF decoder(nullptr);
  std::vector<std::string> comments;
  Bytes application;
  int changes = 0;
  decoder.OnComment = [&](moxGIF* g, const char* text) {
    EXPECT_EQ(g, &decoder);
    comments.push_back(text);
  };
  // The bytes are copied, so they can be compared after the load. The check of buffer[size] pins
  // down a NUL that follows the data and is not counted in size.
  decoder.OnApplication = [&](moxGIF*, const std::uint8_t* buffer, std::uint32_t size) {
    application.assign(buffer, buffer + size);
    EXPECT_EQ(buffer[size], 0);
  };
  TBitmap bitmap;
  bitmap.OnChange = [&] { ++changes; };
  LoadGif(gif.Data(), bitmap, decoder);
  EXPECT_EQ(comments, std::vector<std::string>{"first part, second"});
  const std::string id = "NETSCAPE2.0";
  Bytes expected(id.begin(), id.end());
  // The eleven letters of the identifier come first, then 1, 5, 0 from the first sub-block and 7
  // from the second: fifteen bytes in all.
  expected.insert(expected.end(), {1, 5, 0, 7});
  EXPECT_EQ(application, expected);
  // Image, text and image are the three blocks that draw. The comment and the application block
  // leave the bitmap alone.
  EXPECT_EQ(changes, 3);
}

// Uses the steady clock, so setting the system time during a test does not change the result.
double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frame i fills the screen with colour i + 1, so the colour on show tells which frame was drawn
// last, and no frame looks like the background. At most fifteen frames fit the table. The delay is
// in hundredths of a second, and -1 stands for no transparent index.
Bytes Animation(int frames, int delay, bool userInput = false) {
  GifBuilder gif(4, 4, kColors);
  for (int i = 0; i < frames; ++i)
    gif.GraphicControl(0, delay, -1, userInput).Image(0, 0, 4, 4, Solid(4, 4, i + 1), Small());
  return gif.Trailer().Data();
}

TEST(GifWaits, DelaysAreWaitedOutUnlessSwitchedOff) {
  moxGIF decoder(nullptr);
  decoder.OnDelay = WaitOutGifDelay;
  int frames = 0;
  decoder.OnFrame = [&](moxGIF*, const TRect&) { ++frames; };
  TBitmap bitmap;
  const double waited = Seconds([&] { LoadGif(Animation(3, 5), bitmap, decoder); });
  EXPECT_EQ(frames, 3);
  // Three waits of 0.05 s make 0.15 s, with a little taken off for the clock. Two waits would give
  // 0.10 s, so the one after the last frame is required as well.
  EXPECT_GE(waited, 0.14);
  EXPECT_LT(waited, 1.0);
  EXPECT_EQ(Difference(Picture(4, 4, PixelOf(kColors[3])), PictureOf(bitmap)), "");

  decoder.UseDelay = false;
  // Waited out, these delays would take three seconds.
  EXPECT_LT(Seconds([&] { LoadGif(Animation(3, 100), bitmap, decoder); }), 1.0);
}

// The window's Cancel during a run: the frame on show stays drawn.
TEST(GifWaits, AStopRequestEndsTheWaitAndTheLoad) {
  moxGIF decoder(nullptr);
  decoder.OnDelay = WaitOutGifDelay;
  std::atomic<bool> stop{false};
  ReadContext context;
  // The context holds a pointer to the flag, so the flag must live until the load has ended.
  context.Stop = &stop;
  int frames = 0;
  decoder.OnFrame = [&](moxGIF*, const TRect&) {
    ++frames;
    // Raised while the first frame is being reported, thus before its delay of one second is over.
    stop = true;
  };
  TBitmap bitmap;
  const Bytes data = Animation(3, 100);
  EXPECT_LT(Seconds([&] {
              TMemoryStream stream(data.data(), data.size());
              try {
                decoder.LoadFromStream(stream, bitmap, context);
                // Reached when the load returns normally, which would mean that the request was
                // overlooked.
                ADD_FAILURE() << "not stopped";
              } catch (const EFailure& e) {
                EXPECT_EQ(e.Reason().Kind, FailureKind::Stopped);
              }
            }),
            0.9);
  // One frame, and less than 0.9 s above: the load ended inside the first wait, before the second
  // image was drawn.
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(Difference(Picture(4, 4, PixelOf(kColors[1])), PictureOf(bitmap)), "");
}

TEST(GifWaits, UserInputEndsTheWait) {
  moxGIF decoder(nullptr);
  decoder.OnDelay = WaitOutGifDelay;
  int polls = 0;
  // Answers yes on each third call. Two frames waiting for input therefore take 3 + 3 = 6 polls.
  decoder.OnUserInput = [&](moxGIF*) { return ++polls % 3 == 0; };
  TBitmap bitmap;
  LoadGif(Animation(2, 0, true), bitmap, decoder);  // no delay: waits for the input alone
  EXPECT_EQ(polls, 6);
  // The next poll is the third and answers yes, so one call ends a wait that would otherwise last
  // a second.
  polls = 2;
  EXPECT_LT(Seconds([&] { LoadGif(Animation(1, 100, true), bitmap, decoder); }), 0.9);
  EXPECT_EQ(polls, 3);
  decoder.OnUserInput = nullptr;  // nothing to wait for
  EXPECT_LT(Seconds([&] { LoadGif(Animation(3, 0, true), bitmap, decoder); }), 0.9);
}

// The decoding state is the decoder's own: a load started from a handler
// while another waits is refused, and a header read then changes nothing.
TEST(GifWaits, LoadStartedWhileWaitingIsRefused) {
  // All sixteen entries are the same grey, so a palette taken from this file by mistake is easy to
  // recognise.
  std::vector<Rgb> other(16, Rgb{9, 9, 9});
  const std::string otherFile = WriteFile("other.gif", GifBuilder(7, 7, other).Trailer().Data());
  moxGIF decoder(nullptr);
  decoder.OnDelay = WaitOutGifDelay;
  TBitmap bitmap, second;
  bool refused = false, recognised = false;
  // Runs in the middle of the outer load, once for each of its two frames, and turns to the same
  // decoder both ways: reading just a header works, loading a file does not.
  decoder.OnFrame = [&](moxGIF* g, const TRect&) {
    recognised = g->IsGIFFile(otherFile);
    try {
      g->LoadFromFile(otherFile, second);
    } catch (const EInvalidGraphic&) {
      refused = true;
    }
  };
  LoadGif(Animation(2, 1), bitmap, decoder);
  EXPECT_TRUE(recognised);
  EXPECT_TRUE(refused);
  EXPECT_EQ(Difference(Picture(4, 4, PixelOf(kColors[2])), PictureOf(bitmap)), "");
  // Red would be 9 here if the header read in the handler had replaced the palette of the load in
  // progress.
  EXPECT_EQ(decoder.Palette()->Entries[2].Red, kColors[2].r);
}

}  // namespace
