// The fuzzers decode pictures of any size a header asks for, as the
// console program does: within a memory budget that refuses the huge ones
// before they are allocated. Run with -rss_limit_mb above it.
#pragma once
#include "platform/memorybudget.h"

inline void UseFuzzMemoryBudget() {
  static TMemoryBudget budget(std::uint64_t(64) << 20);
  ThreadMemoryAccount().Budget = &budget;
}
