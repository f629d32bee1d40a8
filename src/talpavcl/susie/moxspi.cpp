#include "moxspi.h"

#include <cstring>

#include "platform/bitmap.h"
#include "platform/bmpdecode.h"
#include "platform/bmpformat.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "spifilter.h"
#include "spipicture.h"

namespace {

template <typename Proc>
Proc Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x100;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x1000;
#endif

// Only the file at the full path is loaded, never one of that name found
// along the search path; its own DLLs come from its folder and the system.
// A plug-in whose DLLs are missing fails quietly instead of stopping the
// program with a system message box.
HMODULE LoadPluginLibrary(const std::string& path) {
  const std::wstring full = Utf8ToWide(FullFileName(path));
  if (full.empty()) return nullptr;
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetErrorMode(oldMode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(
      full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // Systems before the safe search flags refuse them as invalid.
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
    module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetErrorMode(oldMode);
  return module;
}

// A locked block's bytes as far as the system says it holds them.
struct LockedBlock {
  explicit LockedBlock(HLOCAL handle) : lock(handle), size(lock.get() ? LocalSize(handle) : 0) {}
  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(lock.get()); }
  ScopedLocalLock lock;
  std::size_t size;
};

// The handle goes to the plug-in as its "second word"; a value with its
// upper 16 bits set would be taken for an address, so such a handle is
// replaced by the file's first bytes.
constexpr std::size_t kFirstBytes = 2048;

}  // namespace

moxSPI::moxSPI(const std::string& path) { LoadPlugin(path); }

moxSPI::~moxSPI() {
  if (Module) FreePlugin();
}

bool moxSPI::LoadPlugin(const std::string& path) {
  FileName = path.substr(FileNameStart(path));
  Valid = false;
  if (Module) FreePlugin();
  Module.reset(LoadPluginLibrary(path));
  if (!Module) return false;
  FGetPluginInfo = Entry<GetPluginInfoProc>(Module.get(), "GetPluginInfo");
  FIsSupported = Entry<IsSupportedProc>(Module.get(), "IsSupported");
  FGetPictureInfo = Entry<GetPictureInfoProc>(Module.get(), "GetPictureInfo");
  FGetPicture = Entry<GetPictureProc>(Module.get(), "GetPicture");
  FGetPreview = Entry<GetPreviewProc>(Module.get(), "GetPreview");
  if (!FGetPluginInfo) {
    FreePlugin();
    return false;
  }
  Filter.clear();
  LastError = 0;
  char version[kPluginInfoBufferSize] = {};
  if (QueryPluginInfo(0, version, kPluginInfoBufferSize) == 0) return false;
  Filter = ReadPluginFilter(
      [this](int index, char* buffer, int size) { return QueryPluginInfo(index, buffer, size); });
  Valid = true;
  return true;
}

bool moxSPI::FreePlugin() {
  if (!Module) return true;
  if (!FreeLibrary(Module.get())) return false;
  Module.release();
  FGetPluginInfo = nullptr;
  FIsSupported = nullptr;
  FGetPictureInfo = nullptr;
  FGetPicture = nullptr;
  FGetPreview = nullptr;
  return true;
}

int moxSPI::QueryPluginInfo(int index, char* buffer, int size) {
  if (!Module || !FGetPluginInfo) return 0;
  return FGetPluginInfo(index, buffer, size);
}

void moxSPI::SetSourceFile(const std::string& fileName) {
  SourceFile = fileName;
  if (AskSupported()) AskPictureInfo();
}

bool moxSPI::AskSupported() {
  Supported = false;
  if (!Module || !FIsSupported || SourceFile.empty()) return false;
  // The very name the plug-in is handed.
  ScopedFile file(CreateFileA(SourceFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EFOpenError("cannot open file " + SourceFile);
  const std::uintptr_t handle = reinterpret_cast<std::uintptr_t>(file.get());
  if (handle <= 0xFFFF) {
    Supported = FIsSupported(SourceFile.c_str(), std::uint32_t(handle)) != 0;
  } else {
    std::vector<char> first(kFirstBytes, 0);
    DWORD got = 0;
    ReadFile(file.get(), first.data(), DWORD(first.size()), &got, nullptr);
    Supported = FIsSupported(SourceFile.c_str(),
                             std::uint32_t(reinterpret_cast<std::uintptr_t>(first.data()))) != 0;
  }
  return Supported;
}

bool moxSPI::AskPictureInfo() {
  if (!Module || !FGetPictureInfo) return false;
  Info = {};
  LastError = FGetPictureInfo(SourceFile.c_str(), 0, kSpiInputFile, &Info);
  if (Info.TextHandle) {
    ScopedLocal owned(Info.TextHandle);
    Info.TextHandle = nullptr;
    const LockedBlock text(owned.get());
    if (text.data()) {
      const void* end = std::memchr(text.data(), 0, text.size);
      const std::size_t length =
          end ? std::size_t(static_cast<const std::uint8_t*>(end) - text.data()) : text.size;
      InfoText.emplace(reinterpret_cast<const char*>(text.data()), length);
    } else {
      InfoText.reset();
    }
  }
  return LastError == kSpiSuccess;
}

bool moxSPI::DecodePicture(TBitmap& bitmap, ColorTablePtr& table) {
  return Decode(FGetPicture, bitmap, table);
}

bool moxSPI::DecodePreview(TBitmap& bitmap, ColorTablePtr& table) {
  return Decode(FGetPreview, bitmap, table);
}

bool moxSPI::Decode(GetPictureProc entry, TBitmap& bitmap, ColorTablePtr& table) {
  table.reset();
  if (!Module || !entry) return false;
  HLOCAL header = nullptr;
  HLOCAL pixels = nullptr;
  LastError = entry(SourceFile.c_str(), 0, kSpiInputFile, &header, &pixels, nullptr, 0);
  if (LastError != kSpiSuccess) return false;
  return DeliverBitmap(bitmap, header, pixels, table);
}

bool moxSPI::DeliverBitmap(TBitmap& bitmap, HLOCAL header, HLOCAL pixels, ColorTablePtr& table) {
  ScopedLocal ownedHeader(header);
  // One block handed back as both must not be freed twice.
  const ScopedLocal ownedPixels(pixels != header ? pixels : nullptr);
  table.reset();
  std::uint32_t pixelSize = 0;
  {
    const LockedBlock head(header);
    if (!head.data()) return false;
    const std::size_t pixelBytes = pixels ? LocalSize(pixels) : 0;
    BitmapFormat format;
    if (!MakePictureHeader(head.data(), head.size, pixelBytes, HeaderBlock, pixelSize, &format))
      return false;
    DecodedBitCount = format.BitCount;
    table = CreateColorTable(format, head.data());
  }
  ownedHeader.reset();
  HeaderSize = HeaderBlock.size();

  bool decoded = false;
  if (pixels != header) {
    const ScopedLocalLock lock(pixels);
    if (lock.get()) {
      PixelData = static_cast<const std::uint8_t*>(lock.get());
      PixelSize = pixelSize;
      SetPointer(HeaderBlock.data(), HeaderSize + PixelSize);
      SetPosition(0);
      decoded = DecodeBitmapStream(*this, bitmap);
      PixelData = nullptr;
      PixelSize = 0;
      SetPointer(nullptr, 0);
      SetPosition(0);
    }
  }
  std::vector<std::uint8_t>().swap(HeaderBlock);
  HeaderSize = 0;
  if (!decoded) table.reset();
  return decoded;
}

std::size_t moxSPI::Read(void* buffer, std::size_t count) {
  const std::size_t position = std::size_t(Position());
  const std::size_t n = ReadPictureParts(HeaderBlock.data(), HeaderSize, PixelData, PixelSize,
                                         position, buffer, count);
  SetPosition(position + n);
  return n;
}
