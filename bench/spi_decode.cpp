// Times kivotra.spi's decoding of each file given, as a host asks for it:
// IsSupported, GetPictureInfo, then GetPicture, and GetPicture alone; and
// the system's codec alone on the same file, the whole first frame at the
// codec's own pixel format, so that what the plug-in adds shows. Then the
// two ways the plug-in helper takes a picture: GetPicture with its blocks
// copied into a block kept from file to file (any plug-in), and
// GetPictureInto that kept block (ours).
//   spi_decode PLUGIN FILE...
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/scoped.h"
#include "talpavcl/susie/spiapi.h"

namespace {

// Seconds on the performance counter. The starting point is arbitrary, so only differences between
// two calls mean anything.
double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return double(count.QuadPart) / double(frequency.QuadPart);
}

// Milliseconds of the bare WIC decode of `name`, or a negative number.
double SystemCodec(IWICImagingFactory* factory, const char* name) {
  wchar_t wide[MAX_PATH];
  // The names come from an ANSI argv, hence CP_ACP. The -1 converts the terminating zero too, so a
  // name that does not fit MAX_PATH with it ends here as a failure.
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH)) return -1;
  const double start = Now();
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICComponentInfo* info = nullptr;
  IWICPixelFormatInfo* pixelInfo = nullptr;
  UINT width = 0, height = 0, bits = 0;
  WICPixelFormatGUID format;
  // The chain stops at the first failure and leaves the later pointers null, which lets the
  // release loop below serve success and failure alike.
  bool ok = SUCCEEDED(factory->CreateDecoderFromFilename(wide, nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
            SUCCEEDED(frame->GetPixelFormat(&format)) &&
            SUCCEEDED(factory->CreateComponentInfo(format, &info)) &&
            SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo,
                                           reinterpret_cast<void**>(&pixelInfo))) &&
            SUCCEEDED(pixelInfo->GetBitsPerPixel(&bits));
  if (ok) {
    // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 units, so 16 bytes. Allocating and clearing the buffer counts in the codec's time.
    const UINT stride = (width * bits + 31) / 32 * 4;
    std::vector<BYTE> pixels(std::size_t(stride) * height);
    ok = SUCCEEDED(frame->CopyPixels(nullptr, stride, UINT(pixels.size()), pixels.data()));
  }
  // The clock stops before the interfaces are released.
  const double end = Now();
  for (IUnknown* p : {static_cast<IUnknown*>(pixelInfo), static_cast<IUnknown*>(info),
                      static_cast<IUnknown*>(frame), static_cast<IUnknown*>(decoder)})
    if (p) p->Release();
  return ok ? end - start : -1;
}

// Looks up an exported function, null when the module lacks it. The step through void (*)() avoids
// the compiler's warning about casting between unlike function types.
template <typename Proc>
Proc Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Grows to the largest picture so far and never shrinks, so a later picture that fits costs no
// allocation inside the timed span.
std::vector<std::uint8_t> gKept;

// Serves both as the callback given to GetPictureInto and as a plain call in CopiedIntoKept, so
// the two ways write to the same memory. The pointer holds only until a later call has to grow the
// vector.
void* WINAPI KeptBlock(std::uint32_t headerBytes, std::uint32_t pixelBytes, void*) {
  if (gKept.size() < std::size_t(headerBytes) + pixelBytes)
    gKept.resize(std::size_t(headerBytes) + pixelBytes);
  return gKept.data();
}

// Seconds of GetPicture and the copy of its two blocks into the kept one;
// `alone` of GetPicture alone.
double CopiedIntoKept(GetPictureProc getPicture, const char* name, double& alone) {
  HLOCAL header = nullptr, pixels = nullptr;
  const double start = Now();
  // On failure alone keeps the caller's value and the negative result marks the file as failed.
  if (getPicture(name, 0, kSpiInputFile, &header, &pixels, nullptr, 0) != 0) return -1;
  alone = Now() - start;
  // GetPicture hands back handles without sizes, so the sizes are asked of the heap; they are
  // those of the allocations, which can be a little more than was requested.
  const std::size_t headerBytes = LocalSize(header), pixelBytes = LocalSize(pixels);
  const void* h = LocalLock(header);
  const void* p = LocalLock(pixels);
  std::uint8_t* block = static_cast<std::uint8_t*>(
      KeptBlock(std::uint32_t(headerBytes), std::uint32_t(pixelBytes), nullptr));
  std::memcpy(block, h, headerBytes);
  // The pixels follow the header directly, without a gap.
  std::memcpy(block + headerBytes, p, pixelBytes);
  LocalUnlock(header);
  LocalUnlock(pixels);
  // The caller owns both blocks. Freeing them is part of this way's cost, so it comes before the
  // last clock reading.
  LocalFree(header);
  LocalFree(pixels);
  return Now() - start;
}

}  // namespace

// Measures file by file and prints only when all have succeeded. A failing file ends the run with
// 1, a bad command line, plug-in or missing WIC with 2. Since each file adds one entry to every
// vector, the averages cover the same files.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: spi_decode PLUGIN FILE...\n");
    return 2;
  }
  ScopedLibrary plugin(LoadLibraryA(argv[1]));
  const auto isSupported = Entry<IsSupportedProc>(plugin.get(), "IsSupported");
  const auto getPictureInfo = Entry<GetPictureInfoProc>(plugin.get(), "GetPictureInfo");
  const auto getPicture = Entry<GetPictureProc>(plugin.get(), "GetPicture");
  const auto getPictureInto = Entry<GetPictureIntoProc>(plugin.get(), "GetPictureInto");
  // GetPictureInto is required as well, so a plug-in with only the usual three entries is turned
  // away.
  if (!isSupported || !getPictureInfo || !getPicture || !getPictureInto) {
    std::fprintf(stderr, "%s is no plug-in\n", argv[1]);
    return 2;
  }
  // COM has to be initialised on this thread before the factory can be created.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
    std::fprintf(stderr, "no WIC\n");
    return 2;
  }
  std::vector<double> whole, decode, codec, alone, copied, into;
  for (int i = 2; i < argc; ++i) {
    const double start = Now();
    ScopedFile file(
        CreateFileA(argv[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // The open file's handle travels in a 32-bit parameter. Opening and closing the file count in
    // whole but not in decode.
    const bool supported =
        file && isSupported(argv[i], std::uint32_t(std::uintptr_t(file.get()))) != 0;
    file.reset();
    PictureInfo info = {};
    HLOCAL header = nullptr, pixels = nullptr;
    const double decodeStart = Now();
    // An unsupported file or a failed GetPictureInfo gives -1 without calling GetPicture, so one
    // test of result covers all three steps. The handles are then still null, which LocalFree
    // accepts.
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
    // The plug-in has just read this file, so the codec may find it in the system's file cache,
    // while the first reading may have had to wait for the disk.
    const double bare = SystemCodec(factory, argv[i]);
    if (bare < 0) {
      std::fprintf(stderr, "%s: the system codec alone failed\n", argv[i]);
      return 1;
    }
    codec.push_back(bare);
    // Each after GetPictureInfo, as the helper asks: the plug-in decodes
    // the picture that call opened.
    getPictureInfo(argv[i], 0, kSpiInputFile, &info);
    double pictureAlone = 0;
    const double copy = CopiedIntoKept(getPicture, argv[i], pictureAlone);
    // Asked again because the copying run has used up the picture opened before; it stays outside
    // the timed span.
    getPictureInfo(argv[i], 0, kSpiInputFile, &info);
    const double intoStart = Now();
    const int intoResult =
        getPictureInto(argv[i], 0, kSpiInputFile, KeptBlock, nullptr, nullptr, 0);
    const double intoEnd = Now();
    if (copy < 0 || intoResult != 0) {
      std::fprintf(stderr, "%s: not decoded into the kept block\n", argv[i]);
      return 1;
    }
    alone.push_back(pictureAlone);
    copied.push_back(copy);
    into.push_back(intoEnd - intoStart);
  }
  factory->Release();
  // Takes seconds and prints milliseconds, with the sum left in seconds. The vector is passed by
  // value, so sorting leaves the caller's order alone. With an even number of files the median is
  // the upper of the middle two: of 4 times, the third smallest.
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
  report("the system codec alone (own pixel format)", codec);
  report("GetPicture alone (after GetPictureInfo)", alone);
  report("GetPicture + copy into a kept block", copied);
  report("GetPictureInto a kept block", into);
  return 0;
}
