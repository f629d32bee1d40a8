// In-memory bitmap: Width x Height pixels of 32 bits (0x00RRGGBB), rows
// top-down in one block. On Windows the block is a DIB section selected into
// a memory DC, so GDI can draw on it; elsewhere it is plain memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "canvas.h"
#include "types.h"

#ifdef _WIN32
// The two handles as <windows.h> declares them, which this header leaves out.
struct HDC__;
struct HBITMAP__;
typedef HDC__* HDC;
typedef HBITMAP__* HBITMAP;
#endif

struct TMemoryAccount;

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // New size, every pixel black. Throws EOutOfResources when the block
  // cannot be had (size overflow, allocation failure, memory budget); the
  // bitmap then keeps its size and pixels. Negative sizes count as 0.
  void SetSize(int width, int height);
  // The same for a drawer that writes every pixel: the pixels are left
  // undefined, and a block large enough is kept rather than made anew.
  void SetSizeForOverwrite(int width, int height);

  std::uint32_t* ScanLine(int y) { return bits_ + std::size_t(y) * std::size_t(width_); }
  const std::uint32_t* ScanLine(int y) const {
    return bits_ + std::size_t(y) * std::size_t(width_);
  }
  std::uint32_t* Bits() { return bits_; }
  const std::uint32_t* Bits() const { return bits_; }

  // Row `rowFromBottom` as 24-bit blue, green, red triples (GetDIBits order).
  void GetRow24(int rowFromBottom, std::uint8_t* out) const;

  TCanvas& Canvas() { return canvas_; }

  // Called by drawers that want a holder of the bitmap to hear of a change.
  std::function<void()> OnChange;
  void Changed() {
    if (OnChange) OnChange();
  }

#ifdef _WIN32
  HDC DC() const { return dc_; }
  HBITMAP Handle() const { return dib_; }
#endif

 private:
  void Release();
  void Allocate(int width, int height, bool clear);

  int width_ = 0;
  int height_ = 0;
  std::uint32_t* bits_ = nullptr;
  TMemoryAccount* account_ = nullptr;  // what the block is charged to, if anything
  std::uint64_t charged_ = 0;
  TCanvas canvas_;
#ifdef _WIN32
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  void* oldObject_ = nullptr;  // HGDIOBJ
#else
  struct FreeBlock {
    FreeBlock() : Mapped(0) {}
    explicit FreeBlock(std::size_t mapped) : Mapped(mapped) {}
    void operator()(std::uint32_t* p) const;
    std::size_t Mapped;  // bytes of a block mapped on its own; 0 for malloc's
  };
  std::unique_ptr<std::uint32_t, FreeBlock> storage_;
  std::size_t capacity_ = 0;  // pixels the block holds
#endif
};

// Rows of pixels inside a bitmap's block, as writers read them: the whole
// bitmap (taken wherever a bitmap is given) or a part of it.
struct PixelRows {
  PixelRows(const TBitmap& whole)  // NOLINT: a bitmap stands for all its rows
      : First(whole.Bits()),
        Stride(std::size_t(whole.Width())),
        Width(whole.Width()),
        Height(whole.Height()) {}
  // `area` must lie inside the bitmap.
  PixelRows(const TBitmap& bitmap, const TRect& area)
      : First(bitmap.ScanLine(area.Top) + area.Left),
        Stride(std::size_t(bitmap.Width())),
        Width(area.Right - area.Left),
        Height(area.Bottom - area.Top) {}

  const std::uint32_t* Row(int y) const { return First + std::size_t(y) * Stride; }
  bool Empty() const { return Width <= 0 || Height <= 0; }

  const std::uint32_t* First;
  std::size_t Stride;  // pixels from one row to the next
  int Width, Height;
};

// Largest pixel count a bitmap may have: keeps every byte size inside 31 bits.
constexpr std::uint64_t kMaxBitmapPixels = (std::uint64_t(1) << 31) / 4 - 1;
