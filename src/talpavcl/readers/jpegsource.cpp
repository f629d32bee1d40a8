#include "jpegsource.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "neededpart.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/memorybudget.h"
#include "platform/orientation.h"
#include "platform/streams.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Smoothed upsampling of the colour samples looks one sample past each side:
// the part is decoded with a margin of one iMCU, so that its edges come out
// as in a decode of the whole picture.
constexpr std::int32_t kMargin = 32;

// libjpeg reports through longjmp: nothing between its calls and ours may
// unwind C++ frames, so faults are kept here and thrown once back.
struct ErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void ErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<ErrorManager*>(c->err);
  c->err->format_message(c, e->Message);
  std::longjmp(e->Jump, 1);
}

// A warning means damaged data (a truncated file, a bad code) that libjpeg
// would paper over with grey: the file is NG. Stray bytes before a marker
// are common in cameras' files and harmless.
void EmitMessage(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code != JWRN_EXTRANEOUS_DATA) ErrorExit(c);
}

struct StreamSource {
  jpeg_source_mgr Pub;
  TStream* Stream;
  bool ReadFailed = false;
  JOCTET Buffer[kReadChunk];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr c) {
  auto* s = reinterpret_cast<StreamSource*>(c->src);
  std::size_t got = 0;
  try {
    got = s->Stream->Read(s->Buffer, kReadChunk);
  } catch (...) {
    s->ReadFailed = true;
  }
  if (s->ReadFailed) ERREXIT(c, JERR_FILE_READ);
  if (got == 0) WARNMS(c, JWRN_JPEG_EOF);
  s->Pub.next_input_byte = s->Buffer;
  s->Pub.bytes_in_buffer = got;
  return TRUE;
}

void SkipInputData(j_decompress_ptr c, long count) {
  auto* s = reinterpret_cast<StreamSource*>(c->src);
  while (count > 0) {
    if (s->Pub.bytes_in_buffer == 0) FillInputBuffer(c);
    const std::size_t step = std::min<std::size_t>(std::size_t(count), s->Pub.bytes_in_buffer);
    s->Pub.next_input_byte += step;
    s->Pub.bytes_in_buffer -= step;
    count -= long(step);
  }
}

void TermSource(j_decompress_ptr) {}

// What libjpeg holds for a picture of several scans (progressive): every
// coefficient of the picture, charged to the memory budget before it is
// allocated and capped there.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& c) {
  if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&c))) return 0;
  const std::uint64_t blocksWide = (std::uint64_t(c.image_width) + 7) / 8 + 2;
  const std::uint64_t blocksHigh = (std::uint64_t(c.image_height) + 7) / 8 + 2;
  return std::uint64_t(c.num_components) * blocksWide * blocksHigh * sizeof(JBLOCK);
}

// A picture of more scans than any encoder makes costs its scans times its
// blocks to read, to no end: 2,000 scans took a minute.
constexpr int kMostScans = 100;

// Read by us as it passes: an APP1 block is kept only until the first that
// tells an orientation (libjpeg would keep every one of them).
int NextByte(j_decompress_ptr c) {
  if (c->src->bytes_in_buffer == 0) c->src->fill_input_buffer(c);
  --c->src->bytes_in_buffer;
  return *c->src->next_input_byte++;
}

class JpegDecoder {
 public:
  JpegDecoder(TStream& stream, const ReadContext& context) : FContext(context) {
    FC.err = jpeg_std_error(&FError.Pub);
    FError.Pub.error_exit = ErrorExit;
    FError.Pub.emit_message = EmitMessage;
    jpeg_create_decompress(&FC);
    FSource.Stream = &stream;
    FSource.Pub.init_source = InitSource;
    FSource.Pub.fill_input_buffer = FillInputBuffer;
    FSource.Pub.skip_input_data = SkipInputData;
    FSource.Pub.resync_to_restart = jpeg_resync_to_restart;
    FSource.Pub.term_source = TermSource;
    FSource.Pub.bytes_in_buffer = 0;
    FSource.Pub.next_input_byte = nullptr;
    FC.src = &FSource.Pub;
    FC.client_data = this;
    FProgress.progress_monitor = Progress;
    FC.progress = &FProgress;
  }
  ~JpegDecoder() { jpeg_destroy_decompress(&FC); }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  void Decode(const TRect* needed, TBitmap& bitmap, LoadedPicture& picture);

 private:
  static boolean ReadApp1(j_decompress_ptr c);
  static void Progress(j_common_ptr c);
  [[noreturn]] void Fault() const;
  void DecodeRows(const TRect& stored, TBitmap& into);

  jpeg_decompress_struct FC{};
  ErrorManager FError;
  StreamSource FSource;
  bool FGrey = false, FCmyk = false;
  // Everything made after the jump point lives here, so that a jump back
  // to it leaves nothing unreleased.
  const ReadContext& FContext;
  std::optional<TMemoryCharge> FCharge;
  // A member: the library's jump out of a fault passes over the locals.
  std::optional<UprightPart> FPart;
  std::vector<JSAMPLE> FRow;
  int FOrientation = 0;  // 0 until an APP1 block told one
  std::vector<JOCTET> FApp1;  // the APP1 block being read
  jpeg_progress_mgr FProgress{};
  bool FTooManyScans = false;
};

boolean JpegDecoder::ReadApp1(j_decompress_ptr c) {
  auto* self = static_cast<JpegDecoder*>(c->client_data);
  const int high = NextByte(c);
  const long length = long(high << 8 | NextByte(c)) - 2;
  if (length <= 0) return TRUE;
  if (self->FOrientation) {
    c->src->skip_input_data(c, length);
    return TRUE;
  }
  // A member: libjpeg may jump out of here.
  std::vector<JOCTET>& block = self->FApp1;
  block.resize(static_cast<std::size_t>(length));
  for (JOCTET& b : block) b = JOCTET(NextByte(c));
  self->FOrientation = ExifOrientation(block.data(), unsigned(block.size()));
  return TRUE;
}

void JpegDecoder::Progress(j_common_ptr c) {
  auto* self = static_cast<JpegDecoder*>(c->client_data);
  if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number <= kMostScans) return;
  self->FTooManyScans = true;
  ErrorExit(c);
}

void JpegDecoder::Fault() const {
  if (FTooManyScans)
    throw EInvalidGraphic(
        Unreadable("JPEG has more than " + std::to_string(kMostScans) + " scans",
                   "JPEG のスキャンが " + std::to_string(kMostScans) + " を超えています"));
  if (FSource.ReadFailed) throw EInvalidGraphic(FailureOf(FaultText::CannotRead));
  throw EInvalidGraphic(FailureOf(FaultText::BrokenData, {"JPEG", std::string(FError.Message)}));
}

void JpegDecoder::Decode(const TRect* needed, TBitmap& bitmap, LoadedPicture& picture) {
  if (setjmp(FError.Jump)) Fault();
  jpeg_set_marker_processor(&FC, JPEG_APP0 + 1, ReadApp1);
  jpeg_read_header(&FC, TRUE);

  FGrey = FC.jpeg_color_space == JCS_GRAYSCALE;
  FCmyk = FC.jpeg_color_space == JCS_CMYK || FC.jpeg_color_space == JCS_YCCK;
  FC.out_color_space = FGrey ? JCS_GRAYSCALE : FCmyk ? JCS_CMYK : JCS_EXT_BGRX;
  const std::uint64_t coefficients = CoefficientBytes(FC);
  FCharge.emplace(FContext, coefficients);
  // Whatever libjpeg would take beyond that is refused, not allocated.
  FC.mem->max_memory_to_use = long(coefficients + (std::uint64_t(64) << 20));

  UprightPart& part = FPart.emplace(needed, FOrientation ? FOrientation : 1, std::int32_t(FC.image_width),
                                    std::int32_t(FC.image_height), bitmap, FContext);
  DecodeRows(part.Stored(), part.StoredPixels());
  part.Finish(picture);
  picture.BitCount = FGrey ? 8 : 24;
  if (FGrey) picture.ColorTable = GreyColorTable(8);
}

// Rows above `stored` are skipped without their inverse transform, rows
// below it are never read, and only the iMCU columns it meets are decoded.
// Called under Decode's jump point: it holds nothing of its own.
void JpegDecoder::DecodeRows(const TRect& stored, TBitmap& into) {
  jpeg_start_decompress(&FC);
  const auto margin = [](std::int32_t from, std::int32_t to) {
    return from - std::max(from - kMargin, to);
  };
  const std::int32_t left = stored.Left - margin(stored.Left, 0);
  const std::int32_t right = stored.Right + margin(std::int32_t(FC.output_width) - stored.Right, 0);
  const std::int32_t top = stored.Top - margin(stored.Top, 0);
  JDIMENSION first = JDIMENSION(left), width = JDIMENSION(right - left);
  if (width < FC.output_width) jpeg_crop_scanline(&FC, &first, &width);
  const std::size_t skip = std::size_t(stored.Left) - first;
  if (top > 0) jpeg_skip_scanlines(&FC, JDIMENSION(top));
  FRow.resize(std::size_t(width) * std::size_t(FC.output_components));
  JSAMPROW rows[1] = {FRow.data()};
  for (std::int32_t y = top; y < stored.Top; ++y)
    if (jpeg_read_scanlines(&FC, rows, 1) != 1) ERREXIT(&FC, JERR_INPUT_EMPTY);
  const int count = into.Width();
  for (int y = 0; y < into.Height(); ++y) {
    if (jpeg_read_scanlines(&FC, rows, 1) != 1) ERREXIT(&FC, JERR_INPUT_EMPTY);
    std::uint32_t* out = into.ScanLine(y);
    if (FGrey) {
      const JSAMPLE* g = FRow.data() + skip;
      for (int x = 0; x < count; ++x) out[x] = std::uint32_t(g[x]) * 0x010101u;
    } else if (FCmyk) {
      // Adobe writes CMYK inverted: each sample is already "ink absent".
      const bool inverted = FC.saw_Adobe_marker;
      const JSAMPLE* p = FRow.data() + skip * 4;
      for (int x = 0; x < count; ++x, p += 4) {
        const unsigned k = inverted ? p[3] : 255u - p[3];
        auto ink = [&](JSAMPLE v) { return ((inverted ? v : 255u - v) * k + 127) / 255; };
        out[x] = ink(p[0]) << 16 | ink(p[1]) << 8 | ink(p[2]);
      }
    } else {
      const JSAMPLE* p = FRow.data() + skip * 4;
      std::memcpy(out, p, std::size_t(count) * 4);
      for (int x = 0; x < count; ++x) out[x] &= 0xFFFFFFu;
    }
  }
}

}  // namespace

bool JpegFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= 3 && file.Head[0] == 0xFF && file.Head[1] == 0xD8 && file.Head[2] == 0xFF;
}

ReadResult JpegFileSource::Read(const PictureFile& file, const TRect* needed,
                                const ReadContext& context, TBitmap& bitmap,
                                LoadedPicture& picture) {
  file.Stream.Seek(0);
  auto decoder = std::make_unique<JpegDecoder>(file.Stream, context);
  decoder->Decode(needed, bitmap, picture);
  return ReadResult::Loaded();
}
