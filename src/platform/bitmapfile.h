// Bitmap files in the bitmap's own format, and the pieces of the file
// layout that every bitmap file writer shares.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "bmplayout.h"

class TBitmap;


// The 14-byte file header: "BM", file size, two reserved words, pixel offset.
void StoreFileHeader(std::uint8_t* out, std::uint32_t fileSize, std::uint32_t pixelOffset);

// 32 bits a pixel (blue, green, red, 0), uncompressed, bottom row first, no
// colour entries. False for an empty bitmap or when the file cannot be
// written; an earlier file of that name then stays as it was.
bool SaveBitmapToFile(const TBitmap& bitmap, const std::string& fileName);
