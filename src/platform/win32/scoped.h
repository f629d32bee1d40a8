// Scoped owners of Win32 handles: each frees its handle the one right way
// on every way out. Header only; Windows code of any layer may use it.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <utility>

// Owner of a handle whose release is one call. `Traits` gives the handle
// type, the value meaning "none" and the release call.
template <typename Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;
  Scoped() = default;
  explicit Scoped(Handle h) : FH(h) {}
  Scoped(Scoped&& other) noexcept : FH(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  ~Scoped() { reset(); }

  Handle get() const { return FH; }
  explicit operator bool() const { return FH != Traits::None(); }
  Handle release() { return std::exchange(FH, Traits::None()); }
  void reset(Handle h = Traits::None()) {
    if (FH != Traits::None()) Traits::Free(FH);
    FH = h;
  }

 private:
  Handle FH = Traits::None();
};

struct KernelHandleTraits {  // files, processes, events
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static void Free(Handle h) { CloseHandle(h); }
};
struct NullHandleTraits {  // events, mappings, jobs: none is null
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { CloseHandle(h); }
};
struct ViewTraits {  // from MapViewOfFile
  using Handle = void*;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { UnmapViewOfFile(h); }
};
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static void Free(Handle h) { FindClose(h); }
};
struct GdiObjectTraits {  // fonts, brushes, pens, bitmaps
  using Handle = HGDIOBJ;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { DeleteObject(h); }
};
struct MemoryDCTraits {  // from CreateCompatibleDC
  using Handle = HDC;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { DeleteDC(h); }
};
struct LibraryTraits {
  using Handle = HMODULE;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { FreeLibrary(h); }
};
struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { RegCloseKey(h); }
};
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { LocalFree(h); }
};

struct MenuTraits {
  using Handle = HMENU;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { DestroyMenu(h); }
};
struct AcceleratorTraits {
  using Handle = HACCEL;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { DestroyAcceleratorTable(h); }
};
struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle None() { return nullptr; }
  static void Free(Handle h) { GlobalFree(h); }
};

using ScopedFile = Scoped<KernelHandleTraits>;
using ScopedHandle = Scoped<NullHandleTraits>;
using ScopedView = Scoped<ViewTraits>;
using ScopedFind = Scoped<FindHandleTraits>;
using ScopedGdiObject = Scoped<GdiObjectTraits>;
using ScopedMemoryDC = Scoped<MemoryDCTraits>;
using ScopedLibrary = Scoped<LibraryTraits>;
using ScopedLocal = Scoped<LocalMemoryTraits>;
using ScopedRegKey = Scoped<RegistryKeyTraits>;
using ScopedGlobal = Scoped<GlobalMemoryTraits>;
using ScopedMenu = Scoped<MenuTraits>;
using ScopedAccelerators = Scoped<AcceleratorTraits>;

// A window's DC from GetDC, given back to that window.
class ScopedWindowDC {
 public:
  explicit ScopedWindowDC(HWND window) : FWindow(window), FDc(GetDC(window)) {}
  ScopedWindowDC(const ScopedWindowDC&) = delete;
  ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;
  ~ScopedWindowDC() {
    if (FDc) ReleaseDC(FWindow, FDc);
  }
  HDC get() const { return FDc; }

 private:
  HWND FWindow;
  HDC FDc;
};

// A window's paint, begun and ended.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND window) : FWindow(window), FDc(BeginPaint(window, &FPs)) {}
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  ~ScopedPaint() { EndPaint(FWindow, &FPs); }
  HDC get() const { return FDc; }

 private:
  HWND FWindow;
  PAINTSTRUCT FPs;
  HDC FDc;
};

// An object selected into a DC for this scope; the previous one comes back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : FDc(dc), FOld(SelectObject(dc, object)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() { SelectObject(FDc, FOld); }

 private:
  HDC FDc;
  HGDIOBJ FOld;
};

// A locked memory block (local or global handle), unlocked at scope end.
// `get()` is null when the handle could not be locked.
template <typename H, LPVOID(WINAPI* Lock)(H), BOOL(WINAPI* Unlock)(H)>
class ScopedLock {
 public:
  explicit ScopedLock(H handle) : FHandle(handle), FData(handle ? Lock(handle) : nullptr) {}
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  ~ScopedLock() {
    if (FData) Unlock(FHandle);
  }
  void* get() const { return FData; }

 private:
  H FHandle;
  void* FData;
};

using ScopedLocalLock = ScopedLock<HLOCAL, LocalLock, LocalUnlock>;
using ScopedGlobalLock = ScopedLock<HGLOBAL, GlobalLock, GlobalUnlock>;

// A counted reference to a COM object, released once at scope end.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const { return FP; }
  T* operator->() const { return FP; }
  explicit operator bool() const { return FP != nullptr; }
  // Where a call that hands out a reference stores it; the one held goes first.
  T** put() {
    reset();
    return &FP;
  }
  void reset() {
    if (FP) FP->Release();
    FP = nullptr;
  }

 private:
  T* FP = nullptr;
};
