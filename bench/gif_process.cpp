// The contender of the whole-process GIF comparison, and its input:
//   gif_process make DIR    writes DIR/plain.gif and DIR/interlaced.gif
//   gif_process giflib FILE  reads FILE as giflib users do: DGifSlurp, then
//                            the raster expanded through the colour table
//                            into a 32-bit picture, as ours ends up with
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gif_fixture.h"

namespace {

int Make(const std::string& folder) {
  const std::vector<std::uint8_t> picture = Picture();
  for (bool interlaced : {false, true}) {
    const std::vector<std::uint8_t> file = Encode(picture, interlaced, false);
    const std::string name = folder + (interlaced ? "/interlaced.gif" : "/plain.gif");
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  return 0;
}

int Slurp(const char* name) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(name, &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    std::fprintf(stderr, "giflib failed on %s\n", name);
    return 1;
  }
  const SavedImage& image = gif->SavedImages[0];
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  std::uint32_t colors[256] = {};
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    colors[i] = (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
  }
  const std::size_t count =
      std::size_t(image.ImageDesc.Width) * std::size_t(image.ImageDesc.Height);
  auto* pixels = static_cast<std::uint32_t*>(std::malloc(count * 4));
  for (std::size_t i = 0; i < count; ++i) pixels[i] = colors[image.RasterBits[i]];
  // Something of the picture leaves the process, so no step is skipped.
  std::printf("%08x\n", unsigned(pixels[count / 2]));
  std::free(pixels);
  DGifCloseFile(gif, &error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return Make(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "giflib") == 0) return Slurp(argv[2]);
  std::fprintf(stderr, "usage: gif_process make DIR | gif_process giflib FILE\n");
  return 2;
}
