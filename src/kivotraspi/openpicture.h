// A picture the plug-in has opened, through its own readers or the
// system's codecs, to be handed to the host as a DIB.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/bitmapfile/bmpwriter.h"
#include "platform/win32/scoped.h"

enum class DecodeResult { Ok, Cancelled, UnknownFormat, Corrupt, NoMemory, ReadError, Internal };

// Where the picture's bytes are: a file from an offset on, or a memory block.
struct PictureInput {
  const char* FileName = nullptr;  // ANSI code page, as the host hands it
  std::uint32_t Offset = 0;
  const std::uint8_t* Memory = nullptr;
  std::uint32_t Size = 0;
};

// What the decoded picture is, decided once it is open.
struct PictureLayout {
  std::uint32_t Width = 0, Height = 0;  // as shown, orientation applied
  int BitCount = 0;                     // 1, 4, 8, 24 or 32
  std::vector<RGBQUAD> Palette;         // for 1, 4 and 8 bits
  double DpiX = 0, DpiY = 0;
};

// Told rows done out of all; false stops the decoding.
using DecodeProgress = std::function<bool(int done, int total)>;

class OpenPicture {
 public:
  virtual ~OpenPicture() = default;
  virtual const PictureLayout& Layout() const = 0;
  // A bottom-up DIB in the memory `memory` gives for the sizes it is told.
  virtual DecodeResult Decode(const DecodeProgress& progress, const DibMemory& memory) = 0;
  // The same DIB: header and colour table in one local memory block, the
  // pixels in another.
  DecodeResult Decode(const DecodeProgress& progress, ScopedLocal& header, ScopedLocal& pixels);
};
