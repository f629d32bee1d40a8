/*
 * Decodes a picture through the system's codecs (WIC) into a bottom-up DIB, in two steps. Open
 * makes the stream and the decoder, picks a frame and settles the layout: ChooseLayout fixes
 * depth, palette and pixel source, then the orientation decides the sides as shown. Decode asks
 * its caller for memory of just that layout, writes the header and lets ReadRows fill the pixels,
 * so it must follow an Open that gave Ok. FSourceBits is the depth read and FLayout.BitCount the
 * depth written; where they differ, ReadRows turns each row as it comes.
 */
#include "wicpicture.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "orientation.h"
#include "platform/filename.h"
#include "wiccodecs.h"

namespace {

// A DIB's pixels must stay addressable by 32-bit signed sizes.
constexpr std::uint64_t kMaxImageBytes = 0x7FFF0000;
// Rows between two progress calls, and so the longest a cancel has to wait while rows are read.
constexpr int kRowsPerProgress = 32;
constexpr UINT kMostIconSizes = 64;

// For failures only: any code not listed, a success code included, comes out as Corrupt.
DecodeResult FromHResult(HRESULT hr) {
  switch (hr) {
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
    case WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT:
    case WINCODEC_ERR_UNSUPPORTEDOPERATION: return DecodeResult::UnknownFormat;
    case E_OUTOFMEMORY:
    case WINCODEC_ERR_INSUFFICIENTBUFFER: return DecodeResult::NoMemory;
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
    case HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION):
    case HRESULT_FROM_WIN32(ERROR_INVALID_NAME):
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
    case STG_E_ACCESSDENIED:
    case STG_E_READFAULT: return DecodeResult::ReadError;
    default: return DecodeResult::Corrupt;
  }
}

// A density the file claims, or 0 when it is none a header field can hold.
double Plausible(double dpi) { return dpi > 0 && dpi < 65535 ? dpi : 0; }

// Spreads the greys evenly from black to white: 2 bits give 0, 85, 170 and 255, 4 bits give steps
// of 17. At least 1 bit is needed, as 0 would divide by zero.
std::vector<RGBQUAD> GreyRamp(int bits) {
  const int count = 1 << bits;
  std::vector<RGBQUAD> ramp(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const BYTE v = BYTE(i * 255 / (count - 1));
    ramp[std::size_t(i)] = {v, v, v, 0};
  }
  return ramp;
}

// Formats a bitmap file holds as they are, or nearly: 2 bits go into 4.
struct DirectFormat {
  const GUID* Format;
  // The depth the codec delivers. 2 and 16 become 4 and 8 on the way into the DIB.
  int Bits;
  bool Grey;  // a grey ramp rather than the file's own colours
};
const DirectFormat kDirect[] = {
    {&GUID_WICPixelFormat1bppIndexed, 1, false}, {&GUID_WICPixelFormat2bppIndexed, 2, false},
    {&GUID_WICPixelFormat4bppIndexed, 4, false}, {&GUID_WICPixelFormat8bppIndexed, 8, false},
    {&GUID_WICPixelFormatBlackWhite, 1, true},   {&GUID_WICPixelFormat2bppGray, 2, true},
    {&GUID_WICPixelFormat4bppGray, 4, true},     {&GUID_WICPixelFormat8bppGray, 8, true},
    {&GUID_WICPixelFormat16bppGray, 16, true},
};

// Rows of the depths a bitmap file has not, turned into the nearest one.
void WidenTwoBits(const std::uint8_t* from, std::uint32_t width, std::uint8_t* to) {
  // Each turn writes one byte of two pixels. A source byte holds four, the leftmost in the highest
  // bits: 0x1B, pixels 0 1 2 3, gives 0x01 at x = 0 (shift 4) and 0x23 at x = 2 (shift 0). With an
  // odd width the last low half comes from padding bits and lies outside the picture.
  for (std::uint32_t x = 0; x < width; x += 2) {
    const unsigned two = from[x / 4] >> (4 - 2 * (x % 4)) & 0xF;  // pixels x and x + 1
    to[x / 2] = std::uint8_t((two >> 2) << 4 | (two & 3));
  }
}
void NarrowGrey16(const std::uint8_t* from, std::uint32_t width, std::uint8_t* to) {
  const auto* grey = reinterpret_cast<const std::uint16_t*>(from);
  // 65535 is 255 * 257, so dividing by 257 maps the full range, and the 128 rounds to nearest: 128
  // gives 0, 129 gives 1 and 65535 gives 255.
  for (std::uint32_t x = 0; x < width; ++x) to[x] = std::uint8_t((grey[x] + 128u) / 257);
}

}  // namespace

// The stream handed back is borrowed from FWicStream or FFile and is not to be released by the
// caller. A memory stream reads the caller's bytes in place, so these must stay valid until the
// picture has been decoded.
DecodeResult WicPicture::OpenStream(const PictureInput& input, IStream** stream) {
  HRESULT hr = FFactory->CreateStream(FWicStream.put());
  if (FAILED(hr)) return FromHResult(hr);
  if (input.Memory) {
    hr = FWicStream->InitializeFromMemory(const_cast<BYTE*>(input.Memory), input.Size);
    if (FAILED(hr)) return FromHResult(hr);
    *stream = FWicStream.get();
    return DecodeResult::Ok;
  }
  const std::wstring name = Utf8ToWide(FileNameFromAnsi(input.FileName));
  if (name.empty()) return DecodeResult::ReadError;
  // The user may write, rename or delete the file while a picture stays open.
  hr = SHCreateStreamOnFileEx(name.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL,
                              FALSE, nullptr, FFile.put());
  // Whatever the reason, a file that does not open is a ReadError; FromHResult would call the
  // codes it does not list Corrupt.
  if (FAILED(hr)) return DecodeResult::ReadError;
  *stream = FFile.get();
  if (input.Offset == 0) return DecodeResult::Ok;
  // A picture inside a larger file, such as an archive, starts at the offset.
  STATSTG stat = {};
  // An offset at the end would leave a region of no bytes, and one past it would make the unsigned
  // subtraction below wrap to a huge length.
  if (FAILED(FFile->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart <= input.Offset)
    return DecodeResult::ReadError;
  ULARGE_INTEGER start, length;
  start.QuadPart = input.Offset;
  length.QuadPart = stat.cbSize.QuadPart - input.Offset;
  hr = FWicStream->InitializeFromIStreamRegion(FFile.get(), start, length);
  if (FAILED(hr)) return FromHResult(hr);
  *stream = FWicStream.get();
  return DecodeResult::Ok;
}

DecodeResult WicPicture::Open(const PictureInput& input) {
  HRESULT hr = CreateFactory(FFactory.put());
  if (FAILED(hr)) return DecodeResult::Internal;
  IStream* stream = nullptr;
  if (const DecodeResult r = OpenStream(input, &stream); r != DecodeResult::Ok) return r;
  // A fallback, used below only when the codec's metadata gives no orientation.
  const int storedOrientation = ReadStoredOrientation(stream);
  const LARGE_INTEGER start = {};
  // ReadStoredOrientation may leave the stream anywhere, and the decoder has to find the file's
  // signature at the start.
  hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr))
    hr = FFactory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                           FDecoder.put());
  if (FAILED(hr)) return FromHResult(hr);
  GUID container;
  hr = FDecoder->GetContainerFormat(&container);
  if (FAILED(hr) || !IsOurContainer(container)) return DecodeResult::UnknownFormat;
  // An icon holds one picture in several sizes: the largest shows it best.
  // Of other files the first picture is the one shown.
  const UINT frame = IsEqualGUID(container, GUID_ContainerFormatIco) ? LargestFrame() : 0;
  hr = FDecoder->GetFrame(frame, FFrame.put());
  if (SUCCEEDED(hr)) hr = FFrame->GetSize(&FStoredWidth, &FStoredHeight);
  if (FAILED(hr)) return FromHResult(hr);
  // ReadRows passes width and row numbers to WIC as signed INTs, and the DIB header holds both
  // sides as LONGs, so larger values would turn negative.
  if (FStoredWidth == 0 || FStoredHeight == 0 || FStoredWidth > 0x7FFFFFFF ||
      FStoredHeight > 0x7FFFFFFF)
    return DecodeResult::Corrupt;
  if (const DecodeResult r = ChooseLayout(); r != DecodeResult::Ok) return r;
  if (StoresOrientation(container)) {
    FOrientation = ReadOrientation(FFrame.get(), container);
    // With nothing told, the picture is shown as stored. That must be 1 and not 0, since ReadRows
    // takes every value but 1 as a picture to be turned.
    if (FOrientation == 0) FOrientation = storedOrientation ? storedOrientation : 1;
  }
  // A photo stored as 4000 x 3000 and shown on its side becomes 3000 x 4000. The densities belong
  // to the sides and are swapped with them below.
  FLayout.Width = SwapsSides(FOrientation) ? FStoredHeight : FStoredWidth;
  FLayout.Height = SwapsSides(FOrientation) ? FStoredWidth : FStoredHeight;
  if (FAILED(FFrame->GetResolution(&FLayout.DpiX, &FLayout.DpiY))) FLayout.DpiX = FLayout.DpiY = 0;
  FLayout.DpiX = Plausible(FLayout.DpiX);
  FLayout.DpiY = Plausible(FLayout.DpiY);
  if (SwapsSides(FOrientation)) std::swap(FLayout.DpiX, FLayout.DpiY);
  return DecodeResult::Ok;
}

// Frames that cannot be opened or measured are passed over, and 0 is the answer when none can be.
// Of equally large frames the first stays.
UINT WicPicture::LargestFrame() {
  UINT count = 0, largest = 0;
  std::uint64_t largestArea = 0;
  if (FAILED(FDecoder->GetFrameCount(&count))) return 0;
  // Some codecs decode a frame to tell its size; a real icon has a dozen or so.
  count = std::min(count, kMostIconSizes);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(FDecoder->GetFrame(i, frame.put())) || FAILED(frame->GetSize(&width, &height)))
      continue;
    // Multiplied in 64 bits, as two 32-bit sides can overflow a UINT.
    if (std::uint64_t(width) * height > largestArea) {
      largestArea = std::uint64_t(width) * height;
      largest = i;
    }
  }
  return largest;
}

DecodeResult WicPicture::ChooseLayout() {
  WICPixelFormatGUID format;
  HRESULT hr = FFrame->GetPixelFormat(&format);
  if (FAILED(hr)) return FromHResult(hr);
  for (const DirectFormat& direct : kDirect) {
    if (!IsEqualGUID(format, *direct.Format)) continue;
    FSource = FFrame.get();
    FSourceBits = direct.Bits;
    FLayout.BitCount = direct.Bits == 2 ? 4 : direct.Bits == 16 ? 8 : direct.Bits;
    if (direct.Grey) {
      // The ramp must match the values the rows will hold. 2-bit grey sits in 4-bit pixels but
      // still runs from 0 to 3, so it gets four colours; 16-bit grey is narrowed to 8 bits and
      // gets 256.
      FLayout.Palette = GreyRamp(FLayout.BitCount == 4 ? direct.Bits : FLayout.BitCount);
      return DecodeResult::Ok;
    }
    ComPtr<IWICPalette> palette;
    hr = FFactory->CreatePalette(palette.put());
    if (FAILED(hr)) return FromHResult(hr);
    // A frame without a palette of its own may use the one kept for the whole file.
    if (FAILED(FFrame->CopyPalette(palette.get()))) {
      hr = FDecoder->CopyPalette(palette.get());
      if (FAILED(hr)) return FromHResult(hr);
    }
    UINT count = 0;
    if (FAILED(palette->GetColorCount(&count)) || count == 0) return DecodeResult::Corrupt;
    // Colours that no pixel of this depth can name are dropped: a 1-bit frame keeps two, whatever
    // its palette lists.
    count = std::min<UINT>(count, 1u << direct.Bits);
    std::vector<WICColor> colors(count);
    if (FAILED(palette->GetColors(count, colors.data(), &count))) return DecodeResult::Corrupt;
    for (UINT i = 0; i < count; ++i) {
      const WICColor c = colors[i];
      // A WICColor is 0xAARRGGBB, while an RGBQUAD starts with blue: 0xFFFF8000 becomes 0x00,
      // 0x80, 0xFF. The alpha is dropped, as the fourth byte is reserved.
      FLayout.Palette.push_back({BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
    }
    return DecodeResult::Ok;
  }

  // Everything else is converted: to 8-bit grey, 32 bits with alpha or 24 bits.
  UINT channels = 3;
  // These starting values stand when the system cannot describe the format, which then becomes 24
  // bits without alpha.
  BOOL transparent = FALSE;
  ComPtr<IWICComponentInfo> info;
  if (SUCCEEDED(FFactory->CreateComponentInfo(format, info.put()))) {
    ComPtr<IWICPixelFormatInfo> pixelInfo;
    if (SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo,
                                       reinterpret_cast<void**>(pixelInfo.put()))))
      pixelInfo->GetChannelCount(&channels);
    ComPtr<IWICPixelFormatInfo2> pixelInfo2;
    if (SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo2,
                                       reinterpret_cast<void**>(pixelInfo2.put()))))
      pixelInfo2->SupportsTransparency(&transparent);
  }
  GUID target = GUID_WICPixelFormat24bppBGR;
  FLayout.BitCount = 24;
  // Tested before transparency, so a format of one channel becomes grey in either case.
  if (channels == 1) {
    target = GUID_WICPixelFormat8bppGray;
    FLayout.BitCount = 8;
    FLayout.Palette = GreyRamp(8);
  } else if (transparent) {
    target = GUID_WICPixelFormat32bppBGRA;
    FLayout.BitCount = 32;
  }
  // The source delivers the final depth from here on, so ReadRows needs no row buffer in between.
  FSourceBits = FLayout.BitCount;
  if (IsEqualGUID(format, target)) {
    FSource = FFrame.get();
    return DecodeResult::Ok;
  }
  return Convert(target);
}

bool WicPicture::Converts(IWICBitmapSource* from, const GUID& to,
                          ComPtr<IWICFormatConverter>& into) {
  if (FAILED(FFactory->CreateFormatConverter(into.put())) ||
      FAILED(into->Initialize(from, to, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom)))
    return false;
  // Some converters accept a pair of formats and only refuse when asked for pixels.
  std::uint8_t pixel[8];
  // Asks for one pixel as a trial. The 8 bytes are enough for each target used here, the widest
  // being 32 bits.
  const WICRect first = {0, 0, 1, 1};
  return SUCCEEDED(into->CopyPixels(&first, sizeof pixel, sizeof pixel, pixel));
}

DecodeResult WicPicture::Convert(const GUID& target) {
  // FViaBgra is filled only on the detour below. FConverter then draws its pixels through it while
  // ReadRows runs.
  if (Converts(FFrame.get(), target, FConverter)) {
    FSource = FConverter.get();
    return DecodeResult::Ok;
  }
  // What a converter cannot take at once it may take by way of 32-bit BGRA.
  if (!IsEqualGUID(target, GUID_WICPixelFormat32bppBGRA) &&
      Converts(FFrame.get(), GUID_WICPixelFormat32bppBGRA, FViaBgra) &&
      Converts(FViaBgra.get(), target, FConverter)) {
    FSource = FConverter.get();
    return DecodeResult::Ok;
  }
  return DecodeResult::UnknownFormat;
}

DecodeResult WicPicture::ReadRows(const DecodeProgress& progress, std::uint8_t* dib,
                                  std::size_t dibStride) {
  // Row lengths rounded up to whole bytes: as the codec delivers them, as stored but in the DIB's
  // depth, and as shown. A 2-bit row of 5 pixels takes 2 bytes from the codec and 3 at 4 bits. The
  // last two differ only when the sides are swapped.
  const std::size_t readBytes = (std::size_t(FStoredWidth) * FSourceBits + 7) / 8;
  const std::size_t storedBytes = (std::size_t(FStoredWidth) * FLayout.BitCount + 7) / 8;
  const std::size_t usedBytes = (std::size_t(FLayout.Width) * FLayout.BitCount + 7) / 8;
  // A turned photo is read whole first; otherwise each row goes straight to its place.
  std::unique_ptr<std::uint8_t[]> stored, narrow;
  if (FOrientation != 1) {
    stored.reset(new (std::nothrow) std::uint8_t[storedBytes * FStoredHeight]);
    if (!stored) return DecodeResult::NoMemory;
  }
  if (FSourceBits != FLayout.BitCount) {
    narrow.reset(new (std::nothrow) std::uint8_t[readBytes]);
    if (!narrow) return DecodeResult::NoMemory;
  }
  const int total = int(FStoredHeight);
  for (std::uint32_t y = 0; y < FStoredHeight; ++y) {
    if (y % kRowsPerProgress == 0 && progress && !progress(int(y), total))
      return DecodeResult::Cancelled;
    // Without turning, the top row goes to the end of the DIB: of 100 rows, y = 0 lands at
    // dibStride * 99.
    std::uint8_t* row =
        stored ? stored.get() + storedBytes * y : dib + dibStride * (FStoredHeight - 1 - y);
    const WICRect rect = {0, INT(y), INT(FStoredWidth), 1};
    // Where the depths differ the codec fills `narrow`, and one of the two calls below turns it
    // into `row`; otherwise it writes into `row` directly.
    const HRESULT hr =
        FSource->CopyPixels(&rect, UINT(readBytes), UINT(readBytes), narrow ? narrow.get() : row);
    if (FAILED(hr)) return FromHResult(hr);
    if (FSourceBits == 2) WidenTwoBits(narrow.get(), FStoredWidth, row);
    if (FSourceBits == 16) NarrowGrey16(narrow.get(), FStoredWidth, row);
    // The memory is the caller's and may hold old bytes, so the padding after each row is cleared.
    if (!stored) std::memset(row + usedBytes, 0, dibStride - usedBytes);
  }
  if (stored) {
    // Written top-down from the last DIB row with a negative stride: the DIB is bottom-up.
    std::uint8_t* lastRow = dib + dibStride * (FLayout.Height - 1);
    // For a turned picture the loop above wrote to `stored` and left the DIB alone, so its padding
    // is cleared here.
    for (std::uint32_t y = 0; y < FLayout.Height; ++y)
      std::memset(lastRow - dibStride * y + usedBytes, 0, dibStride - usedBytes);
    Reorient(FOrientation, stored.get(), FStoredWidth, FStoredHeight, storedBytes, FLayout.BitCount,
             lastRow, -std::ptrdiff_t(dibStride));
  }
  // A cancel counts even now, with all rows in place.
  if (progress && !progress(total, total)) return DecodeResult::Cancelled;
  return DecodeResult::Ok;
}

DecodeResult WicPicture::Decode(const DecodeProgress& progress, const DibMemory& memory) {
  // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives 16
  // bytes. With sides below 2^31 and at most 32 bits a pixel the 64-bit product cannot wrap, so
  // the size check below sees the true size.
  const std::uint64_t dibStride = (std::uint64_t(FLayout.Width) * FLayout.BitCount + 31) / 32 * 4;
  const std::uint64_t imageBytes = dibStride * FLayout.Height;
  if (imageBytes > kMaxImageBytes) return DecodeResult::NoMemory;
  const std::size_t headerBytes =
      sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * FLayout.Palette.size();
  std::uint8_t* header = nullptr;
  std::uint8_t* pixels = nullptr;
  if (!memory(headerBytes, std::size_t(imageBytes), header, pixels) || !header || !pixels)
    return DecodeResult::NoMemory;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(BITMAPINFOHEADER);
  info.biWidth = LONG(FLayout.Width);
  // A positive height marks the DIB as bottom-up, the order in which ReadRows places the rows.
  info.biHeight = LONG(FLayout.Height);
  info.biPlanes = 1;
  info.biBitCount = WORD(FLayout.BitCount);
  info.biCompression = BI_RGB;
  info.biSizeImage = DWORD(imageBytes);
  // Dots per inch become dots per metre, rounded: 96 / 0.0254 is 3779.5, stored as 3780. An
  // unknown density stays 0.
  info.biXPelsPerMeter = LONG(FLayout.DpiX / 0.0254 + 0.5);
  info.biYPelsPerMeter = LONG(FLayout.DpiY / 0.0254 + 0.5);
  // Must equal the number of colours copied below, because readers find the pixels behind that
  // many. 0 would mean a full palette at 8 bits or less; at 24 and 32 bits it says that there is
  // none.
  info.biClrUsed = DWORD(FLayout.Palette.size());
  std::memcpy(header, &info, sizeof info);
  if (!FLayout.Palette.empty())
    std::memcpy(header + sizeof info, FLayout.Palette.data(),
                sizeof(RGBQUAD) * FLayout.Palette.size());
  return ReadRows(progress, pixels, std::size_t(dibStride));
}
