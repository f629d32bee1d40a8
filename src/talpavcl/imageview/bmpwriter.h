// Writes a bitmap as a Windows bitmap file at a chosen depth.
#pragma once
#include <cstdint>
#include <string>

#include "platform/colortable.h"

class TBitmap;

// Depth 0 writes the bitmap's own format. True when the file was written.
bool SaveBitmapFile(const std::string& fileName, TBitmap& bitmap, int depth, const ColorTable* table);
