// The memory that the pictures of several workers may take at once. A
// worker draws on it through its account, which every load is handed in
// its ReadContext, and waits while others hold the budget, for its first
// bitmap of a piece of work as for a later one. Of the workers that
// already hold some, one at a time waits, and none that holds nothing
// takes memory meanwhile; another that holds some and finds the budget
// taken gives way: it gives back all it holds and begins its work again,
// asking first for all it knows it needs. So no two workers ever wait for
// each other, and only a need larger than the whole budget fails.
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

  enum class Grant { Granted, TooLarge, GiveWay, Stopped };
  // TooLarge when `bytes` is more than the whole budget; GiveWay when the
  // caller `holding` memory would wait while another such worker waits,
  // or would wait at all when `wait` is false.
  Grant Reserve(std::uint64_t bytes, bool holding, const std::atomic<bool>* stop,
                bool wait = true);
  void Release(std::uint64_t bytes);

  // A quarter of physical memory; in a 32-bit process no more than 1 GiB of
  // its address space.
  static std::uint64_t DefaultLimit();

 private:
  const std::uint64_t FLimit;
  std::mutex FMutex;
  std::condition_variable FReleased;
  std::uint64_t FUsed = 0;
  bool FHolderWaits = false;  // a worker that holds memory waits for more
};

// What one worker's bitmaps draw on. Bitmaps made without one (the window,
// tests) are bounded only by what the system gives.
struct TMemoryAccount {
  TMemoryBudget* Budget = nullptr;
  std::uint64_t Held = 0;    // reserved by the worker's bitmaps, credit included
  std::uint64_t Credit = 0;  // reserved ahead for what the work is known to need
  std::uint64_t Prepay = 0;  // added to the first reservation of a piece of work
  // Set when the worker gave way (see TMemoryBudget): all it held and asked
  // for, which the work asks for at once when it begins again.
  std::uint64_t GaveWay = 0;
};

// Charges the context's account; returns the account charged (none when
// unbounded). Throws EOutOfResources when refused, with the sizes (the
// account's GaveWay set when the work may begin again), and EFailure
// Stopped when the context's stop request ended the wait. Without `wait`
// (memory another process takes on while it runs) what would wait gives
// way at once.
TMemoryAccount* ChargeMemory(const ReadContext& context, std::uint64_t bytes, bool wait = true);
void RefundMemory(TMemoryAccount* account, std::uint64_t bytes);
// At the end of a piece of work: the credit not drawn goes back.
void ReturnCredit(TMemoryAccount& account);
// At the start of one, while the account holds nothing: `bytes` reserved
// ahead (waiting as a first bitmap waits), for its bitmaps to draw on.
// Throws as ChargeMemory.
void ReserveCredit(const ReadContext& context, std::uint64_t bytes);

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
