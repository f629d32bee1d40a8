// The platform's general picture loader: Windows bitmap files, recognised
// by their content whatever the file is called.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class TBitmap;
class TStream;

// Decodes a whole bitmap file held in memory into out. False, with out
// untouched, for anything it cannot decode safely; out is empty only when
// the picture's memory could not be had.
bool DecodeBitmapFile(const std::uint8_t* data, std::size_t size, TBitmap& out);

// Decodes the bitmap file that the stream holds from its position to its
// end, reading the pixels row by row as they are decoded rather than into
// one block first. False for anything it cannot decode safely; out may have
// been resized when the stream delivers fewer bytes than its size promised.
bool DecodeBitmapStream(TStream& stream, TBitmap& out);

// Reads the file and decodes it as above.
bool LoadPictureFile(const std::string& fileName, TBitmap& out);
