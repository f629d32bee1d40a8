/*
 * Numbers the files offered, keeps those of one shard and passes them to the run, either at once
 * or, with numbering on, from Close.
 */
#include "filefeed.h"

#include <utility>

#include "platform/folderwalk.h"

FileFeed::FileFeed(BatchRun& run, bool recursive, std::size_t shardIndex, std::size_t shardCount,
                   bool numbered)
    : FRun(run),
      FRecursive(recursive),
      FShardIndex(shardIndex),
      FShardCount(shardCount),
      FNumbered(numbered) {}

void FileFeed::Name(const std::string& name) {
  if (FRecursive && IsFolder(name)) {
    WalkFolder(name, [this](const std::string& file, const std::string& subfolder) {
      Offer({file, {0, subfolder}, true, false});
    });
    return;
  }
  Offer({name, {}, false, false});
}

void FileFeed::TooLong(const std::string& start) { Offer({start, {}, false, true}); }

void FileFeed::Offer(File file) {
  // Counted before the shard test, so the number is the place in the whole list: shard 2 of 3
  // takes files 2, 5 and 8, since (5 - 1) % 3 == 2 - 1.
  file.Listing.Number = ++FCount;
  // Every shard counts the same list, so each file falls to one shard.
  if ((FCount - 1) % FShardCount != FShardIndex - 1) return;
  if (FNumbered)
    FHeld.push_back(std::move(file));
  else
    Join(file);
}

void FileFeed::Join(const File& file) {
  if (file.TooLong)
    FRun.AddTooLong(file.Name);
  else
    FRun.Add(file.Name, file.Listing, file.Walked);
}

void FileFeed::Close() {
  if (FNumbered) {
    FRun.SetListSize(FCount);
    for (const File& file : FHeld) Join(file);
    FHeld.clear();
  }
  FRun.Close();
}
