// The fuzzers decode pictures of any size a header asks for, as the
// console program does: within a memory budget that refuses the huge ones
// before they are allocated. Run with -rss_limit_mb above it.
#pragma once
#include "platform/memorybudget.h"
#include "platform/readcontext.h"

// The context every fuzzed load is handed: its memory account draws on a
// budget of 64 MiB.
inline ReadContext FuzzContext() {
  static TMemoryBudget budget(std::uint64_t(64) << 20);
  static TMemoryAccount account{&budget};
  return {&account, nullptr};
}
