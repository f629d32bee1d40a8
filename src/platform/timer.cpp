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
  if (!enabled_ || interval_ == 0) return;
  id_ = SetTimer(nullptr, 0, interval_, TimerProc);
  if (id_) Timers()[id_] = this;
}

void TTimer::Stop() {
  if (!id_) return;
  KillTimer(nullptr, id_);
  Timers().erase(id_);
  id_ = 0;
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
  if (!enabled_ || interval_ == 0) return;
  due_ = Now() + interval_ / 1000.0;
  id_ = 1;
  timers.push_back(this);
}

void TTimer::Stop() {
  if (!id_) return;
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  id_ = 0;
}

void FireDueTimers() {
  const double now = Now();
  const std::vector<TTimer*> due = timers;  // handlers may stop or free timers
  for (TTimer* t : due) {
    if (std::find(timers.begin(), timers.end(), t) == timers.end() || t->due_ > now) continue;
    t->due_ = now + t->Interval() / 1000.0;
    t->Fire();
  }
}
#endif

TTimer::TTimer(TComponent* owner) : TComponent(owner) { Restart(); }

TTimer::~TTimer() { Stop(); }

void TTimer::SetInterval(unsigned milliseconds) {
  if (interval_ == milliseconds) return;
  interval_ = milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Restart();
}
