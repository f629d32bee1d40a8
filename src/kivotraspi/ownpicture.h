// A picture read by the program's own readers, the very code and libraries
// of the Linux build (JPEG, PNG, TIFF, WebP, icons), so that a file gives
// the same picture on every system. Asked before the system's codecs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "openpicture.h"
#include "platform/bitmap.h"
#include "platform/failure.h"
#include "platform/memorybudget.h"
#include "platform/types.h"
#include "talpavcl/readers/picturesource.h"

class OwnPicture : public OpenPicture {
 public:
  // Whether one of the readers takes a file of these first bytes.
  static bool Takes(const std::uint8_t* head, std::size_t size);

  // Reads `needed` (a part of the picture as shown; none: the whole) and
  // holds no more than `budget` bytes while it does (0: what the system
  // gives). On failure Fault() is the reader's reason.
  DecodeResult Open(const PictureInput& input, const TRect* needed = nullptr,
                    std::uint64_t budget = 0);
  const Failure& Fault() const { return FFault; }
  // Where the part read lies in the picture as shown.
  std::int32_t Left() const { return FPicture.Left; }
  std::int32_t Top() const { return FPicture.Top; }

  const PictureLayout& Layout() const override { return FLayout; }
  using OpenPicture::Decode;
  DecodeResult Decode(const DecodeProgress& progress, const DibMemory& memory) override;

 private:
  DecodeResult Read(const PictureInput& input, const TRect* needed);

  std::unique_ptr<TMemoryBudget> FBudget;  // with the account, outlives the bitmap charged to it
  TMemoryAccount FAccount;
  TBitmap FBitmap;
  LoadedPicture FPicture;
  Failure FFault;
  PictureLayout FLayout;
};
