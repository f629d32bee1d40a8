/*
 * Carries one DDE conversation through a hidden window: SetLink finds a server, ExecuteMacro posts
 * a command, RequestData posts a request and waits. What the server sends back enters through
 * WindowProc and Receive and is noted in fields such as FServer, FRequestItem and FReply, which
 * the waiting code polls. Answers therefore arrive only while the owning thread handles messages,
 * in WaitFor or in the program's own loop. Global memory and atoms change owner with the messages,
 * so who frees them depends on which answer came, if one did.
 */
#include "ddeclient.h"

#include <dde.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/filename.h"

namespace {

const char kWindowClass[] = "KivotraDdeClient";
// How long a server may take to answer the end of a conversation.
constexpr unsigned kTerminateWait = 2000;

// ANSI, so that the system hands texts between us and an ANSI server as
// they are.
void RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TDdeClientConv::WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
}

struct WindowList {
  DWORD FirstProcess;
  std::vector<HWND> First, Others;
};

// Keeps the system's order inside each list. With FirstProcess 9 and windows A (process 5), B and
// C (both process 9), Initiate asks B, C, A. A FirstProcess of 0 puts every window in Others.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  auto* windows = reinterpret_cast<WindowList*>(list);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  (windows->FirstProcess && process == windows->FirstProcess ? windows->First : windows->Others)
      .push_back(window);
  return TRUE;
}

}  // namespace

TDdeClientConv::TDdeClientConv(TComponent* owner) : TComponent(owner) {}

// CloseLink still needs the window, to post the end and take the server's answer. Once the window
// is gone no acknowledgement can arrive, so the commands left over are freed just once.
TDdeClientConv::~TDdeClientConv() {
  CloseLink();
  if (FWindow) DestroyWindow(FWindow);
  // Commands whose acknowledgement never came are ours to free.
  for (HGLOBAL command : FCommands) GlobalFree(command);
}

LRESULT CALLBACK TDdeClientConv::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // Null until SetLink has stored the object, so messages during the window's creation get the
  // default handling.
  auto* self = reinterpret_cast<TDdeClientConv*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message >= WM_DDE_FIRST && message <= WM_DDE_LAST) {
    self->Receive(message, reinterpret_cast<HWND>(wParam), lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TDdeClientConv::Receive(UINT message, HWND from, LPARAM lParam) {
  switch (message) {
    case WM_DDE_ACK:
      // The answer to an initiate is sent, later acknowledgements are posted, and the two carry
      // different things in lParam.
      if (InSendMessage()) {
        // A server answering the initiate; the names it sends back are ours
        // to delete. One that answers late, or a second one, is let go.
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        if (FInitiating && !FServer) {
          FServer = from;
          FEnded = false;
        } else if (from != FServer) {
          PostMessageA(from, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(FWindow), 0);
        }
      } else {
        Acknowledged(from, lParam);
      }
      break;
    case WM_DDE_DATA: DataCame(from, lParam); break;
    case WM_DDE_TERMINATE:
      // The side that did not begin the ending answers it, once. While FClosing is set this
      // message is itself the answer CloseLink waits for, so nothing goes back.
      if (from == FServer && !FEnded) {
        FEnded = true;
        if (!FClosing) PostMessageA(from, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(FWindow), 0);
      }
      break;
    default: break;
  }
}

// The value is a memory handle for a command and an atom for a request. Commands are matched
// without regard to the sender, so an acknowledgement that comes after CloseLink still frees its
// memory. The status is not looked at: a command the server turned down ends Busy too.
void TDdeClientConv::Acknowledged(HWND from, LPARAM lParam) {
  UINT_PTR status = 0, value = 0;
  UnpackDDElParam(WM_DDE_ACK, lParam, &status, &value);
  FreeDDElParam(WM_DDE_ACK, lParam);
  const auto command =
      std::find(FCommands.begin(), FCommands.end(), reinterpret_cast<HGLOBAL>(value));
  if (command != FCommands.end()) {
    GlobalFree(*command);
    if (FBusy && *command == FBusyCommand) FBusy = false;
    FCommands.erase(command);
  } else if (from == FServer && FRequestItem && ATOM(value) == FRequestItem) {
    GlobalDeleteAtom(FRequestItem);  // the server refused the item
    FRequestItem = 0;
  }
}

// Only a match on both server and item fills FReply, but data nobody waits for has its memory and
// atom dealt with as well. If the block cannot be locked, the request ends with FReply empty,
// which RequestData returns as a failure.
void TDdeClientConv::DataCame(HWND from, LPARAM lParam) {
  UINT_PTR memory = 0, item = 0;
  UnpackDDElParam(WM_DDE_DATA, lParam, &memory, &item);
  FreeDDElParam(WM_DDE_DATA, lParam);
  const HGLOBAL data = reinterpret_cast<HGLOBAL>(memory);
  const bool asked = from == FServer && FRequestItem && ATOM(item) == FRequestItem;
  bool release = true, acknowledge = false;
  if (const auto* block = static_cast<const DDEDATA*>(data ? GlobalLock(data) : nullptr)) {
    release = block->fRelease;
    acknowledge = block->fAckReq;
    const std::size_t size = GlobalSize(data);
    const std::size_t header = offsetof(DDEDATA, Value);
    if (asked) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(block->Value);
      // The data is what follows the header: a 24-byte block with a 4-byte header gives 20 bytes.
      // A block no larger than its header gives an empty vector, which is still a reply and not
      // nullopt.
      FReply.emplace(bytes, bytes + (size > header ? size - header : 0));
    }
    GlobalUnlock(data);
  }
  if (asked) FRequestItem = 0;
  if (data && release) GlobalFree(data);
  // The item's name goes back with the acknowledgement, or is deleted here.
  if (acknowledge && PostMessageA(from, WM_DDE_ACK, reinterpret_cast<WPARAM>(FWindow),
                                  PackDDElParam(WM_DDE_ACK, asked ? 0x8000 : 0, item)))
    return;
  GlobalDeleteAtom(ATOM(item));
}

template <class Done>
void TDdeClientConv::WaitFor(Done done, unsigned milliseconds) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < milliseconds) {
    MSG msg;
    // Only this window's DDE messages are taken, so the thread's input stays queued during a wait.
    // The 10 ms limit below has `done` tested again even when no message comes, as when the
    // server's window has vanished.
    if (PeekMessageA(&msg, FWindow, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
      DispatchMessageA(&msg);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE | QS_SENDMESSAGE);
  }
}

// Asks the windows of `firstProcess` first, then every other top-level
// window, one at a time and each for a bounded time, until one serves.
bool TDdeClientConv::Initiate(DWORD firstProcess) {
  WindowList windows{firstProcess, {}, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  windows.First.insert(windows.First.end(), windows.Others.begin(), windows.Others.end());
  FInitiating = true;
  for (HWND window : windows.First) {
    // The answer arrives inside SendMessageTimeoutA, which lets Receive run and set FServer, so
    // the turn after a success ends the search.
    if (FServer) break;
    if (FUnanswering.count(window)) continue;
    const ATOM service = GlobalAddAtomA(FService.c_str()), topic = GlobalAddAtomA(FTopic.c_str());
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(FWindow),
                             MAKELPARAM(service, topic), SMTO_ABORTIFHUNG, InitiateTimeout,
                             &result) &&
        IsWindow(window))
      FUnanswering.insert(window);
    GlobalDeleteAtom(service);
    GlobalDeleteAtom(topic);
  }
  FInitiating = false;
  return FServer != nullptr;
}

bool TDdeClientConv::SetLink(const std::string& service, const std::string& topic) {
  CloseLink();
  RegisterWindowClass();
  if (!FWindow) {
    // EnumWindows does not list message-only windows, so Initiate never asks this one. It is kept
    // for later links, and late acknowledgements from an earlier link still reach it.
    FWindow = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!FWindow) return false;
    SetWindowLongPtrA(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  FService = service;
  FTopic = topic;
  if (Initiate(0)) return true;
  if (ServiceApplication.empty() || !StartServer()) return false;
  return Initiate(FServerProcessId);
}

bool TDdeClientConv::StartServer() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = Utf8ToWide(ServiceApplication);
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  FServerProcess.reset(process.hProcess);
  FServerProcessId = process.dwProcessId;
  // The result is not checked: after StartTimeout the link is tried all the same.
  WaitForInputIdle(process.hProcess, StartTimeout);
  return true;
}

void TDdeClientConv::CloseLink() {
  if (FServer) {
    // The server's own end answers ours once it has dealt with all that
    // came before, so the next link does not find it on its way out.
    // Acknowledgements still on their way are taken whenever they come.
    if (Connected() &&
        PostMessageA(FServer, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(FWindow), 0)) {
      FClosing = true;
      WaitFor([this] { return !Connected(); }, kTerminateWait);
      FClosing = false;
    }
    FServer = nullptr;
  }
  FEnded = false;
  FBusy = false;
  FBusyCommand = nullptr;
  if (FRequestItem) GlobalDeleteAtom(FRequestItem);
  FRequestItem = 0;
  // Lets go of the process without ending it. ServerExited and EndServer have nothing to act on
  // afterwards, so call them before CloseLink or another SetLink.
  FServerProcess.reset();
  FServerProcessId = 0;
}

// IsWindow catches a server that died without sending WM_DDE_TERMINATE.
bool TDdeClientConv::Connected() const { return FServer && !FEnded && IsWindow(FServer); }

bool TDdeClientConv::ServerExited() const {
  return FServerProcess && WaitForSingleObject(FServerProcess.get(), 0) == WAIT_OBJECT_0;
}

void TDdeClientConv::EndServer() {
  if (!FServerProcess || ServerExited()) return;
  TerminateProcess(FServerProcess.get(), 1);
  WaitForSingleObject(FServerProcess.get(), 5000);
}

bool TDdeClientConv::ExecuteMacro(const std::string& command, bool wait) {
  if (!Connected() || FBusy) return false;
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, command.size() + 1);
  if (!memory) return false;
  if (void* text = GlobalLock(memory)) {
    std::memcpy(text, command.c_str(), command.size() + 1);
    GlobalUnlock(memory);
  }
  if (!PostMessageA(FServer, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(FWindow),
                    PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(memory)))) {
    GlobalFree(memory);
    return false;
  }
  // FCommands owns the memory until the acknowledgement comes. That cannot happen before this
  // line, because posted answers wait until this thread handles messages.
  FCommands.push_back(memory);
  FBusy = wait;
  if (wait) FBusyCommand = memory;
  return true;
}

std::optional<std::vector<std::uint8_t>> TDdeClientConv::RequestData(const std::string& item,
                                                                     UINT format) {
  FTimedOut = false;
  if (!Connected() || FBusy) return std::nullopt;
  const ATOM name = GlobalAddAtomA(item.c_str());
  if (!name) return std::nullopt;
  FReply.reset();
  // Receive matches answers against this atom, and clearing it is what ends the wait below.
  FRequestItem = name;
  if (!PostMessageA(FServer, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(FWindow),
                    PackDDElParam(WM_DDE_REQUEST, format, name))) {
    GlobalDeleteAtom(name);
    FRequestItem = 0;
    return std::nullopt;
  }
  const DWORD start = GetTickCount();
  WaitFor([this] { return !FRequestItem || !Connected(); }, RequestTimeout);
  // Still set means no answer came: either the time ran out or the server went away, and FTimedOut
  // tells which.
  if (FRequestItem) {
    // Unanswered: a late answer is let go when it comes.
    FTimedOut = GetTickCount() - start >= RequestTimeout;
    FRequestItem = 0;
  }
  std::optional<std::vector<std::uint8_t>> reply = std::move(FReply);
  FReply.reset();
  return reply;
}
