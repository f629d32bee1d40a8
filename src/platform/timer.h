// A timer that fires on the thread that made it, while that thread
// processes its messages (TApplication::ProcessMessages or the message loop).
#pragma once
#include <cstdint>
#include <functional>

#include "component.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

  void Fire() {
    if (OnTimer) OnTimer();
  }  // for the platform's timer dispatch

 private:
  void Restart();
  void Stop();

  unsigned interval_ = 1000;
  bool enabled_ = true;
  std::uintptr_t id_ = 0;
  double due_ = 0;  // native dispatch: steady-clock seconds of the next firing
#ifndef _WIN32
  friend void FireDueTimers();
#endif
};
