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

  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

  void Fire() {
    if (OnTimer) OnTimer();
  }  // for the platform's timer dispatch

 private:
  void Restart();
  void Stop();

  unsigned FInterval = 1000;
  bool FEnabled = true;
  std::uintptr_t FId = 0;
  double FDue = 0;  // native dispatch: steady-clock seconds of the next firing
#ifndef _WIN32
  friend void FireDueTimers();
#endif
};
