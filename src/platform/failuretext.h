// The words of every reason a file fails for, in one table per language
// (failuretext.cpp), as the clip outcomes' are: the fault sites name the
// reason and give its values, never a sentence of their own.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "failure.h"

enum class FaultText : std::uint8_t {
  // Opening and reading a file.
  NoFileName,
  NoSuchFile,
  NotRegularFile,
  CannotOpen,
  CannotRead,
  EmptyFile,
  NoReader,
  EndsEarly,  // %1 what (a FaultText's words) ends at byte %2 of %3
  // The memory, a stop, the write.
  NoMemory,
  NoMemoryForSize,  // %1 by %2
  OverBudget,       // %1 needed of a budget of %2
  BudgetTaken,      // the same
  Stopped,
  CannotWrite,  // %1: the system's cause in brackets, or nothing
  CutOutTooLarge,
  // Bitmaps.
  Bitmap,
  NotBitmap,
  BitmapHeaderSize,        // %1
  BitmapCompression,       // %1
  BitmapDepth,             // %1
  BitmapDepthCompression,  // %1 with %2
  BitmapPlanes,            // %1
  BitmapNoPixels,          // %1 by %2
  BitmapTooLarge,          // %1 by %2
  BitmapRunLengthTopDown,
  BitmapMask,            // %1
  BitmapPixelsInHeader,  // %1
  // GIF.
  GifBusy,
  GifHeader,
  GifEndsInBlock,
  GifEndsInImageData,
  GifUnknownBlock,
  GifCodeSize,
  GifUndefinedCode,
  // The codec readers: %1 the format, %2 what is wrong (its library's
  // words, or a FaultText's).
  BrokenData,
  BrokenIcon,  // %1 what is wrong
  FileEndsEarly,
  BadBitstream,
  BadAnimation,
  BadAnimationFrame,
  NoFrames,
  WebPFeature,
  IconNoPicture,
  IconNotIconForm,
  IconPicture,
  IconMask,
};

// A value put into a text: the same in both languages (a number, a
// library's message), or a text's own words in each.
struct FaultValue {
  FaultValue(std::string same) : English(same), Japanese(std::move(same)) {}
  FaultValue(const char* same) : FaultValue(std::string(same)) {}
  FaultValue(std::uint64_t number) : FaultValue(std::to_string(number)) {}
  FaultValue(std::int64_t number) : FaultValue(std::to_string(number)) {}
  FaultValue(std::uint32_t number) : FaultValue(std::uint64_t(number)) {}
  FaultValue(std::int32_t number) : FaultValue(std::int64_t(number)) {}
  FaultValue(FaultText words);
  std::string English, Japanese;
};

// The reason, "%1", "%2", "%3" of its words taken by the values in the
// order each language puts them.
Failure FailureOf(FaultText text, std::initializer_list<FaultValue> values = {});

class EFOpenError;
// Why a file could not be opened.
Failure OpenFailure(const EFOpenError& error);
