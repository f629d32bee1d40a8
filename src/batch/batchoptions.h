// The command line of kivotra-batch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batchsettings.h"
#include "talpavcl/clipstep/moxrect.h"

struct BatchOptions {
  BatchSettings Run;  // Jobs and MemoryLimit 0 when not given
  bool MakeFolder = false;
  bool NullSeparated = false;  // names on standard input end in NUL, not newline
  bool Recursive = false;      // a folder given is walked
  bool Json = false;           // JSON lines, not tab lines
  // Of the files given, only the ShardIndex-th of every ShardCount (from 1).
  std::size_t ShardIndex = 1, ShardCount = 1;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Files;  // "-" stands for the names on standard input
};

// Fills `options` from argv[1..]; false with a message in `error` when the
// command line is wrong.
bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error);

// A size with an optional unit K, M or G (powers of 1024); a plain number
// is in mebibytes.
bool ParseMemorySize(const std::string& text, std::uint64_t& bytes);

// "K/N", 1 <= K <= N.
bool ParseShard(const std::string& text, std::size_t& index, std::size_t& count);
