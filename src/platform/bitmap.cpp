#include "bitmap.h"

#include <cstdlib>

#include "exceptions.h"
#include "memorybudget.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

TBitmap::TBitmap() : canvas_(*this) {}

#ifndef _WIN32
void TBitmap::FreeBlock::operator()(std::uint32_t* p) const { std::free(p); }

namespace {

// A large picture is taken in huge pages where the system offers them: a
// few page faults instead of one for every 4 KB first written.
void* AllocateUncleared(std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  if (bytes < 2 * kHugePage) return std::malloc(bytes);
  void* block = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
#ifdef MADV_HUGEPAGE
  if (block) madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace
#endif

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
#ifdef _WIN32
  if (dc_) {
    SelectObject(dc_, oldObject_);
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  if (dib_) {
    DeleteObject(dib_);
    dib_ = nullptr;
  }
#else
  storage_.reset();
  capacity_ = 0;
#endif
  bits_ = nullptr;
  width_ = height_ = 0;
  RefundMemory(account_, charged_);
  account_ = nullptr;
  charged_ = 0;
}

void TBitmap::SetSize(int width, int height) { Allocate(width, height, true); }

void TBitmap::SetSizeForOverwrite(int width, int height) { Allocate(width, height, false); }

void TBitmap::Allocate(int width, int height, bool clear) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
#ifdef _WIN32
  if (!clear && dib_ && width == width_ && height == height_) return;
#else
  const std::uint64_t wanted = std::uint64_t(width) * std::uint64_t(height);
  if (!clear && storage_ && wanted > 0 && wanted <= capacity_) {
    width_ = width;
    height_ = height;
    return;
  }
#endif
  if (width == 0 || height == 0) {
    Release();
    width_ = width;
    height_ = height;
    return;
  }
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (pixels > kMaxBitmapPixels) throw EOutOfResources("bitmap too large");
  // Reserved before the block is made, so that parallel loads stay within
  // their budget. The new block is had before the old one goes: a size
  // that cannot be had leaves the bitmap as it was, so a preview keeps its
  // picture.
  TMemoryAccount* const account = ChargeThreadMemory(pixels * 4);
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
    throw EOutOfResources("bitmap too large");
  }
  Release();
  dib_ = dib;
  dc_ = dc;
  oldObject_ = SelectObject(dc_, dib_);
  bits_ = static_cast<std::uint32_t*>(bits);  // the system hands it out zeroed
#else
  // calloc: large blocks come from the system already zeroed, so they are
  // not cleared twice.
  std::unique_ptr<std::uint32_t, FreeBlock> block(static_cast<std::uint32_t*>(
      clear ? std::calloc(std::size_t(pixels), 4) : AllocateUncleared(std::size_t(pixels) * 4)));
  if (!block) {
    RefundMemory(account, charged);
    throw EOutOfResources("bitmap too large");
  }
  Release();
  storage_ = std::move(block);
  bits_ = storage_.get();
  capacity_ = std::size_t(pixels);
#endif
  account_ = account;
  charged_ = charged;
  width_ = width;
  height_ = height;
}

void TBitmap::GetRow24(int rowFromBottom, std::uint8_t* out) const {
  const std::uint32_t* row = ScanLine(height_ - 1 - rowFromBottom);
  for (int x = 0; x < width_; ++x) {
    const std::uint32_t p = row[x];
    out[0] = std::uint8_t(p);
    out[1] = std::uint8_t(p >> 8);
    out[2] = std::uint8_t(p >> 16);
    out += 3;
  }
}
