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
  explicit Scoped(Handle h) : h_(h) {}
  Scoped(Scoped&& other) noexcept : h_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  ~Scoped() { reset(); }

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::None(); }
  Handle release() { return std::exchange(h_, Traits::None()); }
  void reset(Handle h = Traits::None()) {
    if (h_ != Traits::None()) Traits::Free(h_);
    h_ = h;
  }

 private:
  Handle h_ = Traits::None();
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
  explicit ScopedWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ScopedWindowDC(const ScopedWindowDC&) = delete;
  ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;
  ~ScopedWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A window's paint, begun and ended.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  ~ScopedPaint() { EndPaint(window_, &ps_); }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_;
  HDC dc_;
};

// An object selected into a DC for this scope; the previous one comes back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() { SelectObject(dc_, old_); }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A locked memory block (local or global handle), unlocked at scope end.
// `get()` is null when the handle could not be locked.
template <typename H, LPVOID(WINAPI* Lock)(H), BOOL(WINAPI* Unlock)(H)>
class ScopedLock {
 public:
  explicit ScopedLock(H handle) : handle_(handle), data_(handle ? Lock(handle) : nullptr) {}
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  ~ScopedLock() {
    if (data_) Unlock(handle_);
  }
  void* get() const { return data_; }

 private:
  H handle_;
  void* data_;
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

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Where a call that hands out a reference stores it; the one held goes first.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};
