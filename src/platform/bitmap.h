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
#include "readcontext.h"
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

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  // New size, every pixel black, a new block charged to the context's
  // memory account. Throws EOutOfResources when the block cannot be had
  // (size overflow, allocation failure, memory budget), EFailure Stopped
  // when the context's stop ended a wait for the budget; the bitmap then
  // keeps its size and pixels. Negative sizes count as 0.
  void SetSize(int width, int height, const ReadContext& context = {});
  // The same for a drawer that writes every pixel: the pixels are left
  // undefined, and a block large enough is kept rather than made anew.
  void SetSizeForOverwrite(int width, int height, const ReadContext& context = {});

  std::uint32_t* ScanLine(int y) { return FBits + std::size_t(y) * std::size_t(FWidth); }
  const std::uint32_t* ScanLine(int y) const {
    return FBits + std::size_t(y) * std::size_t(FWidth);
  }
  std::uint32_t* Bits() { return FBits; }
  const std::uint32_t* Bits() const { return FBits; }

  TCanvas& Canvas() { return FCanvas; }

  // Called by drawers that want a holder of the bitmap to hear of a change.
  std::function<void()> OnChange;
  void Changed() {
    if (OnChange) OnChange();
  }

#ifdef _WIN32
  HDC DC() const { return FDc; }
  HBITMAP Handle() const { return FDib; }
#endif

 private:
  void Release();
  void Allocate(int width, int height, bool clear, const ReadContext& context);

  int FWidth = 0;
  int FHeight = 0;
  std::uint32_t* FBits = nullptr;
  TMemoryAccount* FAccount = nullptr;  // what the block is charged to, if anything
  std::uint64_t FCharged = 0;
  TCanvas FCanvas;
#ifdef _WIN32
  HDC FDc = nullptr;
  HBITMAP FDib = nullptr;
  void* FOldObject = nullptr;  // HGDIOBJ
#else
  struct FreeBlock {
    FreeBlock() : Mapped(0) {}
    explicit FreeBlock(std::size_t mapped) : Mapped(mapped) {}
    void operator()(std::uint32_t* p) const;
    std::size_t Mapped;  // bytes of a block mapped on its own; 0 for malloc's
  };
  std::unique_ptr<std::uint32_t, FreeBlock> FStorage;
  std::size_t FCapacity = 0;  // pixels the block holds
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
