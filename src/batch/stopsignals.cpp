#include "stopsignals.h"

#include <csignal>
#include <thread>

#include "platform/safefilewriter.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace stopsignals {
namespace {

std::atomic<bool> requested{false};
std::atomic<int> first{0};

// True for the first reason to stop.
bool Record(int signal) {
  int none = 0;
  const bool isFirst = first.compare_exchange_strong(none, signal);
  requested = true;
  return isFirst;
}

[[noreturn]] void EndNow(int signal) {
  RemoveTemporaryFiles();
#ifdef _WIN32
  ExitProcess(UINT(128 + signal));
#else
  _exit(128 + signal);
#endif
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
  if (!Record(SIGINT)) EndNow(first.load());
  return TRUE;
}
#endif

}  // namespace

#ifdef _WIN32
void Install() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
#else
void Install() {
  // Blocked in every thread and taken by one of our own, where stopping can
  // do what plain code does. A write to a broken pipe then fails with EPIPE
  // instead of ending the program.
  static sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      // Our own writes to a lost output raise SIGPIPE again and again.
      if (!Record(signal) && signal != SIGPIPE) EndNow(signal);
    }
  }).detach();
}
#endif

int First() { return first.load(); }

void Request(int signal) { Record(signal); }

const std::atomic<bool>& Requested() { return requested; }

}  // namespace stopsignals
