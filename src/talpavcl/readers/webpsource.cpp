#include "webpsource.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "neededpart.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/memorybudget.h"
#include "platform/orientation.h"
#include "platform/streams.h"

namespace {

// A lossy picture's part comes out as in a whole decode only when its
// edges are decoded with their neighbours (upsampling, loop filter): the
// part is decoded with a margin of two macroblocks and cut from that.
constexpr std::int32_t kMargin = 32;

Failure Broken(FaultText what) { return FailureOf(FaultText::BrokenData, {"WebP", what}); }

// The decoder's own words for a failure.
Failure Broken(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return NoMemoryFailure();
    case VP8_STATUS_UNSUPPORTED_FEATURE: return FailureOf(FaultText::WebPFeature);
    case VP8_STATUS_NOT_ENOUGH_DATA: return Broken(FaultText::FileEndsEarly);
    default: return Broken(FaultText::BadBitstream);
  }
}

struct DemuxDelete {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDelete {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// An animation gives its last frame as shown, over what the frames before
// it and their disposals left, as a GIF does: the whole canvas, in the
// bitmap's own layout of blue, green, red, alpha.
void DecodeLastFrame(const std::vector<std::uint8_t>& data, int width, int height, TBitmap& canvas,
                     const ReadContext& context) {
  // The decoder keeps the canvas and the one before it.
  const TMemoryCharge charge{context, std::uint64_t(width) * std::uint64_t(height) * 8};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw EOutOfResources(NoMemoryFailure());
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData webp = {data.data(), data.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDelete> decoder(WebPAnimDecoderNew(&webp, &options));
  if (!decoder) throw EInvalidGraphic(Broken(FaultText::BadAnimation));
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get()))
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
      throw EInvalidGraphic(Broken(FaultText::BadAnimationFrame));
  if (!frame) throw EInvalidGraphic(Broken(FaultText::NoFrames));
  canvas.SetSizeForOverwrite(width, height, context);
  std::memcpy(canvas.Bits(), frame, std::size_t(width) * std::size_t(height) * 4);
}

// The orientation an EXIF chunk gives, 1 when there is none.
int Orientation(const std::vector<std::uint8_t>& data) {
  const WebPData webp = {data.data(), data.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&webp));
  WebPChunkIterator chunk;
  if (!demux || !WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) return 1;
  const int orientation = ExifOrientation(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation ? orientation : 1;
}

}  // namespace

bool WebpFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= 12 && std::memcmp(file.Head, "RIFF", 4) == 0 &&
         std::memcmp(file.Head + 8, "WEBP", 4) == 0;
}

ReadResult WebpFileSource::Read(const PictureFile& file, const TRect* needed,
                                const ReadContext& context, TBitmap& bitmap,
                                LoadedPicture& picture) {
  // libwebp decodes from memory: the file is held, and charged, while it does.
  const std::int64_t size = file.Stream.Size();
  if (size <= 0) throw EInvalidGraphic(Broken(FaultText::FileEndsEarly));
  const TMemoryCharge charge{context, std::uint64_t(size)};
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  file.Stream.Seek(0);
  if (file.Stream.Read(data.data(), data.size()) != data.size())
    throw EInvalidGraphic(FailureOf(FaultText::CannotRead));

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw EOutOfResources(NoMemoryFailure());
  if (const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &config.input);
      status != VP8_STATUS_OK)
    throw EInvalidGraphic(Broken(status));
  UprightPart upright(needed, Orientation(data), config.input.width, config.input.height, bitmap,
                      context);
  const TRect& part = upright.Stored();
  // Its start on a macroblock, where the colour samples' phase is the whole
  // picture's.
  TRect decoded(std::max(part.Left - kMargin, 0) & ~15, std::max(part.Top - kMargin, 0) & ~15,
                std::min(part.Right + kMargin, config.input.width),
                std::min(part.Bottom + kMargin, config.input.height));
  TBitmap margined;
  if (config.input.has_animation) {
    // Frames are drawn over each other: the whole canvas, then its part.
    DecodeLastFrame(data, config.input.width, config.input.height, margined, context);
    decoded = TRect(0, 0, config.input.width, config.input.height);
  } else {
    config.options.use_cropping = 1;
    config.options.crop_left = decoded.Left;
    config.options.crop_top = decoded.Top;
    config.options.crop_width = decoded.Right - decoded.Left;
    config.options.crop_height = decoded.Bottom - decoded.Top;
    margined.SetSizeForOverwrite(config.options.crop_width, config.options.crop_height, context);
    // Blue, green, red, alpha is the bitmap's own layout.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(margined.Bits());
    config.output.u.RGBA.stride = margined.Width() * 4;
    config.output.u.RGBA.size = std::size_t(margined.Width()) * std::size_t(margined.Height()) * 4;
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) throw EInvalidGraphic(Broken(status));
  }
  TBitmap& stored = upright.StoredPixels();
  for (int y = 0; y < stored.Height(); ++y) {
    const std::uint32_t* from =
        margined.ScanLine(part.Top - decoded.Top + y) + (part.Left - decoded.Left);
    std::uint32_t* to = stored.ScanLine(y);
    for (int x = 0; x < stored.Width(); ++x) to[x] = from[x] & 0xFFFFFFu;
  }
  upright.Finish(picture);
  picture.BitCount = config.input.has_alpha ? 32 : 24;
  return ReadResult::Loaded();
}
