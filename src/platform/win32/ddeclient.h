// The client side of one DDE conversation, in the system's DDE messages.
// Texts are single bytes in the system's ANSI code page, passed to the
// server unchanged. An object belongs to the thread that made it: its
// window takes the server's answers there.
//
// Not DDEML: its link starts by sending to every top-level window and
// waits on each for ever, so one stuck window of any program would hang
// us. Here each window has a time-out, and a started server's own windows
// are asked first.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <set>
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
  // How long one window may take to say whether it serves the link; one
  // that does not answer in time is not asked again by this object.
  unsigned InitiateTimeout = 1000;

  // Links to `service` and `topic`, closing any earlier link. When nothing
  // answers and ServiceApplication is set, starts it (minimised, not
  // activated), waits until it is ready for input and tries exactly once more.
  bool SetLink(const std::string& service, const std::string& topic);
  // Ends the conversation.
  void CloseLink();

  // A link was made and has not been closed.
  bool IsOpen() const { return FServer != nullptr; }
  // Open and the server is still on the other end.
  bool Connected() const;
  // The server this conversation started has ended since.
  bool ServerExited() const;
  // Ends the server this conversation started, when it still runs.
  void EndServer();
  // A command sent with `wait` has not yet been reported finished.
  bool Busy() const { return FBusy; }

  // Hands `command` (its NUL included) to the server without waiting for
  // it to be carried out. True when it went.
  bool ExecuteMacro(const std::string& command, bool wait);
  // The server's data for `item` in clipboard format `format`, exactly as
  // many bytes as came; none when the request failed or timed out.
  std::optional<std::vector<std::uint8_t>> RequestData(const std::string& item, UINT format);
  // The last request failed by waiting out RequestTimeout.
  bool LastRequestTimedOut() const { return FTimedOut; }

  // The conversation window's procedure.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Receive(UINT message, HWND from, LPARAM lParam);
  void Acknowledged(HWND from, LPARAM lParam);
  void DataCame(HWND from, LPARAM lParam);
  bool Initiate(DWORD firstProcess);
  bool StartServer();
  // Handles the server's answers until `done` or `milliseconds` have passed.
  template <class Done>
  void WaitFor(Done done, unsigned milliseconds);

  HWND FWindow = nullptr;
  HWND FServer = nullptr;
  bool FEnded = false;    // the server has ended the conversation
  bool FClosing = false;  // we have, and wait for its answer
  std::string FService, FTopic;
  bool FInitiating = false;
  std::set<HWND> FUnanswering;  // windows that let an initiate time out
  bool FBusy = false;
  HGLOBAL FBusyCommand = nullptr;
  std::vector<HGLOBAL> FCommands;  // sent, their acknowledgement not yet in
  ATOM FRequestItem = 0;           // the item a request waits for, 0 when none
  std::optional<std::vector<std::uint8_t>> FReply;
  bool FTimedOut = false;
  ScopedFile FServerProcess;
  DWORD FServerProcessId = 0;
};
