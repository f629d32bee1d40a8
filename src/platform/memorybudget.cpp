/*
 * Shares one memory limit among workers: Reserve and Release keep the common total under a mutex,
 * while each worker's account records its own part. ChargeMemory draws on the account's credit
 * first and goes to the budget for the rest; RefundMemory gives memory back to the budget, not to
 * the credit.
 */
#include "memorybudget.h"

#include <chrono>

#include "exceptions.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

TMemoryBudget::Grant TMemoryBudget::Reserve(std::uint64_t bytes, bool holding,
                                            const std::atomic<bool>* stop, bool wait) {
  if (bytes > FLimit) return Grant::TooLarge;
  std::unique_lock<std::mutex> lock(FMutex);
  const auto fits = [&] { return FUsed + bytes <= FLimit; };
  if (!wait && (!fits() || (!holding && FHolderWaits))) return Grant::GiveWay;
  if (holding && !fits()) {
    if (FHolderWaits) return Grant::GiveWay;
    FHolderWaits = true;
  }
  // True just when this call set FHolderWaits, so only the call that set it clears it. With a
  // limit of 100 and 90 used, a holder asking for 20 waits; a second holder asking for 15 gives
  // way, and a newcomer asking for 5 waits although it would fit.
  const bool waitsHolding = holding && FHolderWaits && !fits();
  // A worker that holds nothing lets the one that does go first.
  while (!fits() || (!holding && FHolderWaits)) {
    if (stop && *stop) {
      if (waitsHolding) FHolderWaits = false;
      FReleased.notify_all();
      return Grant::Stopped;
    }
    // Stop requests come without a notification: looked at now and then.
    FReleased.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (waitsHolding) {
    FHolderWaits = false;
    // Wakes the newcomers held back by the flag. The lock is still held, so they see the total
    // with these bytes added.
    FReleased.notify_all();
  }
  FUsed += bytes;
  return Grant::Granted;
}

void TMemoryBudget::Release(std::uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FUsed -= bytes < FUsed ? bytes : FUsed;
  }
  // Wakes all, since each waiter needs a different amount.
  FReleased.notify_all();
}

std::uint64_t TMemoryBudget::DefaultLimit() {
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  std::uint64_t physical =
      GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : std::uint64_t(1) << 30;
#else
  std::uint64_t physical =
      std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE));
#endif
  std::uint64_t quarter = physical / 4;
  // 16 GiB of memory gives a limit of 4 GiB, cut to 1 GiB in a 32-bit process.
  if (sizeof(void*) == 4 && quarter > (std::uint64_t(1) << 30)) quarter = std::uint64_t(1) << 30;
  return quarter ? quarter : std::uint64_t(256) << 20;
}

TMemoryAccount* ChargeMemory(const ReadContext& context, std::uint64_t bytes, bool wait) {
  if (!context.Account || !context.Account->Budget) return nullptr;
  TMemoryAccount& a = *context.Account;
  if (a.Credit >= bytes) {
    a.Credit -= bytes;
    return &a;
  }
  const bool first = a.Held == 0;
  // With 10 of credit, a charge of 30 reserves 20. A first charge of 30 with a Prepay of 40
  // reserves 70 and leaves 40 as credit.
  const std::uint64_t wanted = bytes - a.Credit + (first ? a.Prepay : 0);
  const std::uint64_t limit = a.Budget->Limit();
  // Reserve compares only the new bytes with the limit; without this test a worker could wait for
  // memory that it holds itself.
  if (a.Held + wanted > limit) throw EOutOfResources(OverBudgetFailure(a.Held + wanted, limit));
  switch (a.Budget->Reserve(wanted, !first, context.Stop, wait)) {
    case TMemoryBudget::Grant::Granted: break;
    case TMemoryBudget::Grant::TooLarge:
      throw EOutOfResources(OverBudgetFailure(a.Held + wanted, limit));
    case TMemoryBudget::Grant::Stopped: throw EFailure(StoppedFailure());
    case TMemoryBudget::Grant::GiveWay:
      a.GaveWay = a.Held + wanted;
      throw EOutOfResources(BudgetTakenFailure(a.Held + wanted, limit));
  }
  a.Held += wanted;
  a.Credit = first ? a.Prepay : 0;
  return &a;
}

void RefundMemory(TMemoryAccount* account, std::uint64_t bytes) {
  if (!account || !account->Budget) return;
  account->Budget->Release(bytes);
  account->Held -= bytes < account->Held ? bytes : account->Held;
}

void ReturnCredit(TMemoryAccount& a) {
  // The refund must come before the credit is cleared, as it reads the amount from it.
  RefundMemory(&a, a.Credit);
  a.Credit = 0;
}

void ReserveCredit(const ReadContext& context, std::uint64_t bytes) {
  if (!context.Account) return;
  TMemoryAccount& a = *context.Account;
  const std::uint64_t prepay = a.Prepay;
  // Without this the first charge would add Prepay on top of `bytes`. Restore puts it back even
  // when the charge throws.
  a.Prepay = 0;
  struct Restore {
    TMemoryAccount& a;
    std::uint64_t prepay;
    ~Restore() { a.Prepay = prepay; }
  } restore{a, prepay};
  // Held already counts the bytes; adding them to Credit lets later charges draw on them without
  // reserving again.
  if (ChargeMemory(context, bytes)) a.Credit += bytes;
}
