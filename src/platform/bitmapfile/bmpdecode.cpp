/*
 * Turns bitmap file bytes, from memory or from a stream, into top-down rows of 0x00RRGGBB. Both
 * entry points parse the header first, then read the palette, size the bitmap and decode the
 * pixels, and they announce the change only after success. Uncompressed rows pass through
 * RowDecoder, which a stream feeds in chunks. Run-length data is decoded from one block, since its
 * records have no fixed row size to cut at.
 */
#include "bmpdecode.h"

#include <algorithm>
#include <memory>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/streams.h"

namespace {

// Rows are read this much at a time, so the file's bytes pass through a
// buffer that stays in the cache instead of a copy of the whole file.
constexpr std::size_t kChunkBytes = 256 * 1024;

// One colour channel of a bit-field pixel, reduced to at most 8 significant
// bits and scaled to 0..255 through a table.
class Channel {
 public:
  // Finds the lowest unbroken run of set bits and builds the scale table for it. Mask 0xF800 gives
  // low 11, 5 bits, a shift of 11 and an FMask of 31; the value 16 then becomes (16 * 255 + 15) /
  // 31 = 132.
  explicit Channel(std::uint32_t fieldMask) {
    if (fieldMask == 0) return;  // a missing channel reads 0
    const int low = LowestSetBit(fieldMask);
    int bits = 0;
    while (bits < 32 - low && ((fieldMask >> (low + bits)) & 1)) ++bits;
    // Wider fields keep their top 8 bits: exact for 8, within a level beyond.
    FShift = low + std::max(0, bits - 8);
    FMask = (1u << std::min(bits, 8)) - 1;
    // Adding FMask / 2 rounds to the nearest level, and the largest value comes out as exactly
    // 255.
    for (std::uint32_t v = 0; v <= FMask; ++v)
      FScale[v] = std::uint8_t((v * 255 + FMask / 2) / FMask);
  }
  // The mask keeps the index within FMask, so at most 255. For a missing channel both FMask and
  // the table are 0, and so is the result.
  std::uint32_t operator()(std::uint32_t pixel) const { return FScale[(pixel >> FShift) & FMask]; }

 private:
  int FShift = 0;
  std::uint32_t FMask = 0;  // after the shift
  std::uint8_t FScale[256] = {};
};

// `count` pixels from pixel `left` of a row of `Bits`-bit indexes.
template <int Bits>
void PackedRow(const std::uint8_t* row, int left, int count, std::uint32_t* d,
               const std::uint32_t* palette) {
  // Pixels are packed from the high bits down, so pixel k of a byte is shifted right by 8 - Bits *
  // (k + 1).
  constexpr int perByte = 8 / Bits;
  constexpr unsigned mask = (1u << Bits) - 1;
  const std::uint8_t* s = row + left / perByte;
  int x = 0;
  // The first column may lie inside a byte. With 1-bit pixels and `left` 10, `s` is byte 1 and k
  // starts at 2, so the first shift is 5. The test on `count` matters when the whole run ends
  // within this byte.
  if (const int within = left % perByte) {
    const unsigned v = *s++;
    for (int k = within; k < perByte && x < count; ++k, ++x)
      d[x] = palette[(v >> (8 - Bits * (k + 1))) & mask];
  }
  for (; x + perByte <= count; x += perByte) {
    const unsigned v = *s++;
    for (int k = 0; k < perByte; ++k) d[x + k] = palette[(v >> (8 - Bits * (k + 1))) & mask];
  }
  // The last byte is read only when pixels are still due, so a run that ends on a byte boundary
  // reads nothing beyond it.
  if (x < count) {
    const unsigned v = *s;
    for (int k = 0; x + k < count; ++k) d[x + k] = palette[(v >> (8 - Bits * (k + 1))) & mask];
  }
}

// Turns stored rows of uncompressed pixels into 0x00RRGGBB, whole or a run
// of their columns.
class RowDecoder {
 public:
  RowDecoder(const BitmapFormat& f, const std::uint32_t palette[256])
      : FBitCount(f.BitCount),
        FPalette(palette),
        FRed(f.Masks[0]),
        FGreen(f.Masks[1]),
        FBlue(f.Masks[2]),
        FPlain32(f.BitCount == 32 && f.Masks[0] == 0xFF0000 && f.Masks[1] == 0xFF00 &&
                 f.Masks[2] == 0xFF) {}

  void Decode(const std::uint8_t* row, int left, int count, std::uint32_t* d) const {
    const int w = count;
    // Used from 8 bits up. Below that the division gives 0, and PackedRow finds its own starting
    // byte from `left`.
    const std::uint8_t* s = row + std::size_t(left) * std::size_t(FBitCount / 8);
    switch (FBitCount) {
      case 1: PackedRow<1>(row, left, count, d, FPalette); break;
      case 2: PackedRow<2>(row, left, count, d, FPalette); break;
      case 4: PackedRow<4>(row, left, count, d, FPalette); break;
      case 8:
        for (int x = 0; x < w; ++x) d[x] = FPalette[s[x]];
        break;
      case 16:
        for (int x = 0; x < w; ++x, s += 2) {
          const std::uint32_t v = LoadLE16(s);
          d[x] = (FRed(v) << 16) | (FGreen(v) << 8) | FBlue(v);
        }
        break;
      case 24: {
        // Four pixels from three words.
        int x = 0;
        // The words are little-endian, so the top byte of `a` is the second pixel's blue, and the
        // low half of `b` holds its green and red.
        for (; x + 4 <= w; x += 4, s += 12) {
          const std::uint32_t a = LoadLE32(s), b = LoadLE32(s + 4), c = LoadLE32(s + 8);
          d[x] = a & 0xFFFFFF;
          d[x + 1] = (a >> 24) | ((b & 0xFFFF) << 8);
          d[x + 2] = (b >> 16) | ((c & 0xFF) << 16);
          d[x + 3] = c >> 8;
        }
        // The remaining one to three pixels are read byte by byte, because a word load could run
        // past a last row stored without padding.
        for (; x < w; ++x, s += 3)
          d[x] = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[2]) << 16);
        break;
      }
      case 32:
        // These masks already match the bitmap's own layout, so clearing the top byte replaces
        // three table lookups.
        if (FPlain32) {
          for (int x = 0; x < w; ++x, s += 4) d[x] = LoadLE32(s) & 0xFFFFFF;
        } else {
          for (int x = 0; x < w; ++x, s += 4) {
            const std::uint32_t v = LoadLE32(s);
            d[x] = (FRed(v) << 16) | (FGreen(v) << 8) | FBlue(v);
          }
        }
        break;
    }
  }

 private:
  const int FBitCount;
  const std::uint32_t* const FPalette;
  const Channel FRed, FGreen, FBlue;
  const bool FPlain32;
};

}  // namespace

void DecodeBitmapRows(const BitmapFormat& f, const std::uint32_t palette[256],
                      const std::uint8_t* rows, int first, int count, TBitmap& out) {
  const std::size_t stride = std::size_t(f.Stride());
  const RowDecoder decoder(f, palette);
  for (int row = first; row < first + count; ++row)
    decoder.Decode(rows + std::size_t(row - first) * stride, 0, f.Width,
                   out.ScanLine(f.TopDown ? row : f.Height - 1 - row));
}

// Pixels the stream never reaches keep colour index 0 (black at 24 bits),
// so the picture stays expressible in its own colour table. A run or an
// absolute pixel of OS/2's 24-bit kind is three bytes, blue, green, red.
void DecodeBitmapRunLength(const BitmapFormat& f, const std::uint32_t palette[256],
                           const std::uint8_t* data, std::size_t size, TBitmap& out) {
  const bool rle4 = f.Compression == kBiRle4, rle24 = f.Compression == kBiRle24;
  const std::int64_t w = f.Width, h = f.Height;
  std::fill(out.Bits(), out.Bits() + std::size_t(w) * std::size_t(h), palette[0]);
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + size;
  // Both are 64 bits wide because runs and jumps may carry them past the picture's edge; they are
  // compared with w and h before a pixel is written.
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](std::uint32_t* row, std::int64_t at, std::uint32_t colour) {
    if (at < w) row[at] = colour;
  };
  auto rgb = [](const std::uint8_t* b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16;
  };
  // A record takes at least two bytes. Testing y here, after an end of line or a jump may have
  // raised it, keeps ScanLine inside the picture.
  while (end - p >= 2 && y < h) {
    const unsigned count = p[0];
    std::uint32_t* row = out.ScanLine(int(h - 1 - y));
    if (count > 0) {
      if (rle24 && end - p < 4) break;
      const std::uint32_t colour = rle24 ? rgb(p + 1) : palette[p[1]];
      const unsigned code = p[1];
      p += rle24 ? 4 : 2;
      // Clips the run at the right edge. With w 10, x 8 and a count of 5, two pixels are drawn and
      // x still moves on to 13, so later pixels of the row are dropped until a new line begins.
      const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(0, w - x));
      if (rle4) {
        // A 4-bit run alternates two colours, the high half of the byte first.
        for (std::int64_t k = 0; k < n; ++k)
          put(row, x + k, palette[(k & 1) ? (code & 15) : (code >> 4)]);
      } else if (n > 0) {
        std::fill(row + x, row + x + n, colour);
      }
      x += count;
      continue;
    }
    const unsigned code = p[1];
    p += 2;
    if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      break;
    } else if (code == 2) {
      // A jump adds to the current position, right by the first byte and up by the second. The
      // pixels it skips keep the colour filled in at the start.
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, and a fourth pads them to an even length.
      const std::size_t bytes = rle4 ? (code + 1) / 2 : rle24 ? 3 * code : code;
      const std::size_t available = std::min<std::size_t>(bytes, std::size_t(end - p));
      // When the data ends inside the record, just the pixels that are fully present are drawn: 7
      // bytes of 24-bit data give 2.
      const unsigned pixels = rle4    ? unsigned(std::min<std::size_t>(code, available * 2))
                              : rle24 ? unsigned(available / 3)
                                      : unsigned(available);
      for (unsigned k = 0; k < pixels; ++k) {
        const std::uint32_t colour = rle24  ? rgb(p + 3 * k)
                                     : rle4 ? palette[(k & 1) ? (p[k / 2] & 15) : (p[k / 2] >> 4)]
                                            : palette[p[k]];
        put(row, x + k, colour);
      }
      x += code;
      if (available < bytes) break;
      p += bytes + (bytes & 1);
      // The final padding byte may be missing, which would leave p one past the end.
      if (p > end) p = end;
    }
  }
}

Failure DecodeBitmapFile(const std::uint8_t* data, std::size_t size, TBitmap& out,
                         const ReadContext& context) {
  BitmapFormat f;
  // The size goes in twice, as the bytes at hand and as the file's length, which are the same
  // here. Parsing comes before SetSize, so a bad header leaves `out` alone.
  if (Failure bad = ParseBitmapFile(data, size, size, f); !bad.Ok()) return bad;
  std::uint32_t palette[256];
  ReadBitmapPalette(f, data + kFileHeaderSize, palette);
  try {
    out.SetSize(f.Width, f.Height, context);
  } catch (const EFailure& e) {
    return e.Reason();
  }
  const std::uint8_t* pixels = data + f.DataOffset;
  if (f.RunLength())
    DecodeBitmapRunLength(f, palette, pixels, std::size_t(f.DataSize), out);
  else
    DecodeBitmapRows(f, palette, pixels, 0, f.Height, out);
  // Called after the last pixel is written, so a listener sees the finished picture.
  out.Changed();
  return {};
}

Failure ReadBitmapPixels(TStream& stream, std::int64_t fileStart, const BitmapFormat& f,
                         const std::uint32_t palette[256], TBitmap& out,
                         const ReadContext& context) {
  if (!f.RunLength())
    return ReadBitmapPart(stream, fileStart, f, palette, TRect(0, 0, f.Width, f.Height), out,
                          context);
  // The pixels need no clearing, since the run-length decoder first fills the whole picture with
  // colour entry 0.
  out.SetSizeForOverwrite(f.Width, f.Height, context);
  stream.Seek(fileStart + std::int64_t(f.DataOffset));
  // DataSize is compared before it is narrowed, as a 32-bit size_t could not hold every 64-bit
  // value.
  if (f.DataSize > SIZE_MAX) return NoMemoryFailure(f.Width, f.Height);
  const std::size_t size = std::size_t(f.DataSize);
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size ? size : 1]);
  const std::size_t read = stream.Read(data.get(), size);
  if (read != size)  // the file shrank under us
    return EndsEarly(FaultText::Bitmap, f.DataOffset + read, f.DataOffset + f.DataSize);
  DecodeBitmapRunLength(f, palette, data.get(), size, out);
  return {};
}

Failure ReadBitmapPart(TStream& stream, std::int64_t fileStart, const BitmapFormat& f,
                       const std::uint32_t palette[256], const TRect& part, TBitmap& out,
                       const ReadContext& context) {
  const int width = part.Right - part.Left, height = part.Bottom - part.Top;
  // Every pixel is decoded over, so the block is neither cleared nor, for
  // a picture no larger than the last, made anew.
  out.SetSizeForOverwrite(width, height, context);
  const std::uint64_t stride = f.Stride();
  // The part's rows lie together in the file, in storage order.
  const int first = f.TopDown ? part.Top : f.Height - part.Bottom;
  const std::uint64_t start = std::uint64_t(first) * stride;
  stream.Seek(fileStart + std::int64_t(f.DataOffset + start));
  // At least one row, even when a single row is longer than the chunk size. A stride of 3000 gives
  // 87 rows.
  const int rowsPerChunk = int(std::max<std::uint64_t>(1, kChunkBytes / stride));
  std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[std::size_t(rowsPerChunk * stride)]);
  const RowDecoder decoder(f, palette);
  for (int done = 0; done < height; done += rowsPerChunk) {
    const int rows = std::min(rowsPerChunk, height - done);
    const std::uint64_t at = start + std::uint64_t(done) * stride;
    // The picture's last row may come without its padding.
    const std::size_t bytes = std::size_t(std::min(f.DataSize - at, std::uint64_t(rows) * stride));
    const std::size_t read = stream.Read(chunk.get(), bytes);
    if (read != bytes)  // the file shrank under us
      return EndsEarly(FaultText::Bitmap, f.DataOffset + at + read, f.DataOffset + f.DataSize);
    for (int i = 0; i < rows; ++i) {
      const int stored = first + done + i;
      const int shown = f.TopDown ? stored : f.Height - 1 - stored;
      decoder.Decode(chunk.get() + std::size_t(i) * stride, part.Left, width,
                     out.ScanLine(shown - part.Top));
    }
  }
  return {};
}

// Reads the head, parses it against the length left in the stream, then has the pixels read. The
// file may begin anywhere in the stream, so `start` is kept and passed on for the later seek,
// which no longer depends on how far the head was read.
Failure DecodeBitmapStream(TStream& stream, TBitmap& out, const ReadContext& context) {
  const std::int64_t start = stream.Position();
  const std::int64_t fileSize = stream.Size() - start;
  if (fileSize <= 0) return EmptyFileFailure();
  std::uint8_t head[kBitmapHeadSize];
  const std::size_t headSize = stream.Read(head, sizeof head);
  BitmapFormat format;
  // The parser gets both the bytes actually read and the full length, so it can judge offsets that
  // lie beyond the head.
  if (Failure bad = ParseBitmapFile(head, headSize, std::uint64_t(fileSize), format); !bad.Ok())
    return bad;
  std::uint32_t palette[256];
  ReadBitmapPalette(format, head + kFileHeaderSize, palette);
  try {
    // Failures arrive two ways, returned when the data ends early and thrown when the bitmap's
    // memory is refused. Both leave here as a returned Failure, without Changed being called.
    if (Failure bad = ReadBitmapPixels(stream, start, format, palette, out, context); !bad.Ok())
      return bad;
  } catch (const EFailure& e) {
    return e.Reason();
  }
  out.Changed();
  return {};
}
