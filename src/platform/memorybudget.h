// The memory that the pictures of several workers may take at once. A
// worker draws on it through its account, which every load is handed in
// its ReadContext: the first bitmap of a piece of work waits while others
// hold the budget; what the worker asks for while it already holds some is
// granted at once or refused, so no two workers ever wait for each other.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "readcontext.h"

class TMemoryBudget {
 public:
  explicit TMemoryBudget(std::uint64_t bytes) : FLimit(bytes) {}
  std::uint64_t Limit() const { return FLimit; }

  // False when `bytes` is more than the whole budget, or when `wait` is
  // false and the budget is taken, or when `stop` was set while waiting.
  bool Reserve(std::uint64_t bytes, bool wait, const std::atomic<bool>* stop);
  void Release(std::uint64_t bytes);

  // A quarter of physical memory; in a 32-bit process no more than 1 GiB of
  // its address space.
  static std::uint64_t DefaultLimit();

 private:
  const std::uint64_t FLimit;
  std::mutex FMutex;
  std::condition_variable FReleased;
  std::uint64_t FUsed = 0;
};

// What one worker's bitmaps draw on. Bitmaps made without one (the window,
// tests) are bounded only by what the system gives.
struct TMemoryAccount {
  TMemoryBudget* Budget = nullptr;
  std::uint64_t Held = 0;    // reserved by the worker's bitmaps, credit included
  std::uint64_t Credit = 0;  // reserved ahead for what the work is known to need
  std::uint64_t Prepay = 0;  // added to the first reservation of a piece of work
};

// Charges the context's account; returns the account charged (none when
// unbounded). Throws EOutOfResources when refused, with the sizes, and
// EFailure Stopped when the context's stop request ended the wait.
TMemoryAccount* ChargeMemory(const ReadContext& context, std::uint64_t bytes);
void RefundMemory(TMemoryAccount* account, std::uint64_t bytes);
// At the end of a piece of work: the credit not drawn goes back.
void ReturnCredit(TMemoryAccount& account);

// Memory a decoder holds outside bitmaps (a codec's own buffers), charged
// to the context's account while the charge lives. Throws as the bitmap's.
class TMemoryCharge {
 public:
  TMemoryCharge(const ReadContext& context, std::uint64_t bytes)
      : FAccount(bytes ? ChargeMemory(context, bytes) : nullptr), FBytes(bytes) {}
  ~TMemoryCharge() { RefundMemory(FAccount, FBytes); }
  TMemoryCharge(const TMemoryCharge&) = delete;
  TMemoryCharge& operator=(const TMemoryCharge&) = delete;

 private:
  TMemoryAccount* FAccount;
  std::uint64_t FBytes;
};
