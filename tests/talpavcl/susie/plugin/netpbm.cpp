// A Susie plug-in for the tests: reads binary netpbm files (P4, P5, P6) as
// 1-, 8- and 24-bit pictures, declaring two formats. The words in its own
// file name make it misbehave in one way each (see Quirks below), so one
// DLL serves every test plug-in; built with KIVOTRA_TEST_NO_INFO it lacks
// GetPluginInfo altogether, and built with KIVOTRA_TEST_NEEDS_DEP it cannot
// be loaded without spidep.dll. The faults (see Fault below) strike only a
// picture whose name holds the word "chosen"; the others decode.
#define KIVOTRA_SPI_PLUGIN
#include "spiapi.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef KIVOTRA_TEST_NEEDS_DEP
extern "C" __declspec(dllimport) int WINAPI SpiDepVersion();
#endif

namespace {

struct Quirks {
  bool failPicture = false;  // "fail": accepts the files, GetPicture fails
  bool noVersion = false;    // "noversion": info index 0 not answered
  bool noPattern = false;    // "nopattern": the second format has no pattern
  bool allIndexes = false;   // "allindexes": answers every index asked
  bool infoText = false;     // "infotext": GetPictureInfo hands over a text
  bool sizeZero = false;     // "sizezero": image size field left 0
  bool sizeBeyond = false;   // "sizebeyond": image size beyond the pixel block
  bool bitFields = false;    // "bitfields": P6 as 32 bits, red in the low byte
  bool manyColors = false;   // "manycolors": colours-used 300
  bool lockHeader = false;   // "nolockheader": a header block that cannot be locked
  bool lockPixels = false;   // "nolockpixels": a pixel block that cannot be locked
  bool lockText = false;     // "nolocktext": a text block that cannot be locked
  bool oneBlock = false;     // "oneblock": one block handed back as header and pixels
  bool noBlocks = false;     // "noblocks": success, but no blocks
  bool topDown = false;      // "topdown": negative height, rows top first
  bool v5 = false;           // "v5": a 124-byte header
  bool core = false;         // "core": a 12-byte core header
  int infoDepth = 0;         // "infodepthN": GetPictureInfo says depth N
};

Quirks quirks;

// How GetPicture fails on the chosen picture, by a word of the file name.
enum class Fault {
  None,
  Crash,          // "crash": reads through a null pointer
  HeapSmash,      // "heapsmash": writes past a heap block, then fails as if nothing happened
  Loop,           // "loop": never returns, never reports progress
  Exit,           // "exitprocess": ends the process
  StackOverflow,  // "stackoverflow"
  Throw,          // "throw": a C++ exception out of the call
  Illegal,        // "illegal": an illegal instruction
  DivideByZero,   // "divzero"
};
Fault fault = Fault::None;
bool overrun = false;    // "overrun": 200 bytes into the info buffer, 64 into the record
bool infoFault = false;  // "infofault": GetPluginInfo reads through a null pointer
bool huge = false;       // "huge": GetPictureInfo tells of 20000 by 20000 pixels
bool hog = false;        // "hog": GetPicture holds 300 MB for half a second on the chosen picture
// Attacks on the host, each by a word of the file name:
bool sleepSupported = false;   // "sleepsupported": IsSupported never returns on the chosen picture
bool endlessProgress = false;  // "endlessprogress": GetPicture reports progress for ever on it
bool forgeEvents = false;      // "forgeevents": a thread signals every event the helper holds
bool openHost = false;         // "openhost": GetPicture looks for the program's id

void ReadQuirks(HINSTANCE self) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(self, path, MAX_PATH);
  std::string name = path;
  name = name.substr(name.find_last_of("\\/") + 1);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
  quirks.failPicture = has("fail");
  quirks.noVersion = has("noversion");
  quirks.noPattern = has("nopattern");
  quirks.allIndexes = has("allindexes");
  quirks.infoText = has("infotext");
  quirks.sizeZero = has("sizezero");
  quirks.sizeBeyond = has("sizebeyond");
  quirks.bitFields = has("bitfields");
  quirks.manyColors = has("manycolors");
  quirks.lockHeader = has("nolockheader");
  quirks.lockPixels = has("nolockpixels");
  quirks.lockText = has("nolocktext");
  quirks.oneBlock = has("oneblock");
  quirks.noBlocks = has("noblocks");
  quirks.topDown = has("topdown");
  quirks.v5 = has("v5");
  quirks.core = has("core");
  const std::pair<const char*, Fault> faults[] = {{"crash", Fault::Crash},
                                                  {"heapsmash", Fault::HeapSmash},
                                                  {"loop", Fault::Loop},
                                                  {"exitprocess", Fault::Exit},
                                                  {"stackoverflow", Fault::StackOverflow},
                                                  {"throw", Fault::Throw},
                                                  {"illegal", Fault::Illegal},
                                                  {"divzero", Fault::DivideByZero}};
  for (const auto& f : faults)
    if (has(f.first)) fault = f.second;
  overrun = has("overrun");
  infoFault = has("infofault");
  huge = has("huge");
  hog = has("hog");
  sleepSupported = has("sleepsupported");
  endlessProgress = has("endlessprogress");
  forgeEvents = has("forgeevents");
  openHost = has("openhost");
  const std::size_t depth = name.find("infodepth");
  if (depth != std::string::npos) quirks.infoDepth = std::atoi(name.c_str() + depth + 9);
}

volatile int* volatile gNowhere = nullptr;
volatile int gZero = 0;

int Recurse(int depth);
int (*volatile gAgain)(int) = Recurse;  // not seen through: no warning, no tail call
int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = char(depth);
  return gAgain(depth + 1) + frame[0];
}

void Misbehave() {
  switch (fault) {
    case Fault::None: return;
    case Fault::Crash: *gNowhere = 1; return;
    case Fault::HeapSmash: {
      char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 16));
      std::memset(block, 0xCC, 64);
      return;
    }
    case Fault::Loop:
      for (;;) Sleep(1000);
    case Fault::Exit: ExitProcess(7);
    case Fault::StackOverflow: Recurse(0); return;
    case Fault::Throw: throw std::runtime_error("thrown by the test plug-in");
    case Fault::Illegal: __asm__ volatile("ud2"); return;
    case Fault::DivideByZero: gZero = 100 / gZero; return;
  }
}

// Every handle value a process of these systems hands out, tried as an
// event to signal: the helper's reply event among them, a forged answer.
DWORD WINAPI Forge(void*) {
  for (;;) {
    for (std::uintptr_t h = 4; h < 0x2000; h += 4) SetEvent(reinterpret_cast<HANDLE>(h));
    Sleep(1);
  }
}

// The program is the helper's parent: its id on the helper's command line
// would let a plug-in open it (under Wine with every right; on Windows the
// helper's low integrity refuses). Found there, the plug-in faults, so the
// test sees it.
DWORD ParentId() {
  struct BasicInformation {
    LONG ExitStatus;
    void* Peb;
    ULONG_PTR AffinityMask;
    LONG BasePriority;
    ULONG_PTR UniqueProcessId;
    ULONG_PTR InheritedFromUniqueProcessId;
  } info = {};
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  if (!query || query(GetCurrentProcess(), 0, &info, sizeof info, nullptr) != 0) return 0;
  return DWORD(info.InheritedFromUniqueProcessId);
}

void LookForTheProgram() {
  const DWORD parent = ParentId();
  const char* line = GetCommandLineA();
  for (const char* at = line; *at; ++at) {
    const bool starts = std::isdigit(static_cast<unsigned char>(*at)) &&
                        (at == line || !std::isdigit(static_cast<unsigned char>(at[-1])));
    if (starts && parent && std::strtoul(at, nullptr, 10) == parent) *gNowhere = 1;
  }
}

bool IsNetpbm(const char* first) { return first[0] == 'P' && first[1] >= '4' && first[1] <= '6'; }

struct Netpbm {
  int kind = 0;  // 4, 5 or 6
  int width = 0, height = 0, maxValue = 1;
  std::vector<unsigned char> data;  // the raster as in the file
};

bool ReadFileBytes(const char* name, std::vector<unsigned char>& bytes) {
  HANDLE file =
      CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bytes.resize(size);
  DWORD got = 0;
  const bool ok = size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
  CloseHandle(file);
  return ok;
}

bool Parse(const char* name, Netpbm& p) {
  std::vector<unsigned char> b;
  if (!ReadFileBytes(name, b) || b.size() < 2 || !IsNetpbm(reinterpret_cast<char*>(b.data())))
    return false;
  p.kind = b[1] - '0';
  std::size_t at = 2;
  auto number = [&](int& value) {
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') ++at;
      else
        ++at;
    }
    if (at >= b.size() || !std::isdigit(b[at])) return false;
    value = 0;
    while (at < b.size() && std::isdigit(b[at]) && value < 100000)
      value = value * 10 + (b[at++] - '0');
    return true;
  };
  if (!number(p.width) || !number(p.height)) return false;
  if (p.kind != 4 && (!number(p.maxValue) || p.maxValue < 1 || p.maxValue > 255)) return false;
  ++at;  // the one blank before the raster
  const std::size_t row =
      p.kind == 4 ? (p.width + 7) / 8 : std::size_t(p.width) * (p.kind == 6 ? 3 : 1);
  if (p.width <= 0 || p.height <= 0 || at + row * p.height > b.size()) return false;
  p.data.assign(b.begin() + at, b.begin() + at + row * p.height);
  return true;
}

int Depth(const Netpbm& p) { return p.kind == 4 ? 1 : p.kind == 5 ? 8 : 24; }

void Put16(unsigned char* at, unsigned v) {
  at[0] = BYTE(v);
  at[1] = BYTE(v >> 8);
}
void Put32(unsigned char* at, unsigned v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

HLOCAL Block(const std::vector<unsigned char>& bytes, bool unlockable) {
  // A moveable block of size 0 is born discarded: LocalLock refuses it.
  if (unlockable) return LocalAlloc(LMEM_MOVEABLE, 0);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, bytes.size());
  if (!h) return nullptr;
  std::memcpy(LocalLock(h), bytes.data(), bytes.size());
  LocalUnlock(h);
  return h;
}

int MakePicture(const Netpbm& p, HLOCAL* header, HLOCAL* pixels) {
  const int depth = quirks.bitFields && p.kind == 6 ? 32 : Depth(p);
  const std::size_t stride = (std::size_t(p.width) * depth + 31) / 32 * 4;
  std::vector<unsigned char> bits(stride * p.height, 0);
  const std::size_t inRow =
      p.kind == 4 ? (p.width + 7) / 8 : std::size_t(p.width) * (p.kind == 6 ? 3 : 1);
  for (int y = 0; y < p.height; ++y) {
    const unsigned char* s = &p.data[y * inRow];
    unsigned char* d = &bits[(quirks.topDown ? y : p.height - 1 - y) * stride];
    if (depth == 32) {
      for (int x = 0; x < p.width; ++x)
        Put32(d + 4 * x, s[3 * x] | (s[3 * x + 1] << 8) | (s[3 * x + 2] << 16));
    } else if (p.kind == 6) {
      for (int x = 0; x < p.width; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
      }
    } else {
      std::memcpy(d, s, inRow);
    }
  }

  // Colour entries: PBM's 1 is black; PGM's levels spread over 0 to 255.
  std::vector<unsigned char> entries;
  if (p.kind == 4) {
    entries = {255, 255, 255, 0, 0, 0, 0, 0};
  } else if (p.kind == 5) {
    for (int i = 0; i < 256; ++i) {
      const unsigned char v = BYTE(std::min(i, p.maxValue) * 255 / p.maxValue);
      entries.insert(entries.end(), {v, v, v, 0});
    }
  }
  const std::size_t entrySize = quirks.core ? 3 : 4;
  const std::size_t headerSize = quirks.core ? 12 : quirks.v5 ? 124 : 40;
  const std::size_t maskBytes = depth == 32 && !quirks.v5 ? 12 : 0;
  std::vector<unsigned char> head(headerSize + maskBytes + entries.size() / 4 * entrySize, 0);
  Put32(&head[0], unsigned(headerSize));
  const int height = quirks.topDown ? -p.height : p.height;
  if (quirks.core) {
    Put16(&head[4], unsigned(p.width));
    Put16(&head[6], unsigned(p.height));
    Put16(&head[8], 1);
    Put16(&head[10], unsigned(depth));
  } else {
    Put32(&head[4], unsigned(p.width));
    Put32(&head[8], unsigned(height));
    Put16(&head[12], 1);
    Put16(&head[14], unsigned(depth));
    Put32(&head[16], depth == 32 ? 3 : 0);
    Put32(&head[20], quirks.sizeZero ? 0 : unsigned(bits.size()) + (quirks.sizeBeyond ? 1 : 0));
    Put32(&head[32], quirks.manyColors ? 300 : 0);
    if (depth == 32) {  // red, green, blue masks: in the header or after it
      Put32(&head[40], 0x000000FF);
      Put32(&head[44], 0x0000FF00);
      Put32(&head[48], 0x00FF0000);
    }
  }
  unsigned char* table = &head[headerSize + maskBytes];
  for (std::size_t i = 0; i < entries.size() / 4; ++i)
    std::memcpy(table + i * entrySize, &entries[4 * i], entrySize);

  *header = Block(head, quirks.lockHeader);
  *pixels = Block(bits, quirks.lockPixels);
  if (quirks.oneBlock) {
    LocalFree(*pixels);
    *pixels = *header;
  } else if (quirks.noBlocks) {
    LocalFree(*header);
    LocalFree(*pixels);
    *header = *pixels = nullptr;
  }
  return 0;
}

// Index 0 the version, 1 the plug-in's name, then pattern (2k) and
// description (2k+1) of each format.
const char* const kInfo[] = {"00IN", "netpbm test plug-in", "*.pbm",
                             "PBM",  "*.pgm;*.ppm",         "PGM and PPM"};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ReadQuirks(self);
  return TRUE;
}

#ifndef KIVOTRA_TEST_NO_INFO
int WINAPI GetPluginInfo(int index, LPSTR buffer, int bufferLength) {
  if (infoFault) *gNowhere = index;
  if (index < 0 || bufferLength <= 0) return 0;
#ifdef KIVOTRA_TEST_NEEDS_DEP
  if (SpiDepVersion() != 1) return 0;
#endif
  std::string text;
  if (quirks.allIndexes) {
    text = index == 0 ? "00IN" : "format " + std::to_string(index);
  } else {
    if (index > 5 || (index == 0 && quirks.noVersion) || (index == 4 && quirks.noPattern)) return 0;
    text = kInfo[index];
  }
  const int n = std::min<int>(int(text.size()), bufferLength - 1);
  if (overrun) std::memset(buffer, 'x', 200);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}
#endif

int WINAPI IsSupported(LPCSTR name, std::uint32_t handleOrBytes) {
  if (sleepSupported && std::strstr(name, "chosen"))
    for (;;) Sleep(1000);
  char first[2] = {};
  if ((handleOrBytes & 0xFFFF0000) == 0) {
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(std::uintptr_t(handleOrBytes)), first, 2, &got,
                  nullptr) ||
        got != 2)
      return 0;
  } else {
    std::memcpy(first, reinterpret_cast<const char*>(std::uintptr_t(handleOrBytes)), 2);
  }
  return IsNetpbm(first);
}

int WINAPI GetPictureInfo(LPCSTR source, std::int32_t, unsigned flags, PictureInfo* info) {
  Netpbm p;
  if ((flags & 7) != kSpiInputFile || !Parse(source, p)) return 2;
  std::memset(info, 0, overrun ? 64 : sizeof *info);
  info->Width = huge ? 20000 : p.width;
  info->Height = huge ? 20000 : p.height;
  info->ColorDepth = std::int16_t(quirks.infoDepth ? quirks.infoDepth : Depth(p));
  if (quirks.lockText) {
    info->TextHandle = LocalAlloc(LMEM_MOVEABLE, 0);
  } else if (quirks.infoText) {
    const char text[] = "made by the test plug-in";
    info->TextHandle = LocalAlloc(LMEM_MOVEABLE, sizeof text);
    std::memcpy(LocalLock(info->TextHandle), text, sizeof text);
    LocalUnlock(info->TextHandle);
  }
  return 0;
}

int WINAPI GetPicture(LPCSTR source, std::int32_t, unsigned flags, HLOCAL* header, HLOCAL* pixels,
                      SpiProgressCallback progress, std::int32_t data) {
  static bool forging = false;
  if (forgeEvents && !forging)
    forging = CreateThread(nullptr, 0, Forge, nullptr, 0, nullptr) != nullptr;
  Netpbm p;
  if (quirks.failPicture) return 2;
  if ((flags & 7) != kSpiInputFile || !Parse(source, p)) return 2;
  if (std::strstr(source, "chosen")) {
    if (hog) {
      const SIZE_T size = 300u << 20;
      void* taken = VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
      if (!taken) return 4;  // a memory error, as Susie numbers them
      for (SIZE_T at = 0; at < size; at += 4096) static_cast<char*>(taken)[at] = 1;
      Sleep(500);
      VirtualFree(taken, 0, MEM_RELEASE);
    }
    Misbehave();
    if (fault == Fault::HeapSmash) return 2;
    if (endlessProgress)
      for (int i = 0;; ++i) {
        progress(i % 100, 100, data);
        Sleep(10);
      }
    if (openHost) {
      LookForTheProgram();
      return 2;
    }
  }
  return MakePicture(p, header, pixels);
}

int WINAPI GetPreview(LPCSTR, std::int32_t, unsigned, HLOCAL*, HLOCAL*, SpiProgressCallback,
                      std::int32_t) {
  return -1;
}
