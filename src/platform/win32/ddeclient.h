// The client side of one DDE conversation, over DDEML. Texts are single
// bytes in the system's ANSI code page, passed to the server unchanged.
// An object belongs to the thread that made it, as DDEML's instances do.
#pragma once
#include <windows.h>

#include <dde.h>
#include <ddeml.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "scoped.h"

class TDdeClientConv : public TComponent {
 public:
  explicit TDdeClientConv(TComponent* owner);
  ~TDdeClientConv() override;

  // Command line (UTF-8) that starts the server when nothing answers the link.
  std::string ServiceApplication;
  // How long a request waits for its answer, in milliseconds.
  unsigned RequestTimeout = 10000;
  // How long a started server may take to be ready for input.
  unsigned StartTimeout = 30000;

  // Links to `service` and `topic`, closing any earlier link. When nothing
  // answers and ServiceApplication is set, starts it (minimised, not
  // activated), waits until it is ready for input and tries exactly once more.
  bool SetLink(const std::string& service, const std::string& topic);
  // Disconnects and frees the service and topic names.
  void CloseLink();

  // A link was made and has not been closed.
  bool IsOpen() const { return conv_ != nullptr; }
  // Open and the server is still on the other end.
  bool Connected() const;
  // The server this conversation started has ended since.
  bool ServerExited() const;
  // A command sent with `wait` has not yet been reported finished.
  bool Busy() const { return busy_; }

  // Hands `command` (its NUL included) to the server in an execute
  // transaction that is not waited for. True when the transaction started.
  bool ExecuteMacro(const std::string& command, bool wait);
  // The server's data for `item` in clipboard format `format`, exactly as
  // many bytes as came; none when the request failed or timed out.
  std::optional<std::vector<std::uint8_t>> RequestData(const std::string& item, UINT format);

 private:
  friend HDDEDATA CALLBACK DdeClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR,
                                             ULONG_PTR);
  bool TryConnect();
  bool StartServer();
  void TransactionComplete(DWORD id);
  void AwaitExecutes();
  void RetireCompleted();

  HSZ service_ = nullptr;
  HSZ topic_ = nullptr;
  HCONV conv_ = nullptr;
  bool busy_ = false;
  DWORD busyTransaction_ = 0;
  std::vector<DWORD> running_;  // executes whose completion has not arrived
  bool unretired_ = false;      // some have finished but DDEML still holds them
  ScopedFile serverProcess_;
};
