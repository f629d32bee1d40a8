// The batch clip over a list of files, several files at a time, the list
// growing while the run goes (names read from standard input).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batchsettings.h"
#include "platform/memorybudget.h"
#include "talpavcl/clipstep/clipstep.h"

class PictureReader;

struct BatchFileResult {
  std::string Name;
  std::vector<ClipCut> Cuts;  // one per cut-out, in the order of the rectangles
  ClipListing Listing;
  bool Walked = false;  // found in a folder given, not named itself
};

class BatchRun {
 public:
  // Once `stop` is set no file is begun and none is written; the files not
  // done end Cancelled, and names added later are not taken.
  BatchRun(const BatchSettings& settings, const std::atomic<bool>& stop);

  // From any one thread, in list order; a file is clipped as soon as a
  // worker is free for it. While the run goes, waits as long as many names
  // are ahead of the workers.
  void Add(const std::string& name, const ClipListing& listing = {}, bool walked = false);
  // For {n}: how many files the list has, told before the first is added.
  void SetListSize(std::size_t size);
  // A name too long to be any file's, known by its start: NameTooLong,
  // shown as the start and "...".
  void AddTooLong(const std::string& start);
  // Names that will come after those being added now (the files given after
  // "-" while standard input is read): a stopped run reports them too.
  void Expect(const std::vector<std::string>& names);
  void AddExpected();
  // No names follow.
  void Close();

  // Clips with up to settings.Jobs workers, each with a reader of its own,
  // until the list is closed and done, or stopped. On the calling thread,
  // `report(i, result)` is called for every file in list order as soon as
  // it and all files before it are done, and `progress(finished, known)`
  // whenever a file finished. Files that share a source or output name go
  // one after the other, in list order. The pictures and cut-outs of all
  // workers together stay within
  // settings.MemoryLimit: a worker waits while it is taken, and a file that
  // needs more than all of it ends OverBudget.
  // GV is one program for all: with it on, one thread offers every file
  // that is not a GIF to the plug-ins and then to GV, in list order, and
  // hands the workers those neither takes. Without GV every worker reads
  // through the plug-ins itself, each in a plug-in helper of its own.
  void Run(const std::function<void(std::size_t index, const BatchFileResult& result)>& report,
           const std::function<void(std::size_t finished, std::size_t known)>& progress);

 private:
  struct Entry {
    BatchFileResult Result;
    std::size_t After;  // the file it must wait for, or SIZE_MAX
    bool Done = false;
    std::vector<std::string> Keys = {};  // its names in FLastWithKey, until it is done
    bool GVUnanswered = false;           // handed on by the outside readers, GV not answering
  };
  // Entries are numbered from the run's first; those reported are dropped.
  Entry& At(std::size_t index) { return FEntries[index - FDropped]; }
  std::size_t Listed() const { return FDropped + FEntries.size(); }
  void Finish(std::size_t index, const BatchFileResult& result);
  void WaitForRoom(std::unique_lock<std::mutex>& lock);
  void Work();
  std::unique_ptr<PictureReader> MakeReader();
  void Outside(PictureReader& reader);
  // The next file for a worker, SIZE_MAX when none will come.
  std::size_t Take(std::unique_lock<std::mutex>& lock);
  void WaitForEarlier(const Entry& entry, std::unique_lock<std::mutex>& lock);
  void Clip(PictureReader& reader, const ClipHooks& hooks, BatchFileResult& result);
  bool Ended() const;  // with FMutex held: no file is still to come
  void UseOutsideReaders(PictureReader& reader) const;

  const BatchSettings FSettings;
  const std::atomic<bool>& FStop;
  TMemoryBudget FBudget;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<Entry> FEntries;  // a deque: entries stay where they are as it grows
  std::size_t FDropped = 0;    // reported, and gone from the front of FEntries
  bool FRunning = false;       // Add waits while the workers are far behind
  std::vector<std::string> FExpected;
  std::map<std::string, std::size_t> FLastWithKey;
  ClipRun FRun;
  bool FClosed = false;
  std::size_t FNext = 0;  // the first file no worker has taken
  std::size_t FFinished = 0;
  // With the outside readers on, FNext is theirs, and the workers take what
  // they hand on.
  bool FOutside = false;
  bool FOutsideEnded = false;
  std::deque<std::size_t> FHandedOn;
  bool FPluginsInWorkers = false;  // each worker reads through plug-ins of its own
};
