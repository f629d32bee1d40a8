// The memory that the pictures of several threads may take at once. A
// thread draws on it through its account and waits while others hold the
// budget, for its first bitmap of a piece of work as for a later one. Of
// the threads that already hold some, one at a time waits, and no thread
// takes memory that holds nothing meanwhile; another that holds some and
// finds the budget taken gives way: it gives back all it holds and begins
// its work again, asking first for all it knows it needs. So no two threads
// ever wait for each other, and only a need larger than the whole budget
// fails.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class TMemoryBudget {
 public:
  explicit TMemoryBudget(std::uint64_t bytes) : FLimit(bytes) {}
  std::uint64_t Limit() const { return FLimit; }

  enum class Grant { Granted, TooLarge, GiveWay, Stopped };
  // TooLarge when `bytes` is more than the whole budget; GiveWay when the
  // caller `holding` memory would wait while another such thread waits.
  Grant Reserve(std::uint64_t bytes, bool holding, const std::atomic<bool>* stop);
  void Release(std::uint64_t bytes);

  // A quarter of physical memory; in a 32-bit process no more than 1 GiB of
  // its address space.
  static std::uint64_t DefaultLimit();

 private:
  const std::uint64_t FLimit;
  std::mutex FMutex;
  std::condition_variable FReleased;
  std::uint64_t FUsed = 0;
  bool FHolderWaits = false;  // a thread that holds memory waits for more
};

// What the calling thread's bitmaps draw on. Bitmaps made while none is set
// (the window, tests) are bounded only by what the system gives.
struct TMemoryAccount {
  TMemoryBudget* Budget = nullptr;
  const std::atomic<bool>* Stop = nullptr;
  std::uint64_t Held = 0;    // reserved by this thread's bitmaps, credit included
  std::uint64_t Credit = 0;  // reserved ahead for what the work is known to need
  std::uint64_t Prepay = 0;  // added to the first reservation of a piece of work
  // Set when the thread gave way (see TMemoryBudget): all it held and asked
  // for, which the work asks for at once when it begins again.
  std::uint64_t GaveWay = 0;
};
TMemoryAccount& ThreadMemoryAccount();

// Called by the bitmap; returns the account charged (none when unbounded).
// Throws EOutOfResources when refused, with the sizes (account GaveWay set
// when the work may begin again), and EFailure Stopped when a stop request
// ended the wait.
TMemoryAccount* ChargeThreadMemory(std::uint64_t bytes);
void RefundMemory(TMemoryAccount* account, std::uint64_t bytes);
// At the end of a piece of work: the credit not drawn goes back.
void ReturnThreadCredit();
// At the start of one, while the thread holds nothing: `bytes` reserved
// ahead (waiting as a first bitmap waits), for its bitmaps to draw on.
// Throws as ChargeThreadMemory.
void ReserveThreadCredit(std::uint64_t bytes);

// Memory a decoder holds outside bitmaps (a codec's own buffers), charged
// to the thread's account while the charge lives. Throws as the bitmap's.
class TMemoryCharge {
 public:
  explicit TMemoryCharge(std::uint64_t bytes)
      : FAccount(bytes ? ChargeThreadMemory(bytes) : nullptr), FBytes(bytes) {}
  ~TMemoryCharge() { RefundMemory(FAccount, FBytes); }
  TMemoryCharge(const TMemoryCharge&) = delete;
  TMemoryCharge& operator=(const TMemoryCharge&) = delete;

 private:
  TMemoryAccount* FAccount;
  std::uint64_t FBytes;
};
