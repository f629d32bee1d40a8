// Reads a picture file back through ImageMagick, a reader that is not ours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MagickPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, rows top-down
};

// True when ImageMagick is there to ask (never under Windows).
bool MagickAvailable();

// The picture as ImageMagick decodes it, turned upright as its Exif
// orientation says; false when it cannot.
bool MagickRead(const std::string& fileName, MagickPicture& out);

// The text of `identify -verbose` for the file, empty when it fails.
std::string MagickDescribe(const std::string& fileName);
