// The plug-in's exports: the host's calls turned into picture decodes.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#define KIVOTRA_SPI_PLUGIN
#include "openedpicture.h"
#include "ownpicture.h"
#include "platform/types.h"
#include "talpavcl/susie/spiapi.h"
#include "wiccodecs.h"
#include "wicpicture.h"

namespace {

// The plug-in's answers besides success, as hosts know them.
constexpr int kCancelled = 1;
constexpr int kUnknownFormat = 2;
constexpr int kBrokenData = 3;
constexpr int kNoMemory = 4;
constexpr int kReadError = 6;
constexpr int kInternalError = 8;

// The low three bits of the flags tell what the source is: 1 is memory, and every other value is
// taken as a file name.
constexpr unsigned kInputKindMask = 7;
constexpr unsigned kInputMemory = 1;
// What our own readers read, as the open dialog lists it.
constexpr struct {
  const char* Description;
  const char* Extensions;
} kOwnFormats[] = {{"JPEG", "*.jpg;*.jpeg;*.jpe;*.jfif"},
                   {"PNG", "*.png"},
                   {"TIFF", "*.tif;*.tiff"},
                   {"WebP", "*.webp"},
                   {"Icon", "*.ico"}};

// Hosts hand IsSupported this many of a file's first bytes.
constexpr std::size_t kHeadBytes = 2048;

// Internal leaves the switch and ends at kInternalError, as would a value that has no case of its
// own.
int Answer(DecodeResult r) {
  switch (r) {
    case DecodeResult::Ok: return kSpiSuccess;
    case DecodeResult::Cancelled: return kCancelled;
    case DecodeResult::UnknownFormat: return kUnknownFormat;
    case DecodeResult::Corrupt: return kBrokenData;
    case DecodeResult::NoMemory: return kNoMemory;
    case DecodeResult::ReadError: return kReadError;
    case DecodeResult::Internal: break;
  }
  return kInternalError;
}

// Copies what fits beside the closing zero and returns the bytes written without it. Cut after
// ';', "*.tif;*.tiff" in a buffer of 10 starts with n = 9, finds the separator at 5 and gives
// "*.tif" with the answer 5.
int PutText(const std::string& text, LPSTR buffer, int length, char cutAfter = '\0') {
  if (!buffer || length <= 0) return 0;
  int n = std::min(int(text.size()), length - 1);
  // A list too long for the buffer loses whole items from its end.
  if (cutAfter && n < int(text.size())) {
    // The search starts at n itself, so an item that ends exactly where the room does is kept
    // whole. With no separator in reach the text is simply cut at n.
    const std::size_t last = text.rfind(cutAfter, std::size_t(n));
    if (last != std::string::npos && last > 0) n = int(last);
  }
  std::memcpy(buffer, text.data(), std::size_t(n));
  buffer[n] = '\0';
  return n;
}

// One argument serves as the length of a memory block or the offset in a file, so 0 is refused for
// memory but means the start for a file. Only the fields of the kind at hand are set: the input
// must come in fresh, since later code tells the kinds apart by Memory. The source is borrowed,
// not copied.
bool ReadInput(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, PictureInput& input) {
  if (!source) return false;
  if ((flags & kInputKindMask) == kInputMemory) {
    if (offsetOrLength <= 0) return false;
    input.Memory = reinterpret_cast<const std::uint8_t*>(source);
    input.Size = std::uint32_t(offsetOrLength);
  } else {
    if (offsetOrLength < 0) return false;
    input.FileName = source;
    input.Offset = std::uint32_t(offsetOrLength);
  }
  return true;
}

// The file by our own readers when one takes it, else by the system's codecs.
// A file inside another (an offset) is the codecs' alone.
DecodeResult Open(const PictureInput& input, std::unique_ptr<OpenPicture>& opened) {
  // OwnPicture reads a file from its start and does not look at Offset, so it would see the outer
  // file instead of the picture inside.
  if (input.Memory || input.Offset == 0) {
    auto own = std::make_unique<OwnPicture>();
    const DecodeResult r = own->Open(input);
    opened = std::move(own);
    // Only an unknown format goes on to the codecs. A broken file or a lack of memory is final,
    // and `opened` then holds a picture that failed to open, so callers must check the result
    // first.
    if (r != DecodeResult::UnknownFormat) return r;
  }
  auto wic = std::make_unique<WicPicture>();
  const DecodeResult r = wic->Open(input);
  opened = std::move(wic);
  return r;
}

// The host's callback returns 0 to go on, a DecodeProgress returns true. Without a callback the
// function is empty, which the decoders test for before they call it.
DecodeProgress Told(SpiProgressCallback progress, std::int32_t data) {
  if (!progress) return {};
  return [progress, data](int done, int total) { return progress(done, total, data) == 0; };
}

// The picture the host asks for, opened already by GetPictureInfo or now,
// decoded by `decode`.
template <typename Decoding>
int Decode(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, SpiProgressCallback progress,
           std::int32_t data, const Decoding& decode) {
  PictureInput input;
  if (!ReadInput(source, offsetOrLength, flags, input)) return kReadError;
  // Null is no error here: it only means that the picture has still to be opened.
  std::unique_ptr<OpenPicture> picture = TakeOpened(input);
  if (!picture)
    if (const DecodeResult r = Open(input, picture); r != DecodeResult::Ok) return Answer(r);
  return Answer(decode(*picture, Told(progress, data)));
}

// The host's memory, asked once for the whole DIB.
DibMemory HostMemory(SpiPictureMemory memory, void* memoryData) {
  return [memory, memoryData](std::size_t headerBytes, std::size_t pixelBytes,
                              std::uint8_t*& header, std::uint8_t*& pixels) {
    header = static_cast<std::uint8_t*>(
        memory(std::uint32_t(headerBytes), std::uint32_t(pixelBytes), memoryData));
    // The pixels follow the header and the palette in the same block. WicPicture asks 40 + 4 * 256
    // = 1064 header bytes for 256 colours, so its pixels then start at byte 1064.
    pixels = header ? header + headerBytes : nullptr;
    return header != nullptr;
  };
}

// Both texts are cut to the size of their fields, the closing zero included.
void PutReason(const Failure& fault, SpiPartAnswer& answer) {
  answer.FailureKind = std::int32_t(fault.Kind);
  PutText(fault.English, answer.English, int(sizeof answer.English));
  PutText(fault.Japanese, answer.Japanese, int(sizeof answer.Japanese));
}

int Decode(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, HLOCAL* header,
           HLOCAL* pixels, SpiProgressCallback progress, std::int32_t data) {
  // Past this check both handles are cleared before anything else can fail, so the later error
  // answers leave the host with null handles.
  if (!header || !pixels) return kInternalError;
  *header = *pixels = nullptr;
  return Decode(source, offsetOrLength, flags, progress, data,
                [&](OpenPicture& picture, const DecodeProgress& told) {
                  // The blocks belong to this scope until the decoding has succeeded; only then
                  // are they released to the host. A cancelled or failed decode hands over
                  // neither.
                  ScopedLocal headerBlock, pixelBlock;
                  const DecodeResult r = picture.Decode(told, headerBlock, pixelBlock);
                  if (r != DecodeResult::Ok) return r;
                  *header = headerBlock.release();
                  *pixels = pixelBlock.release();
                  return r;
                });
}

}  // namespace

extern "C" {

// Our own readers' formats, then the other formats of the system's codecs.
int WINAPI GetPluginInfo(int index, LPSTR buffer, int bufferLength) {
  if (index == 0) return PutText("00IN", buffer, bufferLength);
  if (index == 1)
    return PutText("Kivotra: JPEG, PNG, TIFF, WebP, icons and Windows Imaging Component", buffer,
                   bufferLength);
  if (index < 2) return 0;
  // From 2 on each format takes two indexes, the even one for its patterns and the odd one for its
  // description. 2 and 3 give k = 0 (JPEG), 10 and 11 give k = 4 (icons), and 12 is the first
  // format that only the codecs read.
  std::size_t k = std::size_t(index / 2 - 1);
  const char* description = nullptr;
  const char* extensions = nullptr;
  if (k < std::size(kOwnFormats)) {
    description = kOwnFormats[k].Description;
    extensions = kOwnFormats[k].Extensions;
  } else {
    k -= std::size(kOwnFormats);
    for (const Codec& codec : Codecs()) {
      // A codec whose format was listed above is skipped before k is touched, so it takes up no
      // index. For the others k counts down, and the loop goes on to the answer at the one that
      // finds it 0.
      if (codec.OwnReadersRead || k--) continue;
      description = codec.Description.c_str();
      extensions = codec.Extensions.c_str();
      break;
    }
  }
  // The index lies past the last format.
  if (!description) return 0;
  if (index % 2) return PutText(description, buffer, bufferLength);
  return PutText(extensions, buffer, bufferLength, ';');
}

int WINAPI IsSupported(LPCSTR fileName, std::uint32_t handleOrBytes) {
  std::uint8_t head[kHeadBytes];
  std::size_t size = 0;
  // A value below 0x10000 is a file handle, a larger one the address of the head bytes: 0x124 is a
  // handle, 0xA31000 an address. Windows keeps the lowest 64 KB of the address space unmapped, so
  // the two cannot be confused.
  if ((handleOrBytes & 0xFFFF0000u) == 0) {
    // The host's open file: read its head and leave its position as it was.
    const HANDLE file = reinterpret_cast<HANDLE>(std::uintptr_t(handleOrBytes));
    LARGE_INTEGER zero = {}, at = {};
    // A move by zero from the current position changes nothing and only reports where the file
    // stands.
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return 0;
    DWORD got = 0;
    const bool read = SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) &&
                      ReadFile(file, head, DWORD(sizeof head), &got, nullptr);
    // Done before the read's result is looked at, so that a failed read restores the position too.
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    if (!read) return 0;
    size = got;
  } else {
    // No length comes with the address: the host must have kHeadBytes readable bytes there, even
    // for a shorter file.
    std::memcpy(head, reinterpret_cast<const void*>(std::uintptr_t(handleOrBytes)), sizeof head);
    size = sizeof head;
  }
  return OwnPicture::Takes(head, size) || RecognisedByCodecs(fileName ? fileName : "", head, size)
             ? 1
             : 0;
}

int WINAPI GetPictureInfo(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                          PictureInfo* info) {
  if (!info) return kInternalError;
  PictureInput input;
  if (!ReadInput(source, offsetOrLength, flags, input)) return kReadError;
  std::unique_ptr<OpenPicture> picture;
  if (const DecodeResult r = Open(input, picture); r != DecodeResult::Ok) return Answer(r);
  const PictureLayout& layout = picture->Layout();
  *info = PictureInfo{};
  info->Width = std::int32_t(layout.Width);
  info->Height = std::int32_t(layout.Height);
  // Rounded to the nearest whole number. WicPicture lets only densities below 65535 through, so
  // the rounded value still fits 16 bits.
  info->XDensity = std::uint16_t(layout.DpiX + 0.5);
  info->YDensity = std::uint16_t(layout.DpiY + 0.5);
  info->ColorDepth = std::int16_t(layout.BitCount);
  // The picture is moved away here, so neither it nor `layout` may be used below this line.
  KeepOpened(input, std::move(picture));
  return kSpiSuccess;
}

int WINAPI GetPicture(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, HLOCAL* header,
                      HLOCAL* pixels, SpiProgressCallback progress, std::int32_t data) {
  return Decode(source, offsetOrLength, flags, header, pixels, progress, data);
}

// No codec keeps a smaller picture worth showing instead: the preview is the picture.
int WINAPI GetPreview(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, HLOCAL* header,
                      HLOCAL* pixels, SpiProgressCallback progress, std::int32_t data) {
  return Decode(source, offsetOrLength, flags, header, pixels, progress, data);
}

int WINAPI GetPictureInto(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                          SpiPictureMemory memory, void* memoryData, SpiProgressCallback progress,
                          std::int32_t data) {
  if (!memory) return kInternalError;
  // The same path as GetPicture, a picture kept by GetPictureInfo included, but the DIB goes into
  // a single block that the host provides.
  return Decode(source, offsetOrLength, flags, progress, data,
                [&](OpenPicture& picture, const DecodeProgress& told) {
                  return picture.Decode(told, HostMemory(memory, memoryData));
                });
}

// Our readers read only the part; the system's codecs give the whole.
int WINAPI GetPicturePart(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                          const SpiPicturePart* part, SpiPartAnswer* answer,
                          SpiPictureMemory memory, void* memoryData, SpiProgressCallback progress,
                          std::int32_t data) {
  if (!part || !answer || !memory) return kInternalError;
  *answer = SpiPartAnswer{};
  PictureInput input;
  if (!ReadInput(source, offsetOrLength, flags, input)) return kReadError;
  const TRect needed(part->Left, part->Top, part->Right, part->Bottom);
  // An empty or reversed rectangle asks for the whole picture, as 0, 0, 0, 0 does.
  const bool whole = needed.Left >= needed.Right || needed.Top >= needed.Bottom;
  // A picture kept by GetPictureInfo is not taken here: it was opened whole and without this
  // call's budget.
  std::unique_ptr<OpenPicture> picture;
  if (input.Memory || input.Offset == 0) {
    auto own = std::make_unique<OwnPicture>();
    const DecodeResult r = own->Open(input, whole ? nullptr : &needed, part->Budget);
    // An unknown format is not reported as a reason, for the codecs still get their turn.
    if (r != DecodeResult::Ok && r != DecodeResult::UnknownFormat) {
      PutReason(own->Fault(), *answer);
      return Answer(r);
    }
    answer->Left = own->Left();
    answer->Top = own->Top();
    if (r == DecodeResult::Ok) picture = std::move(own);
  }
  // WicPicture takes neither the rectangle nor the budget, and has no Failure to report: when it
  // fails, the host gets the return code alone.
  if (!picture) {
    auto wic = std::make_unique<WicPicture>();
    if (const DecodeResult r = wic->Open(input); r != DecodeResult::Ok) return Answer(r);
    picture = std::move(wic);
  }
  return Answer(picture->Decode(Told(progress, data), HostMemory(memory, memoryData)));
}
}
