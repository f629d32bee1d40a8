// Writes a bitmap as a Windows bitmap file at a chosen depth.
#pragma once
#include <cstdint>
#include <string>

#include "platform/colortable.h"

class TBitmap;

// Depth 0 writes the bitmap's own format. True when the file was written.
// The hourglass shows meanwhile; WriteBitmapFile is the same without it,
// for callers off the window's thread.
bool WriteBitmapFile(const std::string& fileName, TBitmap& bitmap, int depth, const ColorTable* table);
bool SaveBitmapFile(const std::string& fileName, TBitmap& bitmap, int depth, const ColorTable* table);
