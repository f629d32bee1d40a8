// What the program and its plug-in helper (kivotra-spihost.exe) say to
// each other. They share one block of memory: the program writes a request
// with a serial number into it and signals the request event; the helper
// answers in the same block, the request's operation first, sets the
// request's serial as the one answered and signals the reply event.
// Whatever runs in the helper may write into the block and signal the
// events, so the program takes only an answer to its own request, copies
// it at once and trusts nothing in it beyond what it checks. Pictures come back in a second block
// of the helper's, sized for each picture, whose handle the program
// duplicates out of the helper. Names travel as UTF-8; the helper makes
// the ANSI names plug-ins take.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace spihost {

enum class Op : std::uint32_t {
  Load = 1,  // path -> LoadState, version answer, filter
  Offer,     // path, file -> OfferState, supported, info result, record, text state, text
  Picture,   // path, file, preview, part (left, top, right, bottom; empty: whole), budget
             //   (low, high words) -> PictureState, result, then when handed over: header
             //   bytes, pixel bytes, mapping, its serial, its size, the part's left and top;
             //   when failed: the reason's kind (0: none), English, Japanese
};

enum LoadState : std::int32_t { kNotLoaded = 0, kNoInfoEntry = 1, kLoaded = 2 };
enum OfferState : std::int32_t { kNoEntry = 0, kCannotOpen = 1, kAsked = 2 };
enum TextState : std::int32_t { kNoText = 0, kText = 1, kTextUnlockable = 2 };
// Picture: how the plug-in's two blocks came back.
enum PictureState : std::int32_t {
  kPictureNoEntry = 0,
  kPictureFailed = 1,      // the plug-in answered an error
  kPictureBadBlocks = 2,   // success, but blocks missing, shared or not lockable
  kPictureHandedOver = 3,  // header then pixels in the picture block
};

// Set by the helper before it ends itself, so the program can tell why.
constexpr std::uint32_t kHeapCorrupted = 0xC0000374;  // the system's own code for it
constexpr std::uint32_t kAborted = 0xE0000003;        // abort(): an uncaught C++ exception

constexpr std::size_t kBlockSize = 64 * 1024;

struct Block {
  volatile LONG Progress;  // bumped by every progress call of the plug-in
  volatile LONG Abort;     // non-zero: progress calls ask the plug-in to stop
  volatile LONG Fault;     // why the helper ended itself, 0 when it did not
  std::uint32_t Size;      // bytes of Data in use
  std::uint32_t Serial;    // the request's, set by the program
  volatile LONG Answered;  // the serial of the request answered, set by the helper last
  std::uint8_t Data[kBlockSize - 24];
};

// Writes a message into a block's data. Fields are 32-bit numbers and
// length-counted byte strings; what does not fit is dropped, and the Reader
// finds the message short.
class Writer {
 public:
  explicit Writer(Block& block) : FBlock(block) { FBlock.Size = 0; }
  Writer& Number(std::uint32_t value) { return Bytes(&value, 4); }
  Writer& Text(const std::string& text) {
    Number(std::uint32_t(text.size()));
    return Bytes(text.data(), text.size());
  }
  Writer& Bytes(const void* data, std::size_t size) {
    if (size > sizeof FBlock.Data - FBlock.Size) return *this;
    std::memcpy(FBlock.Data + FBlock.Size, data, size);
    FBlock.Size += std::uint32_t(size);
    return *this;
  }

 private:
  Block& FBlock;
};

// Reads what a Writer wrote, never beyond the data: a short message reads
// as zeros and empty strings, and says so.
class Reader {
 public:
  explicit Reader(const Block& block)
      : FData(block.Data), FSize(block.Size <= sizeof block.Data ? block.Size : 0) {}
  std::uint32_t Number() {
    std::uint32_t value = 0;
    Bytes(&value, 4);
    return value;
  }
  std::string Text() {
    const std::uint32_t length = Number();
    if (length > FSize - FAt) {
      FComplete = false;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(FData + FAt), length);
    FAt += length;
    return text;
  }
  void Bytes(void* out, std::size_t size) {
    if (size > FSize - FAt) {
      std::memset(out, 0, size);
      FComplete = false;
      FAt = FSize;
      return;
    }
    std::memcpy(out, FData + FAt, size);
    FAt += size;
  }
  bool Complete() const { return FComplete; }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
  bool FComplete = true;
};

}  // namespace spihost
