// Times kivotra.spi's decoding of each file given, as a host asks for it:
// IsSupported, GetPictureInfo, then GetPicture, and GetPicture alone.
//   spi_decode PLUGIN FILE...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win32/scoped.h"
#include "talpavcl/susie/spiapi.h"

namespace {

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return double(count.QuadPart) / double(frequency.QuadPart);
}

template <typename Proc>
Proc Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: spi_decode PLUGIN FILE...\n");
    return 2;
  }
  ScopedLibrary plugin(LoadLibraryA(argv[1]));
  const auto isSupported = Entry<IsSupportedProc>(plugin.get(), "IsSupported");
  const auto getPictureInfo = Entry<GetPictureInfoProc>(plugin.get(), "GetPictureInfo");
  const auto getPicture = Entry<GetPictureProc>(plugin.get(), "GetPicture");
  if (!isSupported || !getPictureInfo || !getPicture) {
    std::fprintf(stderr, "%s is no plug-in\n", argv[1]);
    return 2;
  }
  std::vector<double> whole, decode;
  for (int i = 2; i < argc; ++i) {
    const double start = Now();
    ScopedFile file(
        CreateFileA(argv[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    const bool supported =
        file && isSupported(argv[i], std::uint32_t(std::uintptr_t(file.get()))) != 0;
    file.reset();
    PictureInfo info = {};
    HLOCAL header = nullptr, pixels = nullptr;
    const double decodeStart = Now();
    const int result = supported && getPictureInfo(argv[i], 0, kSpiInputFile, &info) == 0
                           ? getPicture(argv[i], 0, kSpiInputFile, &header, &pixels, nullptr, 0)
                           : -1;
    const double end = Now();
    LocalFree(header);
    LocalFree(pixels);
    if (result != 0) {
      std::fprintf(stderr, "%s: not decoded (%d)\n", argv[i], result);
      return 1;
    }
    whole.push_back(end - start);
    decode.push_back(end - decodeStart);
  }
  auto report = [](const char* what, std::vector<double> t) {
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double s : t) sum += s;
    std::printf("%-44s %8.1f ms a file (median %.1f, min %.1f, max %.1f), %.3f s in all\n", what,
                1000 * sum / double(t.size()), 1000 * t[t.size() / 2], 1000 * t.front(),
                1000 * t.back(), sum);
  };
  std::printf("%d files\n", argc - 2);
  report("IsSupported + GetPictureInfo + GetPicture", whole);
  report("GetPictureInfo + GetPicture", decode);
  return 0;
}
