// The platform's general picture loader: Windows bitmap files, recognised
// by their content whatever the file is called.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TBitmap;

// Decodes a whole bitmap file held in memory into out. False, with out
// untouched, for anything it cannot decode safely; out is empty only when
// the picture's memory could not be had.
bool DecodeBitmapFile(const std::uint8_t* data, std::size_t size, TBitmap& out);

// Reads the file and decodes it as above.
bool LoadPictureFile(const std::string& fileName, TBitmap& out);
