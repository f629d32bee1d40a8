// Writes a bitmap as a Windows bitmap file at a chosen depth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/failure.h"
#include "platform/safefilewriter.h"

struct PixelRows;

// `depth` is a source's bit count: the file is written at WrittenDepth of
// it (depth 0, the bitmap's own format, at 32 bits), 16 bits with `masks`.
// `isNew`: nothing of that name is there (see TSafeFileWriter). `modified`,
// when given, is the file's time. Ok when the file was written, else why not.
Failure WriteBitmapFile(const std::string& fileName, const PixelRows& bitmap, int depth,
                        const ColorTable* table, const SixteenBitMasks& masks = {},
                        bool isNew = false, const FileTime* modified = nullptr);

// Where a packed DIB goes: memory for its info header (with masks and colour
// entries) and for its rows, of the sizes given; false when there is none.
using DibMemory = std::function<bool(std::size_t headerBytes, std::size_t pixelBytes,
                                     std::uint8_t*& header, std::uint8_t*& pixels)>;

// The bitmap as the same file would hold it, without the file header, rows
// bottom-up, in the memory `memory` gives. False when it gives none or the
// bitmap is empty.
bool PackBitmap(const PixelRows& bitmap, int depth, const ColorTable* table,
                const SixteenBitMasks& masks, const DibMemory& memory);
