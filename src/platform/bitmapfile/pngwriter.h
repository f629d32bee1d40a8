// Writes a bitmap as a PNG file with the pixels and depth the bitmap file
// of it would have.
#pragma once
#include <string>

#include "platform/bitmapfile/colortable.h"
#include "platform/failure.h"
#include "platform/safefilewriter.h"

struct PixelRows;

// The PNG's bits a pixel for a source's bit count: 1, 2, 4 and 8 stay (a
// palette or grey), every other depth is 24-bit colour.
int PngWrittenDepth(int bitCount);

// `depth`, `table` as for WriteBitmapFile: a picture of up to 8 bits is
// indexed with the bitmap's colour entries (grey when they are the plain
// grey ramp of its depth), any other is RGB without alpha. Written through
// the safe writer (`isNew` as it takes it), with `modified` as its time
// when given.
Failure WritePngFile(const std::string& fileName, const PixelRows& bitmap, int depth,
                     const ColorTable* table, bool isNew = false,
                     const FileTime* modified = nullptr);
