// kivotra-spihost: the process the program's Susie plug-ins run in. It
// loads them and makes every call to them, so that whatever a plug-in does
// (fault, smash its heap, hang, end the process) costs the program only
// the file it was reading. The program starts it with the least rights the
// system gives and four handles it inherits (the shared block, the request
// event to wait on, the reply event to signal, and one that only waits for
// the program's end), never the program's id, and ends it when it no
// longer answers.
//   kivotra-spihost BLOCK REQUEST REPLY PROGRAM
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/win32/scoped.h"
#include "talpavcl/susie/spiapi.h"
#include "talpavcl/susie/spifilter.h"
#include "talpavcl/susie/spihostprotocol.h"

namespace {

spihost::Block* gBlock = nullptr;

// Whatever ends us, the program learns why from the block.
[[noreturn]] void EndWith(std::uint32_t code) {
  if (gBlock) InterlockedExchange(&gBlock->Fault, LONG(code));
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI UnhandledException(EXCEPTION_POINTERS* pointers) {
  EndWith(pointers->ExceptionRecord->ExceptionCode);
}

void Aborted(int) { EndWith(spihost::kAborted); }

// After a plug-in's call: a heap it wrote past would fail some later file
// at random, so it ends the helper now, costing this file.
void CheckHeaps() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  for (DWORD i = 0; i < count && i < 64; ++i)
    if (!HeapValidate(heaps[i], 0, nullptr)) EndWith(spihost::kHeapCorrupted);
}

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
HMODULE LoadPluginLibrary(const std::string& path) {
  const std::wstring full = Utf8ToWide(FullFileName(path));
  if (full.empty()) return nullptr;
  HMODULE module = LoadLibraryExW(
      full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // Systems before the safe search flags refuse them as invalid.
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
    module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return module;
}

struct Plugin {
  ScopedLibrary Module;
  GetPluginInfoProc GetPluginInfo = nullptr;
  IsSupportedProc IsSupported = nullptr;
  GetPictureInfoProc GetPictureInfo = nullptr;
  GetPictureProc GetPicture = nullptr;
  GetPreviewProc GetPreview = nullptr;
  GetPictureIntoProc GetPictureInto = nullptr;  // ours only
  GetPicturePartProc GetPicturePart = nullptr;  // ours only
};

// Loaded on first use and kept for the helper's life.
std::map<std::string, Plugin> gPlugins;

Plugin& PluginAt(const std::string& path) {
  Plugin& p = gPlugins[path];
  if (p.Module) return p;
  p.Module.reset(LoadPluginLibrary(path));
  if (!p.Module) return p;
  HMODULE m = p.Module.get();
  p.GetPluginInfo = Entry<GetPluginInfoProc>(m, "GetPluginInfo");
  p.IsSupported = Entry<IsSupportedProc>(m, "IsSupported");
  p.GetPictureInfo = Entry<GetPictureInfoProc>(m, "GetPictureInfo");
  p.GetPicture = Entry<GetPictureProc>(m, "GetPicture");
  p.GetPreview = Entry<GetPreviewProc>(m, "GetPreview");
  p.GetPictureInto = Entry<GetPictureIntoProc>(m, "GetPictureInto");
  p.GetPicturePart = Entry<GetPicturePartProc>(m, "GetPicturePart");
  return p;
}

// Plug-ins get more room than they are told of: one that writes past the
// 80 bytes or the 26-byte record spoils only the slack.
constexpr std::size_t kSlack = 4096;

int AskInfo(const Plugin& p, int index, char* out, int size) {
  std::vector<char> buffer(std::size_t(size > 0 ? size : 0) + kSlack, 0);
  const int answer = p.GetPluginInfo(index, buffer.data(), size);
  CheckHeaps();
  if (size > 0) std::memcpy(out, buffer.data(), std::size_t(size));
  return answer;
}

void Load(spihost::Reader& in, spihost::Writer& out) {
  const Plugin& p = PluginAt(in.Text());
  if (!p.Module || !p.GetPluginInfo) {
    out.Number(p.Module ? spihost::kNoInfoEntry : spihost::kNotLoaded);
    return;
  }
  char version[kPluginInfoBufferSize];
  const int answer = AskInfo(p, 0, version, kPluginInfoBufferSize);
  std::string filter;
  if (answer != 0)
    filter = ReadPluginFilter(
        [&](int index, char* buffer, int size) { return AskInfo(p, index, buffer, size); });
  out.Number(spihost::kLoaded).Number(std::uint32_t(answer)).Text(filter);
}

// The handle goes to the plug-in as its "second word"; a value with its
// upper 16 bits set would be taken for an address, so such a handle is
// replaced by the file's first bytes.
constexpr std::size_t kFirstBytes = 2048;

// After a plug-in took the file: its picture's info, asked at once.
void AnswerInfo(const Plugin& p, const std::string& ansi, spihost::Writer& out) {
  std::vector<std::uint8_t> record(sizeof(PictureInfo) + kSlack, 0);
  PictureInfo info = {};
  std::int32_t result = -1;
  // A plug-in of ours learns the picture's size only by reading it: it is
  // asked for the part straight away, within the budget, and not twice.
  const bool asksInfo = p.GetPictureInfo && !p.GetPicturePart;
  if (asksInfo) {
    result = p.GetPictureInfo(ansi.c_str(), 0, kSpiInputFile,
                              reinterpret_cast<PictureInfo*>(record.data()));
    CheckHeaps();
    std::memcpy(&info, record.data(), sizeof info);
  }
  std::int32_t textState = spihost::kNoText;
  std::string text;
  if (info.TextHandle) {
    ScopedLocal owned(info.TextHandle);
    info.TextHandle = nullptr;
    const ScopedLocalLock lock(owned.get());
    if (lock.get()) {
      const std::size_t size = std::min<std::size_t>(LocalSize(owned.get()), 32 * 1024);
      const char* data = static_cast<const char*>(lock.get());
      const void* end = std::memchr(data, 0, size);
      text.assign(data, end ? static_cast<const char*>(end) : data + size);
      textState = spihost::kText;
    } else {
      textState = spihost::kTextUnlockable;
    }
  }
  out.Number(asksInfo).Number(std::uint32_t(result));
  out.Bytes(&info, sizeof info).Number(std::uint32_t(textState)).Text(text);
}

void Offer(spihost::Reader& in, spihost::Writer& out) {
  const Plugin& p = PluginAt(in.Text());
  const std::string file = in.Text();
  const std::string head = in.Text();  // the host's read of the first bytes, if any
  if (!p.IsSupported) {
    out.Number(spihost::kNoEntry);
    return;
  }
  // The very name the plug-in is handed; a file with no name that fits the
  // code page is nothing a plug-in can read.
  const std::string ansi = AnsiFileName(file);
  if (ansi.empty()) {
    out.Number(spihost::kAsked).Number(0);
    return;
  }
  bool supported;
  // The host read the head already: the plug-in is handed those bytes and
  // the file is not opened again for it.
  if (!head.empty()) {
    std::vector<char> first(kFirstBytes, 0);
    std::memcpy(first.data(), head.data(), std::min(head.size(), first.size()));
    supported = p.IsSupported(ansi.c_str(),
                              std::uint32_t(reinterpret_cast<std::uintptr_t>(first.data()))) != 0;
    CheckHeaps();
    out.Number(spihost::kAsked).Number(supported);
    if (!supported) return;
    AnswerInfo(p, ansi, out);
    return;
  }
  ScopedFile handle(CreateFileA(ansi.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    out.Number(spihost::kCannotOpen);
    return;
  }
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle.get());
  if (value <= 0xFFFF) {
    supported = p.IsSupported(ansi.c_str(), std::uint32_t(value)) != 0;
  } else {
    std::vector<char> first(kFirstBytes, 0);
    DWORD got = 0;
    ReadFile(handle.get(), first.data(), DWORD(first.size()), &got, nullptr);
    supported = p.IsSupported(ansi.c_str(),
                              std::uint32_t(reinterpret_cast<std::uintptr_t>(first.data()))) != 0;
  }
  CheckHeaps();
  handle.reset();
  out.Number(spihost::kAsked).Number(supported);
  if (!supported) return;

  AnswerInfo(p, ansi, out);
}

int WINAPI Progress(int, int, std::int32_t) {
  InterlockedIncrement(&gBlock->Progress);
  return gBlock->Abort != 0;
}

// The block pictures are handed over in, kept for the next picture while
// it is large enough and not much larger. Each new block has a new serial,
// so the program knows when its view of the last one still serves.
struct PictureBlock {
  ScopedHandle Mapping;
  ScopedView View;
  std::size_t Size = 0;
  std::uint32_t Serial = 0;

  bool Reserve(std::size_t bytes) {
    if (View && bytes <= Size && bytes >= Size / 4) return true;
    View.reset();
    Mapping.reset();
    Size = 0;
    const std::uint64_t size = bytes ? bytes : 1;
    Mapping.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                     DWORD(size >> 32), DWORD(size), nullptr));
    if (!Mapping) return false;
    View.reset(MapViewOfFile(Mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
    if (!View) {
      Mapping.reset();
      return false;
    }
    Size = std::size_t(size);
    ++Serial;
    return true;
  }
};
PictureBlock gPicture;

void HandedOver(spihost::Writer& out, std::int32_t result, std::size_t headerBytes,
                std::size_t pixelBytes, std::int32_t left = 0, std::int32_t top = 0) {
  out.Number(spihost::kPictureHandedOver).Number(std::uint32_t(result));
  out.Number(std::uint32_t(headerBytes)).Number(std::uint32_t(pixelBytes));
  out.Number(std::uint32_t(reinterpret_cast<std::uintptr_t>(gPicture.Mapping.get())));
  out.Number(gPicture.Serial).Number(std::uint32_t(gPicture.Size));
  out.Number(std::uint32_t(left)).Number(std::uint32_t(top));
}

// A plug-in's error, with the reason a plug-in of ours gives.
void Failed(spihost::Writer& out, std::int32_t result, const SpiPartAnswer* answer = nullptr) {
  out.Number(spihost::kPictureFailed).Number(std::uint32_t(result));
  out.Number(answer ? std::uint32_t(answer->FailureKind) : 0);
  out.Text(answer ? std::string(answer->English, strnlen(answer->English, kSpiReasonSize)) : "");
  out.Text(answer ? std::string(answer->Japanese, strnlen(answer->Japanese, kSpiReasonSize)) : "");
}

// Where a plug-in of ours writes its picture: the picture block itself,
// given once a call.
struct Placed {
  bool Given = false;
  std::size_t HeaderBytes = 0, PixelBytes = 0;
};

void* WINAPI PictureMemory(std::uint32_t headerBytes, std::uint32_t pixelBytes, void* data) {
  Placed& placed = *static_cast<Placed*>(data);
  if (placed.Given || headerBytes > 0x7FFFFFFF - pixelBytes ||
      !gPicture.Reserve(std::size_t(headerBytes) + pixelBytes))
    return nullptr;
  placed = {true, headerBytes, pixelBytes};
  return gPicture.View.get();
}

// A plug-in of ours decodes into the picture block: nothing is copied.
void PictureInto(const Plugin& p, const std::string& file, spihost::Writer& out) {
  Placed placed;
  InterlockedExchange(&gBlock->Abort, 0);
  const std::int32_t result = p.GetPictureInto(AnsiFileName(file).c_str(), 0, kSpiInputFile,
                                               PictureMemory, &placed, Progress, 0);
  CheckHeaps();
  if (result != kSpiSuccess) return Failed(out, result);
  if (!placed.Given) {
    out.Number(spihost::kPictureBadBlocks).Number(std::uint32_t(result));
    return;
  }
  HandedOver(out, result, placed.HeaderBytes, placed.PixelBytes);
}

// The same for only the part the program needs, and where it lies.
void PicturePart(const Plugin& p, const std::string& file, const SpiPicturePart& part,
                 spihost::Writer& out) {
  Placed placed;
  SpiPartAnswer answer = {};
  InterlockedExchange(&gBlock->Abort, 0);
  const std::int32_t result = p.GetPicturePart(AnsiFileName(file).c_str(), 0, kSpiInputFile, &part,
                                               &answer, PictureMemory, &placed, Progress, 0);
  CheckHeaps();
  if (result != kSpiSuccess) return Failed(out, result, &answer);
  if (!placed.Given) {
    out.Number(spihost::kPictureBadBlocks).Number(std::uint32_t(result));
    return;
  }
  HandedOver(out, result, placed.HeaderBytes, placed.PixelBytes, answer.Left, answer.Top);
}

// Any other plug-in hands its picture over in two local blocks of its own,
// copied into the picture block.
void Picture(spihost::Reader& in, spihost::Writer& out) {
  const Plugin& p = PluginAt(in.Text());
  const std::string file = in.Text();
  const bool preview = in.Number() != 0;
  SpiPicturePart part = {};
  part.Left = std::int32_t(in.Number());
  part.Top = std::int32_t(in.Number());
  part.Right = std::int32_t(in.Number());
  part.Bottom = std::int32_t(in.Number());
  part.Budget = in.Number();
  part.Budget |= std::uint64_t(in.Number()) << 32;
  if (!preview && p.GetPicturePart) return PicturePart(p, file, part, out);
  if (!preview && p.GetPictureInto) return PictureInto(p, file, out);
  const GetPictureProc entry = preview ? p.GetPreview : p.GetPicture;
  if (!entry) {
    out.Number(spihost::kPictureNoEntry);
    return;
  }
  HLOCAL header = nullptr, pixels = nullptr;
  InterlockedExchange(&gBlock->Abort, 0);
  const std::int32_t result =
      entry(AnsiFileName(file).c_str(), 0, kSpiInputFile, &header, &pixels, Progress, 0);
  CheckHeaps();
  if (result != kSpiSuccess) return Failed(out, result);
  // Ours from here on, whatever they hold.
  ScopedLocal ownedHeader(header);
  const ScopedLocal ownedPixels(pixels != header ? pixels : nullptr);
  const ScopedLocalLock headerLock(header);
  const ScopedLocalLock pixelLock(pixels != header ? pixels : nullptr);
  if (!headerLock.get() || !pixelLock.get()) {
    out.Number(spihost::kPictureBadBlocks).Number(std::uint32_t(result));
    return;
  }
  const std::size_t headerBytes = LocalSize(header), pixelBytes = LocalSize(pixels);
  if (headerBytes > 0x7FFFFFFF - pixelBytes || !gPicture.Reserve(headerBytes + pixelBytes)) {
    out.Number(spihost::kPictureBadBlocks).Number(std::uint32_t(result));
    return;
  }
  std::uint8_t* view = static_cast<std::uint8_t*>(gPicture.View.get());
  std::memcpy(view, headerLock.get(), headerBytes);
  std::memcpy(view + headerBytes, pixelLock.get(), pixelBytes);
  HandedOver(out, result, headerBytes, pixelBytes);
}

void Serve(spihost::Block& block) {
  // The answer is written over the request: it is read from a copy.
  static spihost::Block copy;
  copy.Serial = block.Serial;
  copy.Size = std::min<std::uint32_t>(block.Size, sizeof block.Data);
  std::memcpy(copy.Data, block.Data, copy.Size);
  spihost::Reader in(copy);
  spihost::Writer out(block);
  const std::uint32_t op = in.Number();
  out.Number(op);
  // Told last, once the answer is whole.
  struct Answered {
    spihost::Block& block;
    std::uint32_t serial;
    ~Answered() { InterlockedExchange(&block.Answered, LONG(serial)); }
  } answered{block, copy.Serial};
  switch (spihost::Op(op)) {
    case spihost::Op::Load: Load(in, out); break;
    case spihost::Op::Offer: Offer(in, out); break;
    case spihost::Op::Picture: Picture(in, out); break;
  }
}

HANDLE HandleArgument(const char* text) {
  return reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoul(text, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv) {
  // No box, no debugger: a fault ends this process at once, with its reason.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(UnhandledException);
  std::signal(SIGABRT, Aborted);
  _set_error_mode(_OUT_TO_STDERR);
  if (argc != 5) return 2;
  const ScopedHandle mapping(HandleArgument(argv[1]));
  const ScopedHandle request(HandleArgument(argv[2]));
  const ScopedHandle reply(HandleArgument(argv[3]));
  const ScopedHandle parent(HandleArgument(argv[4]));
  const ScopedView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, spihost::kBlockSize));
  if (!view) return 2;
  gBlock = static_cast<spihost::Block*>(view.get());
  const HANDLE waits[] = {request.get(), parent.get()};
  // Ends with the program, however the program ends.
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
    Serve(*gBlock);
    SetEvent(reply.get());
  }
  return 0;
}
