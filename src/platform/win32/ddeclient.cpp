#include "ddeclient.h"

#include <algorithm>

#include "platform/filename.h"

namespace {

// DDEML instances belong to the thread that made them: each thread with
// conversations has one, which serves them all.
thread_local DWORD instance = 0;
thread_local std::vector<TDdeClientConv*> conversations;

}  // namespace

HDDEDATA CALLBACK DdeClientCallback(UINT type, UINT, HCONV conv, HSZ, HSZ, HDDEDATA,
                                    ULONG_PTR data1, ULONG_PTR) {
  for (TDdeClientConv* c : conversations) {
    if (c->conv_ != conv) continue;
    if (type == XTYP_XACT_COMPLETE) {
      c->TransactionComplete(DWORD(data1));
    } else if (type == XTYP_DISCONNECT) {
      c->conv_ = nullptr;  // DDEML has already let go of it
      c->running_.clear();
      c->unretired_ = false;
      c->busy_ = false;
    }
  }
  return nullptr;
}

TDdeClientConv::TDdeClientConv(TComponent* owner) : TComponent(owner) {
  if (conversations.empty() &&
      DdeInitializeA(&instance, DdeClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
    instance = 0;
  conversations.push_back(this);
}

TDdeClientConv::~TDdeClientConv() {
  CloseLink();
  conversations.erase(std::find(conversations.begin(), conversations.end(), this));
  if (conversations.empty() && instance) {
    DdeUninitialize(instance);
    instance = 0;
  }
}

bool TDdeClientConv::SetLink(const std::string& service, const std::string& topic) {
  CloseLink();
  if (!instance) return false;
  service_ = DdeCreateStringHandleA(instance, service.c_str(), CP_WINANSI);
  topic_ = DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
  if (TryConnect()) return true;
  if (ServiceApplication.empty() || !StartServer()) return false;
  return TryConnect();
}

bool TDdeClientConv::TryConnect() {
  if (service_ && topic_) conv_ = DdeConnect(instance, service_, topic_, nullptr);
  return conv_ != nullptr;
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
  serverProcess_.reset(process.hProcess);
  WaitForInputIdle(process.hProcess, StartTimeout);
  return true;
}

void TDdeClientConv::CloseLink() {
  if (conv_) {
    RetireCompleted();
    DdeDisconnect(conv_);
    conv_ = nullptr;
  }
  running_.clear();
  unretired_ = false;
  busy_ = false;
  if (service_) DdeFreeStringHandle(instance, service_);
  if (topic_) DdeFreeStringHandle(instance, topic_);
  service_ = topic_ = nullptr;
  serverProcess_.reset();
}

bool TDdeClientConv::Connected() const {
  if (!conv_) return false;
  CONVINFO info{};
  info.cb = sizeof info;
  return DdeQueryConvInfo(conv_, QID_SYNC, &info) && (info.wStatus & ST_CONNECTED);
}

bool TDdeClientConv::ServerExited() const {
  return serverProcess_ && WaitForSingleObject(serverProcess_.get(), 0) == WAIT_OBJECT_0;
}

bool TDdeClientConv::ExecuteMacro(const std::string& command, bool wait) {
  if (!conv_ || busy_) return false;
  RetireCompleted();
  busy_ = wait;
  DWORD id = 0;
  auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(command.c_str()));
  if (!DdeClientTransaction(data, DWORD(command.size() + 1), conv_, nullptr, CF_TEXT, XTYP_EXECUTE,
                            TIMEOUT_ASYNC, &id)) {
    busy_ = false;
    return false;
  }
  running_.push_back(id);
  if (wait) busyTransaction_ = id;
  return true;
}

void TDdeClientConv::TransactionComplete(DWORD id) {
  running_.erase(std::remove(running_.begin(), running_.end(), id), running_.end());
  unretired_ = true;
  if (busy_ && id == busyTransaction_) busy_ = false;
}

// Wine's DDEML fails a request after its whole time-out while an execute of
// the conversation is still on its books, even one that has finished. Only
// abandoning them all (id 0) retires them there, and that would also drop
// executes still running, whose late acknowledgements would then pass for a
// request's answer: so only once none is running.
void TDdeClientConv::RetireCompleted() {
  if (!unretired_ || !running_.empty()) return;
  DdeAbandonTransaction(instance, conv_, 0);
  unretired_ = false;
}

// Lets the acknowledgements of this conversation's executes in, so that they
// can be retired before a request; other messages wait for their loop.
void TDdeClientConv::AwaitExecutes() {
  CONVINFO info{};
  info.cb = sizeof info;
  if (running_.empty() || !DdeQueryConvInfo(conv_, QID_SYNC, &info)) return;
  const DWORD start = GetTickCount();
  while (conv_ && !running_.empty() && GetTickCount() - start < RequestTimeout) {
    MSG msg;
    if (PeekMessageA(&msg, info.hwnd, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE))
      DispatchMessageA(&msg);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
  }
}

std::optional<std::vector<std::uint8_t>> TDdeClientConv::RequestData(const std::string& item,
                                                                     UINT format) {
  if (!conv_ || busy_) return std::nullopt;
  AwaitExecutes();
  RetireCompleted();
  if (!conv_) return std::nullopt;
  HSZ name = DdeCreateStringHandleA(instance, item.c_str(), CP_WINANSI);
  if (!name) return std::nullopt;
  ScopedDdeData data(
      DdeClientTransaction(nullptr, 0, conv_, name, format, XTYP_REQUEST, RequestTimeout, nullptr));
  DdeFreeStringHandle(instance, name);
  if (!data) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> reply;
  DWORD size = 0;
  if (const BYTE* bytes = DdeAccessData(data.get(), &size)) reply.emplace(bytes, bytes + size);
  DdeUnaccessData(data.get());
  return reply;
}
