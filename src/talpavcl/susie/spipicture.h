// A plug-in's decoded picture (its header block and its pixel block) seen
// as the bitmap file the bitmap reader takes: a header part of our own,
// then the plug-in's pixels, read where they lie (TPictureStream).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct BitmapFormat;

// Builds the header part from the plug-in's header block (`headerBytes`
// readable at `header`): a 14-byte file header, a 40-byte info header, the
// bit-field masks and the colour entries. Core and longer info headers are
// rewritten to the 40-byte form. `pixelSize` becomes the length of the pixel
// part, computed when the header leaves it 0. False, refusing the picture,
// when the header is of no kind plug-ins make, is one the bitmap reader
// refuses, or promises more header, colours or pixels than the blocks hold
// (`pixelBytes` in the pixel block). `format`, when given, becomes the
// plug-in's header as read.
bool MakePictureHeader(const std::uint8_t* header, std::size_t headerBytes, std::size_t pixelBytes,
                       std::vector<std::uint8_t>& headerPart, std::uint32_t& pixelSize,
                       BitmapFormat* format = nullptr);
