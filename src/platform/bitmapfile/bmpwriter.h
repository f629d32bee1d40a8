// Writes a bitmap as a Windows bitmap file at a chosen depth.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bitmap.h"
#include "platform/failure.h"
#include "platform/safefilewriter.h"
#include "platform/bitmapfile/colortable.h"

struct PixelRows;

// `depth` is a source's bit count: the file is written at WrittenDepth of
// it (depth 0, the bitmap's own format, at 32 bits). `rgb565` keeps six
// bits of green at 16 bits. `modified`, when given, is the file's time.
// Ok when the file was written, else why not.
Failure WriteBitmapFile(const std::string& fileName, const PixelRows& bitmap, int depth,
                        const ColorTable* table, bool rgb565 = false,
                        const FileTime* modified = nullptr);
