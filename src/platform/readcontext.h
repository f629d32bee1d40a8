// Whose work a picture's load is: what its memory is charged to and what
// asks it to stop, handed down explicitly to every reader and decoder.
#pragma once
#include <atomic>

struct TMemoryAccount;

// Both may be none: the window's own loads are bounded only by what the
// system gives, and a load outside a run is stopped by nothing.
struct ReadContext {
  TMemoryAccount* Account = nullptr;
  // Set from any thread: the load gives up at its next look, Stopped.
  const std::atomic<bool>* Stop = nullptr;

  bool StopRequested() const { return Stop && Stop->load(std::memory_order_relaxed); }
};
