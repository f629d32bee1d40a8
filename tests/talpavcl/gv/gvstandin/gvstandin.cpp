// A stand-in for the viewer GV in the tests: a DDE server "GV" with the
// topic "System" that opens bitmap files and hands them back as packed DIBs.
// It speaks the raw WM_DDE_* messages, which behave more predictably under
// Wine than a DDEML server.
//
// Told to misbehave by "behaviour.txt" beside it, one word a line, some with
// a number of milliseconds:
//   slow-start MS      sleeps before its window exists
//   slow-ready MS      "DIBRequest" answers "" (not yet) for that long after FileOpen
//   never-ready        "DIBRequest" never answers "OK"
//   fails              "DIBRequest" answers "NG": it could not read the file
//   lower-case         answers "ok"
//   trailing-blank     answers "OK "
//   core-header        the DIB's header size reads 12
//   oversized-image    the DIB's image size is more than the block holds
//   zero-image-size    the DIB's image size reads 0
//   unterminated       texts come without their NUL
//   exit-mid-way       answers "" once, then ends without a word
//   no-service         never answers a connection
//   hang-on-picture    hangs for good when asked for the DIB
// Every command it is sent goes, one a line, into "received.txt" beside it,
// and its command line into "command-line.txt".
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmplayout.h"
#include "platform/streams.h"

#include <windows.h>

#include <dde.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Behaviour {
  DWORD slowStart = 0, slowReady = 0;
  bool neverReady = false, lowerCase = false, trailingBlank = false, coreHeader = false,
       oversizedImage = false, zeroImageSize = false, unterminated = false, exitMidWay = false,
       noService = false, hangOnPicture = false, fails = false;
};

std::string folder;  // with its final backslash
Behaviour behaviour;
std::vector<std::uint8_t> dib;  // of the open picture; empty when none
DWORD readyAt = 0;
int readyQuestions = 0;

void ReadBehaviour() {
  std::vector<std::uint8_t> text;
  if (!ReadWholeFile(folder + "behaviour.txt", text)) return;
  std::istringstream lines(std::string(text.begin(), text.end()));
  const struct {
    const char* word;
    bool* flag;
  } flags[] = {
      {"never-ready", &behaviour.neverReady},
      {"lower-case", &behaviour.lowerCase},
      {"trailing-blank", &behaviour.trailingBlank},
      {"core-header", &behaviour.coreHeader},
      {"oversized-image", &behaviour.oversizedImage},
      {"zero-image-size", &behaviour.zeroImageSize},
      {"unterminated", &behaviour.unterminated},
      {"exit-mid-way", &behaviour.exitMidWay},
      {"no-service", &behaviour.noService},
      {"hang-on-picture", &behaviour.hangOnPicture},
      {"fails", &behaviour.fails},
  };
  std::string word;
  while (lines >> word) {
    if (word == "slow-start") lines >> behaviour.slowStart;
    if (word == "slow-ready") lines >> behaviour.slowReady;
    for (const auto& f : flags)
      if (word == f.word) *f.flag = true;
  }
}

void Log(const std::string& command) {
  if (std::FILE* f = std::fopen((folder + "received.txt").c_str(), "ab")) {
    std::fprintf(f, "%s\n", command.c_str());
    std::fclose(f);
  }
}

// A bitmap file our own reader takes, repacked as the header, masks,
// colour entries and pixel rows in one run.
std::vector<std::uint8_t> OpenPicture(const std::string& name) {
  std::vector<std::uint8_t> file;
  TBitmap decoded;
  if (!ReadWholeFile(name, file) || !DecodeBitmapFile(file.data(), file.size(), decoded).Ok())
    return {};
  const std::uint8_t* info = file.data() + kFileHeaderSize;
  if (LoadLE32(info) != kInfoHeaderSize) return {};
  const std::uint32_t bitCount = LoadLE16(info + 14);
  std::uint32_t colors = LoadLE32(info + 32);
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  const std::size_t tableEnd =
      kFileHeaderSize + kInfoHeaderSize + (LoadLE32(info + 16) == 3 ? 12 : 0) + 4 * colors;
  const std::size_t pixels = LoadLE32(file.data() + 10);
  if (tableEnd > file.size() || pixels > file.size()) return {};
  std::vector<std::uint8_t> out(file.begin() + kFileHeaderSize, file.begin() + tableEnd);
  out.insert(out.end(), file.begin() + pixels, file.end());
  StoreLE32(out.data() + 20, std::uint32_t(file.size() - pixels));
  if (behaviour.coreHeader) StoreLE32(out.data(), 12);
  if (behaviour.oversizedImage)
    StoreLE32(out.data() + 20, std::uint32_t(file.size() - pixels + 4096));
  if (behaviour.zeroImageSize) StoreLE32(out.data() + 20, 0);
  return out;
}

std::string AtomName(ATOM atom) {
  char name[256] = "";
  GlobalGetAtomNameA(atom, name, sizeof name);
  return name;
}

void Reply(HWND window, HWND client, ATOM item, UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, offsetof(DDEDATA, Value) + size);
  auto* block = static_cast<DDEDATA*>(GlobalLock(memory));
  std::memset(block, 0, offsetof(DDEDATA, Value));
  block->fResponse = 1;
  block->fRelease = 1;
  block->cfFormat = short(format);
  std::memcpy(block->Value, data, size);
  GlobalUnlock(memory);
  if (!PostMessageA(client, WM_DDE_DATA, WPARAM(window),
                    PackDDElParam(WM_DDE_DATA, UINT_PTR(memory), item)))
    GlobalFree(memory);
}

void Refuse(HWND window, HWND client, ATOM item) {
  PostMessageA(client, WM_DDE_ACK, WPARAM(window), PackDDElParam(WM_DDE_ACK, 0, item));
}

void Request(HWND window, HWND client, UINT format, ATOM item) {
  const std::string name = AtomName(item);
  if (name == "DIBRequest" && format == CF_TEXT) {
    if (behaviour.exitMidWay && ++readyQuestions == 2) ExitProcess(0);
    const bool ready = !dib.empty() && !behaviour.neverReady && !behaviour.exitMidWay &&
                       GetTickCount() - readyAt < 0x80000000u;
    const char* answer = behaviour.fails           ? "NG"
                         : !ready                  ? ""
                         : behaviour.lowerCase     ? "ok"
                         : behaviour.trailingBlank ? "OK "
                                                   : "OK";
    Reply(window, client, item, format, answer, std::strlen(answer) + !behaviour.unterminated);
  } else if (name == "DIB" && behaviour.hangOnPicture) {
    Sleep(INFINITE);
  } else if (name == "DIB" && format == 18 && !dib.empty()) {
    Reply(window, client, item, format, dib.data(), dib.size());
  } else if (name == "WindowRect" && format == CF_TEXT) {
    const char answer[] = "10,20,300,400,1";
    Reply(window, client, item, format, answer, sizeof answer - behaviour.unterminated);
  } else {
    Refuse(window, client, item);
  }
}

// Returns whether GV goes on.
bool Execute(const std::string& command) {
  Log(command);
  const std::string open = "FileOpen(";
  if (command.compare(0, open.size(), open) == 0 && command.back() == ')') {
    dib = OpenPicture(command.substr(open.size(), command.size() - open.size() - 1));
    readyAt = GetTickCount() + behaviour.slowReady;
  }
  return command != "ExitGV()";
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND client = HWND(wParam);
  switch (message) {
    case WM_DDE_INITIATE: {
      const std::string app = AtomName(LOWORD(lParam)), topic = AtomName(HIWORD(lParam));
      if (behaviour.noService || (LOWORD(lParam) && lstrcmpiA(app.c_str(), "GV") != 0) ||
          (HIWORD(lParam) && lstrcmpiA(topic.c_str(), "System") != 0))
        return 0;
      SendMessageA(client, WM_DDE_ACK, WPARAM(window),
                   MAKELPARAM(GlobalAddAtomA("GV"), GlobalAddAtomA("System")));
      return 0;
    }
    case WM_DDE_EXECUTE: {
      const HGLOBAL commands = HGLOBAL(lParam);
      std::string command;
      if (const char* text = static_cast<const char*>(GlobalLock(commands))) {
        command.assign(text, strnlen(text, GlobalSize(commands)));
        GlobalUnlock(commands);
      }
      const bool goOn = Execute(command);
      PostMessageA(client, WM_DDE_ACK, WPARAM(window),
                   PackDDElParam(WM_DDE_ACK, 0x8000, UINT_PTR(commands)));
      if (!goOn) {
        PostMessageA(client, WM_DDE_TERMINATE, WPARAM(window), 0);
        DestroyWindow(window);
      }
      return 0;
    }
    case WM_DDE_REQUEST: Request(window, client, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_DDE_TERMINATE: PostMessageA(client, WM_DDE_TERMINATE, WPARAM(window), 0); return 0;
    case WM_TIMER:  // nobody has closed it for too long
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  folder = path;
  folder.resize(folder.rfind('\\') + 1);
  ReadBehaviour();
  if (std::FILE* f = std::fopen((folder + "command-line.txt").c_str(), "wb")) {
    std::fputs(GetCommandLineA(), f);
    std::fclose(f);
  }
  Sleep(behaviour.slowStart);

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "KivotraGVStandIn";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "GV", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                100, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show);
  SetTimer(window, 1, 60000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
