// kivotra.spi called through its exports as a host calls them, on pictures
// of every depth made by ImageMagick, whose own reading is the reference.
#include "platform/bitmap.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/exceptions.h"
#include "platform/filename.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/scoped.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"
#include "talpavcl/susie/moxsusie.h"
#include "talpavcl/susie/spiapi.h"

namespace {

// The macro is joined to "/" by the compiler, so it must expand to a string literal. Several tests
// also write files of their own into this folder, so it has to be writable.
std::string Fixture(const std::string& name) { return KIVOTRA_WIC_FIXTURES "/" + name; }

// A file that can't be opened gives an empty vector and no error; callers notice it by the size.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;  // red, green, blue; rows top-down
};

// Binary PPM with a maximum of 255.
Rgb ReadPpm(const std::string& path) {
  const std::vector<std::uint8_t> data = ReadAll(path);
  Rgb out;
  int maxValue = 0, used = 0;
  if (std::sscanf(reinterpret_cast<const char*>(data.data()), "P6 %d %d %d%n", &out.width,
                  &out.height, &maxValue, &used) != 3 ||
      maxValue != 255)
    return {};
  // The %n gives the length of the header's text, and one whitespace byte separates it from the
  // samples. For "P6 4 2 255" and a newline, used is 10, the samples begin at 11 and take 4 * 2 *
  // 3 = 24 bytes.
  const std::size_t begin = std::size_t(used) + 1, size = std::size_t(out.width) * out.height * 3;
  // A truncated file yields an empty picture, whose width of 0 the tests can check for, and not a
  // partly filled one.
  if (data.size() < begin + size) return {};
  out.bytes.assign(data.begin() + std::ptrdiff_t(begin),
                   data.begin() + std::ptrdiff_t(begin + size));
  return out;
}

// The colour entries of a PNG file's PLTE chunk, red, green, blue each.
std::vector<std::uint8_t> PngPalette(const std::string& path) {
  const std::vector<std::uint8_t> png = ReadAll(path);
  // The walk starts behind the 8-byte signature. A chunk is its length, type, data and CRC, hence
  // the step of 12 + length. A palette of 16 colours has a length of 48.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::size_t length =
        std::size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "PLTE", 4) == 0 && at + 8 + length <= png.size())
      return {png.begin() + std::ptrdiff_t(at + 8), png.begin() + std::ptrdiff_t(at + 8 + length)};
    at += 12 + length;
  }
  return {};
}

struct Plugin {
  // Must stay the first member: members are initialised in the order they are declared, and the
  // Entry calls below already use the loaded module.
  ScopedLibrary module{LoadLibraryA(KIVOTRA_SPI_FILE)};
  GetPluginInfoProc getPluginInfo = Entry<GetPluginInfoProc>("GetPluginInfo");
  IsSupportedProc isSupported = Entry<IsSupportedProc>("IsSupported");
  GetPictureInfoProc getPictureInfo = Entry<GetPictureInfoProc>("GetPictureInfo");
  GetPictureProc getPicture = Entry<GetPictureProc>("GetPicture");
  GetPreviewProc getPreview = Entry<GetPreviewProc>("GetPreview");
  GetPictureIntoProc getPictureInto = Entry<GetPictureIntoProc>("GetPictureInto");

  template <typename Proc>
  Proc Entry(const char* name) {
    // A module that did not load and an export that is not there both end as a null pointer, which
    // Complete() reports before a test calls through it.
    return module ? reinterpret_cast<Proc>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module.get(), name)))
                  : nullptr;
  }
  bool Complete() const {
    return getPluginInfo && isSupported && getPictureInfo && getPicture && getPreview &&
           getPictureInto;
  }
  std::string Info(int index, int length = 80) {
    // The buffer is filled with 'x' and is longer than the plug-in is told, so a terminator that
    // is missing or in the wrong place makes strlen differ from the returned count.
    std::vector<char> buffer(std::size_t(length) + 8, 'x');
    const int n = getPluginInfo(index, buffer.data(), length);
    // An index without an entry gives an empty string; the loops over the formats use that as
    // their end.
    if (n == 0) return {};
    EXPECT_EQ(std::strlen(buffer.data()), std::size_t(n));
    return buffer.data();
  }
  // Opened by the ANSI name the plug-in is handed, as a host does.
  bool Supports(const std::string& path) {
    // The file stays open during the call because its handle is the second argument. A file that
    // can't be opened counts as not supported, which is the answer expected for missing.png.
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr));
    return file && isSupported(path.c_str(), std::uint32_t(std::uintptr_t(file.get()))) != 0;
  }
};

Plugin& ThePlugin() {
  // Loaded at the first call and shared by the tests in this process, so whatever the plug-in
  // keeps between calls carries over from one test to the next. The initialisation of a local
  // static is also sound when several threads arrive together.
  static Plugin plugin;
  return plugin;
}

// A decoded picture as the plug-in handed it over.
struct Dib {
  // Starts as a failure, so a Dib returned before it is filled can't pass for a decoded picture.
  int result = -1;
  BITMAPINFOHEADER header = {};
  std::vector<RGBQUAD> palette;
  std::vector<std::uint8_t> pixels;

  // The colours of the pixels, rows top-down.
  Rgb Colours() const {
    Rgb out;
    out.width = header.biWidth;
    out.height = header.biHeight;
    const int bits = header.biBitCount;
    // Rows are padded to four bytes. At 24 bits a width of 5 needs 15 bytes, and (120 + 31) / 32 *
    // 4 gives 16.
    const std::size_t stride = (std::size_t(out.width) * bits + 31) / 32 * 4;
    for (int y = 0; y < out.height; ++y) {
      // The block stores the bottom row first, so y = 0 reads its last row. This expects a
      // positive biHeight; with a negative one the loop would not run and the comparison of sizes
      // would fail.
      const std::uint8_t* row = pixels.data() + stride * std::size_t(out.height - 1 - y);
      for (int x = 0; x < out.width; ++x) {
        std::uint8_t r, g, b;
        if (bits <= 8) {
          // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 reads byte 12
          // / 8 = 1 with a shift of 8 - 4 - 4 = 0, its low half; at 1 bit, x = 10 reads byte 1
          // with a shift of 5.
          const int index = (row[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
          // An index beyond the palette voids the whole picture, so it shows up as a difference in
          // size and not as some chosen colour.
          if (std::size_t(index) >= palette.size()) return {};
          r = palette[std::size_t(index)].rgbRed;
          g = palette[std::size_t(index)].rgbGreen;
          b = palette[std::size_t(index)].rgbBlue;
        } else {
          // Samples lie blue, green, red. At 32 bits the fourth byte is stepped over, so alpha
          // takes no part in the comparisons with the references.
          const std::uint8_t* p = row + std::size_t(x) * std::size_t(bits / 8);
          b = p[0], g = p[1], r = p[2];
        }
        out.bytes.insert(out.bytes.end(), {r, g, b});
      }
    }
    return out;
  }
};

Dib Take(int result, HLOCAL header, HLOCAL pixels) {
  Dib dib;
  dib.result = result;
  // Both handles are wrapped before the first return so that no way out leaves them behind. The
  // caller hands them over and must not use them afterwards.
  ScopedLocal headerBlock(header), pixelBlock(pixels);
  if (result != 0) {
    // This holds only if the caller set its handles to null before the call, as Decode does.
    EXPECT_FALSE(header) << "no block on failure";
    EXPECT_FALSE(pixels) << "no block on failure";
    return dib;
  }
  // Declared after the owners of the blocks and therefore destroyed before them: the locks end
  // while the blocks still exist.
  ScopedLocalLock h(header), p(pixels);
  if (!h.get() || !p.get()) {
    ADD_FAILURE() << "handles that do not lock";
    dib.result = -2;
    return dib;
  }
  std::memcpy(&dib.header, h.get(), sizeof dib.header);
  // The header block must be exactly the header and its colours: 40 + 4 * 16 = 104 bytes for 16 of
  // them. The plug-in thus has to state the count in biClrUsed; a 0 meaning a full palette would
  // leave dib.palette empty.
  EXPECT_EQ(LocalSize(header), sizeof dib.header + 4 * dib.header.biClrUsed);
  const auto* colours =
      reinterpret_cast<const RGBQUAD*>(static_cast<BITMAPINFOHEADER*>(h.get()) + 1);
  dib.palette.assign(colours, colours + dib.header.biClrUsed);
  // The pixel block may be larger than the picture, but biSizeImage must give the real size, since
  // that many bytes are copied. The 0 that uncompressed bitmaps may carry there would yield no
  // pixels.
  EXPECT_GE(LocalSize(pixels), dib.header.biSizeImage);
  const auto* bytes = static_cast<const std::uint8_t*>(p.get());
  dib.pixels.assign(bytes, bytes + dib.header.biSizeImage);
  return dib;
}

Dib Decode(const std::string& path, SpiProgressCallback progress = nullptr, std::int32_t data = 0) {
  // Set to null because Take checks, on failure, that the plug-in left no block in them.
  HLOCAL header = nullptr, pixels = nullptr;
  const int result =
      ThePlugin().getPicture(path.c_str(), 0, kSpiInputFile, &header, &pixels, progress, data);
  return Take(result, header, pixels);
}

// The memory GetPictureInto is given, and what it asked for.
struct GivenMemory {
  std::vector<std::uint8_t> block;
  int asked = 0;
  std::uint32_t headerBytes = 0, pixelBytes = 0;
  bool refuse = false;
};

void* WINAPI GiveMemory(std::uint32_t headerBytes, std::uint32_t pixelBytes, void* data) {
  auto& given = *static_cast<GivenMemory*>(data);
  // The request is recorded before the refusal, so a test can see that the plug-in asked once and
  // what it asked for even when it gets nothing.
  ++given.asked;
  given.headerBytes = headerBytes;
  given.pixelBytes = pixelBytes;
  if (given.refuse) return nullptr;
  // One block holds the header part and, straight behind it, the pixels. The 0xAB filling makes
  // bytes that the plug-in leaves unwritten, row padding included, stand out against the blocks
  // GetPicture returns.
  given.block.assign(std::size_t(headerBytes) + pixelBytes, 0xAB);
  return given.block.data();
}

// The picture as GetPictureInto writes it into memory of ours.
Dib DecodeInto(const std::string& path, GivenMemory& given) {
  Dib dib;
  dib.result =
      ThePlugin().getPictureInto(path.c_str(), 0, kSpiInputFile, GiveMemory, &given, nullptr, 0);
  // On failure the block may be empty, so nothing of it is read. A second request would replace
  // the block under the plug-in's first pointer, hence the check for exactly one.
  if (dib.result != 0) return dib;
  EXPECT_EQ(given.asked, 1);
  std::memcpy(&dib.header, given.block.data(), sizeof dib.header);
  EXPECT_EQ(given.headerBytes, sizeof dib.header + 4 * dib.header.biClrUsed);
  EXPECT_EQ(given.pixelBytes, dib.header.biSizeImage);
  const auto* colours = reinterpret_cast<const RGBQUAD*>(given.block.data() + sizeof dib.header);
  dib.palette.assign(colours, colours + dib.header.biClrUsed);
  dib.pixels.assign(given.block.begin() + std::ptrdiff_t(given.headerBytes), given.block.end());
  return dib;
}

// Largest difference of one sample; -1 when the sizes differ.
int LargestDifference(const Rgb& a, const Rgb& b) {
  // Two empty pictures have equal sizes and give 0, so a 0 proves something only where one of the
  // pictures is known to have been read.
  if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size()) return -1;
  int largest = 0;
  for (std::size_t i = 0; i < a.bytes.size(); ++i)
    largest = std::max(largest, std::abs(int(a.bytes[i]) - int(b.bytes[i])));
  return largest;
}

class SpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running, where a null entry would
    // otherwise be called.
    ASSERT_TRUE(ThePlugin().Complete()) << "kivotra.spi with its five exports";
  }
};

struct DepthCase {
  const char* file;
  // The depth expected from the plug-in, which is not always the file's: two-bit pictures arrive
  // as 4, 16-bit grey as 8, and colour with 16-bit samples as 24, or as 32 with alpha.
  int bitCount;
  // 0 where both readers must agree exactly. Two JPEG decoders, or two ways
  // of taking 16-bit samples to 8, may round a sample apart.
  int tolerance;
};

class SpiDepthTest : public SpiTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(SpiDepthTest, KeepsDepthColoursAndPixels) {
  const DepthCase& c = GetParam();
  const std::string path = Fixture(c.file);
  // The reference lies beside the file under the same stem: png-pal8-trns.png is compared with
  // png-pal8-trns.ppm. The name must contain a dot, or strrchr would return null.
  const std::string stem = std::string(c.file).substr(0, std::strrchr(c.file, '.') - c.file);
  const Rgb reference = ReadPpm(Fixture(stem + ".ppm"));
  ASSERT_GT(reference.width, 0) << "reference reading of " << c.file;

  EXPECT_TRUE(ThePlugin().Supports(path));
  // Size and depth are asked for first and the picture decoded after that, so the information must
  // agree with what the decoding then delivers.
  PictureInfo info = {};
  ASSERT_EQ(ThePlugin().getPictureInfo(path.c_str(), 0, kSpiInputFile, &info), 0);
  EXPECT_EQ(info.Width, reference.width);
  EXPECT_EQ(info.Height, reference.height);
  EXPECT_EQ(info.ColorDepth, c.bitCount);
  EXPECT_EQ(info.TextHandle, nullptr);

  const Dib dib = Decode(path);
  ASSERT_EQ(dib.result, 0);
  // Written into the host's memory, the same picture byte for byte.
  GivenMemory given;
  const Dib into = DecodeInto(path, given);
  ASSERT_EQ(into.result, 0);
  // The whole header is compared, so the two ways out of the plug-in must agree in fields that no
  // other line here looks at.
  EXPECT_EQ(std::memcmp(&into.header, &dib.header, sizeof dib.header), 0);
  EXPECT_TRUE(into.palette.size() == dib.palette.size() &&
              std::memcmp(into.palette.data(), dib.palette.data(),
                          dib.palette.size() * sizeof(RGBQUAD)) == 0);
  EXPECT_TRUE(into.pixels == dib.pixels);
  EXPECT_EQ(dib.header.biSize, sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(dib.header.biBitCount, c.bitCount);
  EXPECT_EQ(dib.header.biCompression, DWORD(BI_RGB));
  EXPECT_EQ(dib.header.biPlanes, 1);
  if (c.bitCount <= 8) {
    EXPECT_GE(dib.palette.size(), 1u);
    // A palette may be shorter than the depth allows but not longer: from 1 to 16 colours at 4
    // bits.
    EXPECT_LE(dib.palette.size(), 1u << c.bitCount);
  } else {
    EXPECT_TRUE(dib.palette.empty());
  }
  const std::vector<std::uint8_t> plte = PngPalette(path);
  if (!plte.empty()) {
    // A palette file's own colours, in its own order.
    std::vector<std::uint8_t> got;
    // RGBQUAD keeps blue first and the PNG chunk red first, so the entries are turned round.
    // Because the lists are compared whole, a palette padded out to a full 16 or 256 entries fails
    // as well.
    for (const RGBQUAD& q : dib.palette) got.insert(got.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    EXPECT_EQ(got, plte);
  }
  const int difference = LargestDifference(dib.Colours(), reference);
  // Checked apart from the tolerance, because the -1 for different sizes would pass as a
  // difference that is small enough.
  EXPECT_GE(difference, 0) << c.file << ": not the size ImageMagick reads";
  EXPECT_LE(difference, c.tolerance) << c.file << " against ImageMagick";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SpiDepthTest,
    ::testing::Values(DepthCase{"png-pal1.png", 1, 0}, DepthCase{"png-pal2.png", 4, 0},
                      DepthCase{"png-pal4.png", 4, 0}, DepthCase{"png-pal8.png", 8, 0},
                      DepthCase{"png-pal8-trns.png", 8, 0}, DepthCase{"png-grey1.png", 1, 0},
                      DepthCase{"png-grey2.png", 4, 0}, DepthCase{"png-grey4.png", 4, 0},
                      DepthCase{"png-grey8.png", 8, 0}, DepthCase{"png-grey16.png", 8, 1},
                      DepthCase{"png-rgb24.png", 24, 0}, DepthCase{"png-rgb48.png", 24, 1},
                      DepthCase{"png-rgba32.png", 32, 0}, DepthCase{"png-greyalpha.png", 32, 0},
                      DepthCase{"png-rgba64.png", 32, 1}, DepthCase{"png-interlaced.png", 24, 0},
                      DepthCase{"tif-rgb48.tif", 24, 1}, DepthCase{"tif-grey16.tif", 8, 1},
                      DepthCase{"tif-lzw.tif", 24, 0}, DepthCase{"jpg-progressive.jpg", 24, 0},
                      DepthCase{"jpg-cmyk.jpg", 24, 1}, DepthCase{"tif-bilevel.tif", 1, 0},
                      DepthCase{"tif-pal4.tif", 4, 0}, DepthCase{"tif-pal8.tif", 8, 1},
                      DepthCase{"tif-grey8.tif", 8, 0}, DepthCase{"tif-rgb24.tif", 24, 0},
                      DepthCase{"tif-rgba32.tif", 32, 0}, DepthCase{"jpg-rgb24.jpg", 24, 0},
                      DepthCase{"jpg-grey8.jpg", 8, 0}, DepthCase{"ico-32.ico", 32, 0},
                      DepthCase{"ico-sizes.ico", 32, 0}, DepthCase{"jpg-orient1.jpg", 24, 0},
                      DepthCase{"jpg-orient2.jpg", 24, 0}, DepthCase{"jpg-orient3.jpg", 24, 0},
                      DepthCase{"jpg-orient4.jpg", 24, 0}, DepthCase{"jpg-orient5.jpg", 24, 0},
                      DepthCase{"jpg-orient6.jpg", 24, 0}, DepthCase{"jpg-orient7.jpg", 24, 0},
                      DepthCase{"jpg-orient8.jpg", 24, 0},
                      DepthCase{"jpg-large-orient1.jpg", 24, 1},
                      DepthCase{"jpg-large-orient5.jpg", 24, 1},
                      DepthCase{"jpg-large-orient8.jpg", 24, 1}));

}  // namespace

namespace {

TEST_F(SpiTest, DeclaresTheCodecsFormatsButNotBitmapOrGif) {
  Plugin& plugin = ThePlugin();
  EXPECT_EQ(plugin.Info(0), "00IN");
  EXPECT_FALSE(plugin.Info(1).empty());
  std::string patterns;
  int k = 1;
  // From index 2 on the entries come in pairs, patterns at 2k and their description at 2k + 1. The
  // loop ends at the first empty description, so k - 1 formats were seen and k is the first one
  // not there.
  for (; !plugin.Info(2 * k + 1).empty(); ++k) {
    const std::string pattern = plugin.Info(2 * k);
    // `at` is 0 for the first pattern and the position of a semicolon for the later ones. In
    // "*.jpg;*.jpeg" it becomes 5, and the comparison starts at 6.
    for (std::size_t at = 0; at != std::string::npos; at = pattern.find(';', at + 1))
      EXPECT_EQ(pattern.compare(at ? at + 1 : 0, 2, "*."), 0) << pattern;
    // The semicolon added at the end lets the searches below match whole patterns: "*.tif;" is not
    // found in "*.tiff;".
    patterns += pattern + ";";
  }
  EXPECT_GE(k - 1, 4) << patterns;
  for (const char* ours : {"*.png;", "*.jpg;", "*.tif;", "*.webp;", "*.ico;"})
    EXPECT_NE(patterns.find(ours), std::string::npos) << ours << " in " << patterns;
  for (const char* theirs : {"*.bmp;", "*.gif;"})
    EXPECT_EQ(patterns.find(theirs), std::string::npos) << theirs << " in " << patterns;
  // A short buffer gets what fits and its terminator; a pattern list, whole patterns.
  EXPECT_EQ(plugin.Info(0, 3), "00");
  for (int i = 1; i < k; ++i) {
    const std::string whole = plugin.Info(2 * i);
    // Without any semicolon the inner find gives npos, npos + 1 wraps round to 0, and the outer
    // search finds nothing either, so lists of one or two patterns are skipped.
    const std::size_t second = whole.find(';', whole.find(';') + 1);
    if (second == std::string::npos) continue;
    // For "*.jpg;*.jpeg;*.jpe" the second semicolon is at 12. A length of 14 has room for 13
    // characters and the terminator, yet the 12 before that semicolon are expected: no separator
    // may be left at the end.
    EXPECT_EQ(plugin.Info(2 * i, int(second) + 2), whole.substr(0, second)) << whole;
  }
}

TEST_F(SpiTest, LeavesBitmapAndGifFilesToTheProgram) {
  for (const char* name : {"bmp-rgb24.bmp", "gif-pal8.gif"}) {
    const std::string path = Fixture(name);
    EXPECT_FALSE(ThePlugin().Supports(path)) << name;
    // Refusing in IsSupported is not enough, since a host can call GetPicture without asking
    // first; that has to answer 2, a format that is not the plug-in's.
    EXPECT_EQ(Decode(path).result, 2) << name;
  }
}

TEST_F(SpiTest, AWeakSignatureAloneTakesNoFile) {
  // A true-colour TGA header, which is also how many other files begin
  // (its fourth byte 1, or it would begin as a cursor does).
  const std::string bytes =
      std::string("\x00\x00\x02\x01", 4) + std::string(14, '\0') + std::string(48, '\x40');
  const std::string other = Fixture("weak-signature.dat");
  // The temporary stream is destroyed at the end of the statement, so the file is complete and
  // closed before the plug-in opens it.
  std::ofstream(other, std::ios::binary) << bytes;
  EXPECT_FALSE(ThePlugin().Supports(other));

  bool declaresTga = false;
  for (int i = 1; !ThePlugin().Info(2 * i).empty(); ++i)
    declaresTga |= ThePlugin().Info(2 * i).find("*.tga") != std::string::npos;
  if (!declaresTga) return;  // no TGA codec on this system
  // The same bytes under a TGA name are taken, so here the extension decides. Its capitals also
  // require matching it to "*.tga" without regard to case.
  const std::string tga = Fixture("weak-signature.TGA");
  std::ofstream(tga, std::ios::binary) << bytes;
  EXPECT_TRUE(ThePlugin().Supports(tga));
}

TEST_F(SpiTest, BrokenFilesFailCleanly) {
  // A damaged file still counts as supported, because its beginning is recognised; the damage has
  // to come out as a failure when it is decoded.
  const struct {
    const char* file;
    bool supported;
  } cases[] = {{"broken-short.png", true},    {"broken-short.jpg", true},
               {"broken-zeros.png", true},    {"broken-huge.png", true},
               {"broken-large.png", true},    {"broken-exif-long.png", true},
               {"broken-exif-cut.png", true}, {"broken-ifd-count.tif", true},
               {"broken-ifd-far.tif", true},  {"missing.png", false}};
  for (const auto& c : cases) {
    const std::string path = Fixture(c.file);
    EXPECT_EQ(ThePlugin().Supports(path), c.supported) << c.file;
    const Dib dib = Decode(path);
    EXPECT_NE(dib.result, 0) << c.file;
  }
  // A file that can't be opened has a code of its own, apart from the codes for foreign or damaged
  // data.
  EXPECT_EQ(Decode(Fixture("missing.png")).result, 6);
}

TEST_F(SpiTest, PictureIntoHostMemoryFailsCleanlyWithoutIt) {
  GivenMemory refused;
  refused.refuse = true;
  EXPECT_EQ(DecodeInto(Fixture("png-rgb24.png"), refused).result, 4);  // out of memory
  EXPECT_EQ(refused.asked, 1);
  GivenMemory other;
  EXPECT_EQ(DecodeInto(Fixture("bmp-rgb24.bmp"), other).result, 2);  // not ours
  // A foreign file is turned down before the host is asked for memory. For the damaged file that
  // follows, only the failure is required, as the request may already have been made by then.
  EXPECT_EQ(other.asked, 0);
  EXPECT_NE(DecodeInto(Fixture("broken-short.png"), other).result, 0);
  EXPECT_EQ(ThePlugin().getPictureInto(Fixture("png-rgb24.png").c_str(), 0, kSpiInputFile, nullptr,
                                       nullptr, nullptr, 0),
            8);
}

int WINAPI CountRows(int done, int total, std::int32_t data) {
  // The vector's address travels through the 32-bit data value, which can carry a pointer whole
  // only in a 32-bit process.
  auto* calls = reinterpret_cast<std::vector<std::pair<int, int>>*>(data);
  calls->emplace_back(done, total);
  return 0;
}

// Any value but 0 asks the plug-in to stop; GetPicture then returns 1, and Take checks that no
// block was left behind.
int WINAPI StopAtOnce(int, int, std::int32_t) { return 1; }

TEST_F(SpiTest, TellsProgressAndStopsWhenTold) {
  std::vector<std::pair<int, int>> calls;
  const Dib dib = Decode(Fixture("png-rgb24.png"), CountRows, std::int32_t(std::intptr_t(&calls)));
  ASSERT_EQ(dib.result, 0);
  ASSERT_GE(calls.size(), 2u);
  // The picture has 23 rows. Progress must be told before the first row and again when the last is
  // done; how many calls come in between is left open.
  EXPECT_EQ(calls.front(), std::make_pair(0, 23));
  EXPECT_EQ(calls.back(), std::make_pair(23, 23));
  EXPECT_EQ(Decode(Fixture("png-rgb24.png"), StopAtOnce).result, 1);
}

TEST_F(SpiTest, ReadsFromMemoryAndFromAnOffsetInAFile) {
  const std::string path = Fixture("jpg-orient6.jpg");
  const Rgb expected = Decode(path).Colours();
  // Without this an unreadable fixture would make both sides empty, and the comparisons below
  // would pass on nothing.
  ASSERT_GT(expected.width, 0);
  std::vector<std::uint8_t> bytes = ReadAll(path);

  HLOCAL header = nullptr, pixels = nullptr;
  // With the flag 1 the first argument is the data itself and the second its size in bytes; with
  // kSpiInputFile they are a path and the offset at which the picture starts.
  int result = ThePlugin().getPicture(reinterpret_cast<LPCSTR>(bytes.data()),
                                      std::int32_t(bytes.size()), 1, &header, &pixels, nullptr, 0);
  EXPECT_EQ(LargestDifference(Take(result, header, pixels).Colours(), expected), 0);
  // The address of the data takes the place of the file handle that Supports passes in the same
  // parameter.
  EXPECT_TRUE(ThePlugin().isSupported(path.c_str(), std::uint32_t(std::uintptr_t(bytes.data()))));

  // As inside an archive: 100 bytes of something else come first.
  const std::string inside = Fixture("inside.bin");
  bytes.insert(bytes.begin(), 100, 0x55);
  std::ofstream(inside, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Take has already given up the first pair of blocks, so the two variables can be filled again.
  result = ThePlugin().getPicture(inside.c_str(), 100, kSpiInputFile, &header, &pixels, nullptr, 0);
  EXPECT_EQ(LargestDifference(Take(result, header, pixels).Colours(), expected), 0);
}

}  // namespace

namespace {

void CopyTo(const std::string& from, const std::string& to) {
  const std::vector<std::uint8_t> bytes = ReadAll(from);
  std::ofstream(to, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture opened for its information is decoded again only when it is
// the same file, unchanged.
TEST_F(SpiTest, DecodesTheFileAskedForAfterAnotherFilesInformation) {
  const Rgb rgb = ReadPpm(Fixture("png-rgb24.ppm")), grey = ReadPpm(Fixture("png-grey8.ppm"));
  PictureInfo info = {};
  // Information is asked for one file and another is decoded, so anything kept from the first call
  // must not be handed out for the second.
  ASSERT_EQ(ThePlugin().getPictureInfo(Fixture("png-rgb24.png").c_str(), 0, kSpiInputFile, &info),
            0);
  EXPECT_EQ(LargestDifference(Decode(Fixture("png-grey8.png")).Colours(), grey), 0);

  // The same path now gets other contents between the information and the decoding. Going by the
  // name alone would return the colour picture where the grey one is expected.
  const std::string changing = Fixture("changing.png");
  CopyTo(Fixture("png-rgb24.png"), changing);
  ASSERT_EQ(ThePlugin().getPictureInfo(changing.c_str(), 0, kSpiInputFile, &info), 0);
  Sleep(20);  // a write time of its own
  CopyTo(Fixture("png-grey8.png"), changing);
  EXPECT_EQ(LargestDifference(Decode(changing).Colours(), grey), 0);

  // This time nothing changes in between, so the plug-in may use what it kept; the result must be
  // the same, and the next file must not receive it.
  ASSERT_EQ(ThePlugin().getPictureInfo(changing.c_str(), 0, kSpiInputFile, &info), 0);
  EXPECT_EQ(LargestDifference(Decode(changing).Colours(), grey), 0);
  EXPECT_EQ(LargestDifference(Decode(Fixture("png-rgb24.png")).Colours(), rgb), 0);
}

}  // namespace

namespace {

Rgb Colours(const TBitmap& bitmap) {
  Rgb out;
  out.width = bitmap.Width();
  out.height = bitmap.Height();
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest eight. The top byte is
      // dropped, as alpha is in Dib::Colours.
      const std::uint32_t p = bitmap.ScanLine(y)[x];
      out.bytes.insert(out.bytes.end(),
                       {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    }
  return out;
}

// The program's plug-in manager finds kivotra.spi in the program's own
// folder (this test's, where the build puts a copy) with no setting at all.
TEST_F(SpiTest, TheManagerFindsItBesideTheProgramAndDecodesThroughIt) {
  moxSusie susie;
  ASSERT_NE(susie.FindPlugin("kivotra.spi"), nullptr);
  EXPECT_TRUE(susie.Enable());
  EXPECT_NE(susie.GetFilter().find("|*.png"), std::string::npos) << susie.GetFilter();

  const struct {
    const char* file;
    int bitCount;
  } cases[] = {{"png-pal2.png", 4},  {"png-pal8.png", 8},     {"tif-bilevel.tif", 1},
               {"png-grey8.png", 8}, {"jpg-orient6.jpg", 24}, {"png-rgba32.png", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string stem = std::string(c.file).substr(0, std::strrchr(c.file, '.') - c.file);
    TBitmap bitmap;
    ASSERT_TRUE(susie.LoadPicture(Fixture(c.file), bitmap));
    EXPECT_EQ(susie.BitCount(), c.bitCount);
    const ColorTable* table = susie.GetColorTable();
    // The palette comes from a direct call of the export, so the table that the manager passes on
    // is measured against what the plug-in itself delivered.
    const std::vector<RGBQUAD> palette = Decode(Fixture(c.file)).palette;
    // A null table counts as no entries, which is what the 24- and 32-bit cases must have.
    ASSERT_EQ(table ? table->Count() : 0, palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i)
      EXPECT_TRUE(table->Entries[i].Red == palette[i].rgbRed &&
                  table->Entries[i].Green == palette[i].rgbGreen &&
                  table->Entries[i].Blue == palette[i].rgbBlue)
          << "entry " << i;
    EXPECT_EQ(LargestDifference(Colours(bitmap), ReadPpm(Fixture(stem + ".ppm"))), 0);
    // Drops the table, so that the next case can't find the one of the picture before it:
    // jpg-orient6.jpg must have none, though png-grey8.png just before it has.
    susie.SetColorTable(nullptr);
  }
  TBitmap bitmap;
  // A file that the plug-in doesn't recognise gives false and no exception; exceptions are kept
  // for files it took and then could not read.
  EXPECT_FALSE(susie.LoadPicture(Fixture("bmp-rgb24.bmp"), bitmap));
  // What the plug-in's reader takes and cannot read fails with its reason;
  // a picture larger than a 32-bit process holds, for the memory.
  EXPECT_THROW(susie.LoadPicture(Fixture("broken-short.png"), bitmap), EInvalidGraphic);
  EXPECT_THROW(susie.LoadPicture(Fixture("broken-huge.png"), bitmap), EOutOfResources);
}

// A damaged file is NG with the reason our reader gives on every system, in
// English and in Japanese: for a part read as for a whole one.
TEST_F(SpiTest, ADamagedFileFailsWithTheReadersOwnReason) {
  const struct {
    const char* file;
    const char* english;
    const char* japanese;
  } cases[] = {
      {"broken-short.jpg", "broken JPEG data: Premature end of JPEG file",
       "JPEG のデータが壊れています: Premature end of JPEG file"},
      {"broken-short.png", "broken PNG data: the file ends early",
       "PNG のデータが壊れています: the file ends early"},
      {"broken-zeros.png", "broken PNG data: IHDR: CRC error",
       "PNG のデータが壊れています: IHDR: CRC error"},
  };
  // One control serves all the loads, so each failure must replace the reason left by the one
  // before.
  moxSuperImage image(nullptr, moxSuperImage::NoGV);
  for (const bool part : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (part ? " in part" : " whole"));
      const TRect needed(3, 2, 23, 12);
      EXPECT_FALSE(image.LoadFile(Fixture(c.file), part ? &needed : nullptr));
      EXPECT_EQ(image.LoadFailure().Kind, FailureKind::Unreadable);
      EXPECT_EQ(image.LoadFailure().English, c.english);
      EXPECT_EQ(image.LoadFailure().Japanese, c.japanese);
    }
  }
}

}  // namespace

namespace {

// The console program decodes on several threads at once.
TEST_F(SpiTest, ThreadsDecodeAtOnceEachTheirOwnFile) {
  const char* files[] = {"png-pal8.png", "jpg-orient6.jpg", "tif-rgb24.tif", "png-rgba32.png"};
  std::vector<Rgb> expected;
  // The expected pictures are decoded one after another before any thread starts, so a difference
  // later on comes from the calls running together.
  for (const char* f : files) expected.push_back(Decode(Fixture(f)).Colours());
  // Has its full size before the threads start, and each thread writes only its own element, so no
  // lock is needed. The index t is captured by copy because the loop goes on changing it.
  std::vector<int> wrong(std::size(files), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::size(files); ++t)
    threads.emplace_back([&, t] {
      const std::string path = Fixture(files[t]);
      for (int round = 0; round < 10; ++round) {
        PictureInfo info = {};
        // The information and the decoding are two separate calls, and other threads can come in
        // between with their own files; what the plug-in keeps from the first must not get mixed
        // up.
        if (ThePlugin().getPictureInfo(path.c_str(), 0, kSpiInputFile, &info) != 0 ||
            LargestDifference(Decode(path).Colours(), expected[t]) != 0)
          ++wrong[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < std::size(files); ++t) EXPECT_EQ(wrong[t], 0) << files[t];
}

}  // namespace

namespace {

// A bitmap file as written, taken apart as a plug-in's DIB is.
Dib ReadBitmapFile(const std::string& path) {
  const std::vector<std::uint8_t> file = ReadAll(path);
  Dib dib;
  // 54 is the 14-byte file header and the 40-byte info header. A shorter file or another signature
  // returns with the result still -1.
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return dib;
  std::memcpy(&dib.header, &file[14], sizeof dib.header);
  std::uint32_t offBits;
  std::memcpy(&offBits, &file[10], 4);
  // In a file a biClrUsed of 0 means the full palette, such as 16 colours at 4 bits, unlike in
  // Take, where the count is used as it stands. Above 8 bits no table is read.
  const std::size_t colours =
      dib.header.biBitCount <= 8
          ? (dib.header.biClrUsed ? dib.header.biClrUsed : 1u << dib.header.biBitCount)
          : 0;
  const auto* table = reinterpret_cast<const RGBQUAD*>(&file[14 + dib.header.biSize]);
  dib.palette.assign(table, table + colours);
  dib.pixels.assign(file.begin() + offBits, file.end());
  dib.result = 0;
  return dib;
}

// `r`, which lies inside the picture.
Rgb Crop(const Rgb& picture, const moxRect& r) {
  Rgb out;
  out.width = r.Width();
  out.height = r.Height();
  for (int y = r.Top; y < r.Bottom; ++y) {
    // The rectangle's right and bottom edges lie outside it. For (3, 2, 23, 12) and a picture 40
    // wide, the first row starts at (2 * 40 + 3) * 3 = 249 and runs for 20 * 3 = 60 bytes.
    const auto row =
        picture.bytes.begin() + std::ptrdiff_t((std::size_t(y) * picture.width + r.Left) * 3);
    out.bytes.insert(out.bytes.end(), row, row + std::ptrdiff_t(out.width) * 3);
  }
  return out;
}

// The whole road: the picture control reads the file through kivotra.spi,
// found beside the program, and the run's clip step writes the cut-out at
// the source's depth with its colours.
TEST_F(SpiTest, CutOutsKeepTheSourcesDepthColoursAndPixels) {
  moxSuperImage image(nullptr);
  const std::string folder = Fixture("cut");
  // The result is ignored because the folder may exist from an earlier run.
  CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
  // 20 by 10 pixels. A left edge of 3 falls inside a byte at 1 and at 4 bits, so the indices must
  // be shifted when they are packed into the new rows and can't be copied as whole bytes.
  const moxRect rect(3, 2, 23, 12);
  const struct {
    const char* file;
    int bitCount;
  } cases[] = {{"tif-bilevel.tif", 1},
               {"png-pal4.png", 4},
               {"png-grey8.png", 8},
               {"jpg-orient6.jpg", 24},
               {"png-rgba32.png", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string stem = std::string(c.file).substr(0, std::strrchr(c.file, '.') - c.file);
    ASSERT_EQ(ClipOneFile(image.Reader(), Fixture(c.file), rect, OutputFolder::Named(folder)),
              ClipOutcome::OK);
    const Dib cut = ReadBitmapFile(folder + "/" + stem + ".bmp");
    EXPECT_EQ(cut.header.biBitCount, c.bitCount);
    EXPECT_EQ(cut.palette.size() > 0, c.bitCount <= 8);
    EXPECT_EQ(LargestDifference(cut.Colours(), Crop(ReadPpm(Fixture(stem + ".ppm")), rect)), 0);
  }
}

}  // namespace

namespace {

// As the console program turns them on Linux: a PNG by its eXIf chunk, a
// TIFF by its tag, in all eight orientations, at the file's own depth and
// colours; a file whose orientation is unsound stays upright.
TEST_F(SpiTest, TurnsPngAndTiffAsTheirFilesSay) {
  struct TurnCase {
    std::string file;
    int bitCount;
  };
  // These six carry names of their own; the loop below adds 7 kinds in 8 orientations, which makes
  // 62 files.
  std::vector<TurnCase> cases = {{"turned-png-count-6.png", 24},   {"upright-png-crc.png", 24},
                                 {"upright-png-prefixed.png", 24}, {"upright-png-far.png", 24},
                                 {"upright-png-nine.png", 24},     {"upright-tif-nine.tif", 24}};
  const TurnCase kinds[] = {{"png-rgb24.png", 24}, {"png-pal4.png", 4},   {"png-pal2.png", 4},
                            {"png-pal1.png", 1},   {"tif-rgb24.tif", 24}, {"tif-pal4.tif", 4},
                            {"tif-bilevel.tif", 1}};
  // The name is split before its last four characters, so extensions must have three letters:
  // png-pal4.png with orientation 6 becomes turned-png-pal4-6.png.
  for (const TurnCase& kind : kinds)
    for (int orientation = 1; orientation <= 8; ++orientation)
      cases.push_back({"turned-" + kind.file.substr(0, kind.file.size() - 4) + "-" +
                           std::to_string(orientation) + kind.file.substr(kind.file.size() - 4),
                       kind.bitCount});

  moxSuperImage image(nullptr);
  const std::string folder = Fixture("turned-cut");
  CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
  // Across the right and bottom edges whether the picture lies or stands.
  const moxRect rect(15, 12, 45, 42);
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string stem = c.file.substr(0, c.file.size() - 4);
    const Rgb reference = ReadPpm(Fixture(stem + ".ppm"));
    ASSERT_GT(reference.width, 0);
    PictureInfo info = {};
    ASSERT_EQ(ThePlugin().getPictureInfo(Fixture(c.file).c_str(), 0, kSpiInputFile, &info), 0);
    // The size must be that of the turned picture: orientations 5 to 8 exchange width and height,
    // and the information has to say so before any pixel is decoded.
    EXPECT_EQ(info.Width, reference.width);
    EXPECT_EQ(info.Height, reference.height);
    const Dib dib = Decode(Fixture(c.file));
    ASSERT_EQ(dib.result, 0);
    EXPECT_EQ(dib.header.biBitCount, c.bitCount);
    EXPECT_EQ(LargestDifference(dib.Colours(), reference), 0);

    ASSERT_EQ(ClipOneFile(image.Reader(), Fixture(c.file), rect, OutputFolder::Named(folder)),
              ClipOutcome::OK);
    const Dib cut = ReadBitmapFile(folder + "/" + stem + ".bmp");
    EXPECT_EQ(cut.header.biBitCount, c.bitCount);
    // The part of the rectangle that the picture covers. For a reference 40 wide and 23 high it is
    // (15, 12, 40, 23), or 25 by 11 pixels.
    const moxRect inside(rect.Left, rect.Top, std::min(rect.Right, reference.width),
                         std::min(rect.Bottom, reference.height));
    // The same area seen from the cut-out's own corner, (0, 0, 25, 11) in that example. What the
    // cut-out holds beyond the picture's edges is not compared.
    const moxRect within(0, 0, inside.Width(), inside.Height());
    EXPECT_EQ(LargestDifference(Crop(cut.Colours(), within), Crop(reference, inside)), 0);
  }
}

}  // namespace
