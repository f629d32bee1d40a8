// One picture read through the system's codecs: the first frame, at the
// depth and with the colours a bitmap file can hold of it.
#pragma once
#include <windows.h>
#include <wincodec.h>

#include <cstdint>

#include "openpicture.h"
#include "platform/win32/scoped.h"

class WicPicture : public OpenPicture {
 public:
  DecodeResult Open(const PictureInput& input);
  const PictureLayout& Layout() const override { return FLayout; }
  using OpenPicture::Decode;
  DecodeResult Decode(const DecodeProgress& progress, const DibMemory& memory) override;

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
