// The files of a run from the names given: a folder walked when asked,
// only one shard's files taken, and every file numbered for {n}.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "batchrun.h"

class FileFeed {
 public:
  // `recursive`: a folder given is walked. Of the files, in list order,
  // the `shardIndex`-th of every `shardCount` (from 1) joins the run.
  FileFeed(BatchRun& run, bool recursive, std::size_t shardIndex, std::size_t shardCount,
           bool numbered);
  // A name given, on the command line or on standard input.
  void Name(const std::string& name);
  // A name too long to be any file's, known by its start.
  void TooLong(const std::string& start);
  // No names follow. Numbered, the files join the run only now, when the
  // list's size is known.
  void Close();

 private:
  struct File {
    std::string Name;
    ClipListing Listing;
    bool Walked, TooLong;
  };
  void Offer(File file);
  void Join(const File& file);

  BatchRun& FRun;
  const bool FRecursive;
  const std::size_t FShardIndex, FShardCount;
  const bool FNumbered;
  std::size_t FCount = 0;   // files in the list so far, every shard's
  std::vector<File> FHeld;  // numbered: this shard's files until the list is whole
};
