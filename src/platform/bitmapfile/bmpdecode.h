// The platform's general picture loader: Windows bitmap files, recognised
// by their content whatever the file is called.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bmpformat.h"
#include "platform/readcontext.h"
#include "platform/types.h"

class TBitmap;
class TStream;

// Rows `first` to `first + count - 1` of uncompressed pixel data, counted
// in storage order, from `rows` (the first of them; the last may lack its
// padding). `out` already has the picture's size.
void DecodeBitmapRows(const BitmapFormat& format, const std::uint32_t palette[256],
                      const std::uint8_t* rows, int first, int count, TBitmap& out);

// Run-length data, `size` bytes of it; pixels it never reaches keep colour
// entry 0. `out` already has the picture's size.
void DecodeBitmapRunLength(const BitmapFormat& format, const std::uint32_t palette[256],
                           const std::uint8_t* data, std::size_t size, TBitmap& out);

// Decodes a whole bitmap file held in memory into out. A failure, with out
// untouched, for anything it cannot decode safely; out is empty only when
// the picture's memory could not be had.
Failure DecodeBitmapFile(const std::uint8_t* data, std::size_t size, TBitmap& out,
                         const ReadContext& context = {});

// Pixel data read from the stream, whose position 0 is the file's first
// byte, into `out` (which gets the picture's size), a chunk of rows at a
// time. A failure when the stream ends early; `out` then holds part of it.
// Throws what the bitmap throws when its memory is refused.
Failure ReadBitmapPixels(TStream& stream, std::int64_t fileStart, const BitmapFormat& format,
                         const std::uint32_t palette[256], TBitmap& out,
                         const ReadContext& context);

// The part (inside the picture, rows counted from the top as shown) of
// uncompressed pixel data, the file starting at `fileStart` of the stream:
// only the part's rows are read, a chunk at a time, and only its columns
// decoded. `out` gets the part's size; a failure when the stream ends early.
Failure ReadBitmapPart(TStream& stream, std::int64_t fileStart, const BitmapFormat& format,
                       const std::uint32_t palette[256], const TRect& part, TBitmap& out,
                       const ReadContext& context);

// Decodes the bitmap file that the stream holds from its position to its
// end, reading the pixels row by row as they are decoded rather than into
// one block first. A failure for anything it cannot decode safely; out may
// have been resized when the stream delivers fewer bytes than its size
// promised.
Failure DecodeBitmapStream(TStream& stream, TBitmap& out, const ReadContext& context = {});
