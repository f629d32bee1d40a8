/*
 * Fires timers through one of two back ends. On Windows the system calls TimerProc, which finds
 * the object by its id in a map; elsewhere FireDueTimers checks a per-thread list against the
 * steady clock. Restart and Stop keep FId in step with the map or list, and a nonzero FId means
 * registered.
 */
#include "timer.h"

#ifdef _WIN32
#include <windows.h>

#include <exception>
#include <map>

#include "application.h"

namespace {
std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Timers().find(id);
  // A timer message already queued can arrive after KillTimer.
  if (it == Timers().end()) return;
  // Called from the system's dispatch, which an exception must not cross.
  try {
    it->second->Fire();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
}
}  // namespace

void TTimer::Restart() {
  Stop();
  if (!FEnabled || FInterval == 0) return;
  // Without a window the system chooses the id, so it can be mapped only afterwards.
  FId = SetTimer(nullptr, 0, FInterval, TimerProc);
  if (FId) Timers()[FId] = this;
}

void TTimer::Stop() {
  if (!FId) return;
  KillTimer(nullptr, FId);
  Timers().erase(FId);
  FId = 0;
}

#else
#include <algorithm>
#include <chrono>
#include <vector>

namespace {
thread_local std::vector<TTimer*> timers;
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void TTimer::Restart() {
  Stop();
  if (!FEnabled || FInterval == 0) return;
  FDue = Now() + FInterval / 1000.0;
  FId = 1;
  timers.push_back(this);
}

void TTimer::Stop() {
  if (!FId) return;
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  FId = 0;
}

void FireDueTimers() {
  const double now = Now();
  const std::vector<TTimer*> due = timers;  // handlers may stop or free timers
  for (TTimer* t : due) {
    // The live list is searched before t is dereferenced, as an earlier handler may have freed it.
    if (std::find(timers.begin(), timers.end(), t) == timers.end() || t->FDue > now) continue;
    // Set before Fire, after which t may be gone. Counting from now avoids a burst after a delay.
    t->FDue = now + t->Interval() / 1000.0;
    t->Fire();
  }
}
#endif

TTimer::TTimer(TComponent* owner) : TComponent(owner) { Restart(); }

TTimer::~TTimer() { Stop(); }

void TTimer::SetInterval(unsigned milliseconds) {
  if (FInterval == milliseconds) return;
  FInterval = milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (FEnabled == enabled) return;
  FEnabled = enabled;
  Restart();
}
