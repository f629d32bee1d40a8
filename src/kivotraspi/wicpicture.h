// One picture read through the system's codecs: the first frame, at the
// depth and with the colours a bitmap file can hold of it.
#pragma once
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win32/scoped.h"

enum class DecodeResult { Ok, Cancelled, UnknownFormat, Corrupt, NoMemory, ReadError, Internal };

// Where the picture's bytes are: a file from an offset on, or a memory block.
struct PictureInput {
  const char* FileName = nullptr;  // ANSI code page, as the host hands it
  std::uint32_t Offset = 0;
  const std::uint8_t* Memory = nullptr;
  std::uint32_t Size = 0;
};

// What the decoded picture is, decided once from the frame.
struct PictureLayout {
  std::uint32_t Width = 0, Height = 0;  // as shown, orientation applied
  int BitCount = 0;                     // 1, 4, 8, 24 or 32
  std::vector<RGBQUAD> Palette;         // for 1, 4 and 8 bits
  double DpiX = 0, DpiY = 0;
};

// Where a decoded DIB goes: memory for its header (with the colour table)
// and for its pixel rows, of the sizes given; false when there is none.
using DibMemory = std::function<bool(std::size_t headerBytes, std::size_t pixelBytes,
                                     std::uint8_t*& header, std::uint8_t*& pixels)>;

// Told rows done out of all; false stops the decoding.
using DecodeProgress = std::function<bool(int done, int total)>;

class WicPicture {
 public:
  DecodeResult Open(const PictureInput& input);
  const PictureLayout& Layout() const { return FLayout; }

  // A bottom-up DIB: header and colour table in one local memory block,
  // the pixels in another.
  DecodeResult Decode(const DecodeProgress& progress, ScopedLocal& header, ScopedLocal& pixels);
  // The same DIB in memory `memory` gives for the sizes it is told.
  DecodeResult Decode(const DecodeProgress& progress, const DibMemory& memory);

 private:
  DecodeResult OpenStream(const PictureInput& input, IStream** stream);
  UINT LargestFrame();
  DecodeResult ChooseLayout();
  DecodeResult Convert(const GUID& target);
  bool Converts(IWICBitmapSource* from, const GUID& to, ComPtr<IWICFormatConverter>& into);
  DecodeResult ReadRows(const DecodeProgress& progress, std::uint8_t* dib, std::size_t dibStride);

  ComPtr<IWICImagingFactory> FFactory;
  ComPtr<IStream> FFile;
  ComPtr<IWICStream> FWicStream;  // over memory, or over a region of the file
  ComPtr<IWICBitmapDecoder> FDecoder;
  ComPtr<IWICBitmapFrameDecode> FFrame;
  ComPtr<IWICFormatConverter> FViaBgra, FConverter;
  IWICBitmapSource* FSource = nullptr;  // the frame or its converter
  int FSourceBits = 0;                  // per pixel as read; 2 is widened to 4
  int FOrientation = 1;
  std::uint32_t FStoredWidth = 0, FStoredHeight = 0;
  PictureLayout FLayout;
};
