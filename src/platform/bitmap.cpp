#include "bitmap.h"

#include <cstdlib>

#include "exceptions.h"
#include "memorybudget.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

TBitmap::TBitmap() : FCanvas(*this) {}

#ifndef _WIN32
void TBitmap::FreeBlock::operator()(std::uint32_t* p) const {
  if (Mapped)
    munmap(p, Mapped);
  else
    std::free(p);
}

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// A large picture is mapped from the system on its own, in huge pages where
// the system offers them: it comes zeroed, without a pass of our own, and
// costs a few page faults instead of one for every 4 KB first written. The
// size mapped is left in `mapped`; nullptr when there is no such memory.
std::uint32_t* MapLargeBlock(std::size_t bytes, std::size_t& mapped) {
  // Whole huge pages: a tail of small ones would fault page by page.
  mapped = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  // Over-mapped by a huge page, then trimmed to start on one.
  void* raw =
      mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t start = std::uintptr_t(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + mapped + kHugePage;
  if (end > aligned + mapped)
    munmap(reinterpret_cast<void*>(aligned + mapped), end - (aligned + mapped));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<std::uint32_t*>(aligned);
}

}  // namespace
#endif

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
#ifdef _WIN32
  if (FDc) {
    SelectObject(FDc, FOldObject);
    DeleteDC(FDc);
    FDc = nullptr;
  }
  if (FDib) {
    DeleteObject(FDib);
    FDib = nullptr;
  }
#else
  FStorage.reset();
  FCapacity = 0;
#endif
  FBits = nullptr;
  FWidth = FHeight = 0;
  RefundMemory(FAccount, FCharged);
  FAccount = nullptr;
  FCharged = 0;
}

void TBitmap::SetSize(int width, int height, const ReadContext& context) {
  Allocate(width, height, true, context);
}

void TBitmap::SetSizeForOverwrite(int width, int height, const ReadContext& context) {
  Allocate(width, height, false, context);
}

void TBitmap::Allocate(int width, int height, bool clear, const ReadContext& context) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
#ifdef _WIN32
  if (!clear && FDib && width == FWidth && height == FHeight) return;
#else
  const std::uint64_t wanted = std::uint64_t(width) * std::uint64_t(height);
  if (!clear && FStorage && wanted > 0 && wanted <= FCapacity) {
    FWidth = width;
    FHeight = height;
    return;
  }
#endif
  if (width == 0 || height == 0) {
    Release();
    FWidth = width;
    FHeight = height;
    return;
  }
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (pixels > kMaxBitmapPixels) throw EOutOfResources(NoMemoryFailure(width, height));
  // Reserved before the block is made, so that parallel loads stay within
  // their budget. The new block is had before the old one goes: a size
  // that cannot be had leaves the bitmap as it was, so a preview keeps its
  // picture.
  TMemoryAccount* const account = ChargeMemory(context, pixels * 4);
  const std::uint64_t charged = account ? pixels * 4 : 0;
#ifdef _WIN32
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = dib && bits ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (dib) DeleteObject(dib);
    RefundMemory(account, charged);
    throw EOutOfResources(NoMemoryFailure(width, height));
  }
  Release();
  FDib = dib;
  FDc = dc;
  FOldObject = SelectObject(FDc, FDib);
  FBits = static_cast<std::uint32_t*>(bits);  // the system hands it out zeroed
#else
  const std::size_t bytes = std::size_t(pixels) * 4;
  std::unique_ptr<std::uint32_t, FreeBlock> block;
  if (bytes >= 2 * kHugePage) {
    std::size_t mapped = 0;
    std::uint32_t* const p = MapLargeBlock(bytes, mapped);
    block = std::unique_ptr<std::uint32_t, FreeBlock>(p, FreeBlock{p ? mapped : 0});
  } else {
    block.reset(static_cast<std::uint32_t*>(clear ? std::calloc(std::size_t(pixels), 4)
                                                  : std::malloc(bytes)));
  }
  if (!block) {
    RefundMemory(account, charged);
    throw EOutOfResources(NoMemoryFailure(width, height));
  }
  Release();
  FStorage = std::move(block);
  FBits = FStorage.get();
  FCapacity = std::size_t(pixels);
#endif
  FAccount = account;
  FCharged = charged;
  FWidth = width;
  FHeight = height;
}
