#include "batchrun.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/pathname.h"
#include "talpavcl/clipstep/cliparea.h"
#include "talpavcl/readers/picturereader.h"

#ifdef _WIN32
#include "talpavcl/susie/moxsusie.h"
#endif

namespace {

// How long a waiting thread goes without looking at the stop request.
constexpr std::chrono::milliseconds kStopPoll{50};
// Names read ahead of the workers while the run goes: standard input may
// hold millions.
constexpr std::size_t kNamesAhead = 4096;

}  // namespace

BatchRun::BatchRun(const BatchSettings& settings, const std::atomic<bool>& stop)
    : FSettings(settings), FStop(stop), FBudget(settings.MemoryLimit) {
  FRun.SetStyle(settings.Style);
}

void BatchRun::WaitForRoom(std::unique_lock<std::mutex>& lock) {
  while (FRunning && FEntries.size() >= kNamesAhead && !FClosed && !FStop)
    FChanged.wait_for(lock, kStopPoll);
}

void BatchRun::SetListSize(std::size_t size) {
  CutOutStyle style = FRun.Style();
  style.ListSize = size;
  FRun.SetStyle(style);
}

void BatchRun::Add(const std::string& name, const ClipListing& listing, bool walked) {
  std::vector<std::string> keys = {CanonicalName(FRun.Resolve(name))};
  for (std::size_t i = 0; i < FSettings.Shape.Count(); ++i)
    keys.push_back(
        CanonicalName(FRun.OutputName(name, FSettings.Folder, listing, FSettings.Shape.Label(i))));
  // No cut-out may replace a file of the run known by the time it is written.
  FRun.Add(name);
  {
    std::unique_lock<std::mutex> lock(FMutex);
    WaitForRoom(lock);
    if (FClosed || FStop) return;
    const std::size_t index = Listed();
    std::size_t after = SIZE_MAX;
    for (const std::string& key : keys) {
      const auto found = FLastWithKey.find(key);
      if (found != FLastWithKey.end() && (after == SIZE_MAX || found->second > after))
        after = found->second;
    }
    for (const std::string& key : keys) FLastWithKey[key] = index;
    Entry entry{{name, SameForEveryCut(FSettings.Shape, {ClipOutcome::Cancelled}), listing, walked},
                after, false};
    entry.Keys.assign(std::begin(keys), std::end(keys));
    FEntries.push_back(std::move(entry));
  }

  FChanged.notify_all();
}

void BatchRun::AddTooLong(const std::string& start) {
  {
    std::unique_lock<std::mutex> lock(FMutex);
    WaitForRoom(lock);
    if (FClosed || FStop) return;
    Entry entry{
        {start + "...", SameForEveryCut(FSettings.Shape, {ClipOutcome::NameTooLong}), {}, false},
        SIZE_MAX};
    FEntries.push_back(std::move(entry));
  }
  FChanged.notify_all();
}

void BatchRun::Expect(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(FMutex);
  FExpected = names;
}

void BatchRun::AddExpected() {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    names.swap(FExpected);
  }
  for (const std::string& name : names) Add(name);
}

void BatchRun::Close() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FClosed = true;
  }
  FChanged.notify_all();
}

bool BatchRun::Ended() const { return FNext == Listed() && (FClosed || FStop); }

// Once a file is done no later file waits for it: its keys go.
void BatchRun::Finish(std::size_t index, const BatchFileResult& result) {
  Entry& entry = At(index);
  entry.Result = result;
  entry.Done = true;
  for (const std::string& key : entry.Keys) {
    const auto found = FLastWithKey.find(key);
    if (found != FLastWithKey.end() && found->second == index) FLastWithKey.erase(found);
  }
  entry.Keys.clear();
  ++FFinished;
}

std::size_t BatchRun::Take(std::unique_lock<std::mutex>& lock) {
  if (!FOutside) {
    while (FNext == Listed() && !Ended()) FChanged.wait_for(lock, kStopPoll);
    return Ended() ? SIZE_MAX : FNext++;
  }
  while (FHandedOn.empty() && !FOutsideEnded) FChanged.wait_for(lock, kStopPoll);
  if (FHandedOn.empty()) return SIZE_MAX;
  const std::size_t i = FHandedOn.front();
  FHandedOn.pop_front();
  return i;
}

void BatchRun::WaitForEarlier(const Entry& entry, std::unique_lock<std::mutex>& lock) {
  while (entry.After != SIZE_MAX && entry.After >= FDropped && !At(entry.After).Done && !FStop)
    FChanged.wait_for(lock, kStopPoll);
}

void BatchRun::Clip(PictureReader& reader, const ClipHooks& hooks, BatchFileResult& result) {
  if (result.Cuts.front().Result == ClipOutcome::NameTooLong) return;
  TMemoryAccount& account = *hooks.Context.Account;
  // The largest cut-out is reserved with the picture, in one wait; they
  // are made one at a time. A cut-out by margins is as large as the
  // picture leaves it, known only once it is read.
  std::uint64_t largest = 0;
  if (!FSettings.Shape.Margins)
    for (const NamedRect& r : FSettings.Shape.Rects)
      largest = std::max(
          largest,
          std::uint64_t(std::max<std::int64_t>(0, std::int64_t(r.Rect.Right) - r.Rect.Left)) *
              std::uint64_t(std::max<std::int64_t>(0, std::int64_t(r.Rect.Bottom) - r.Rect.Top)) *
              4);
  account.Prepay = largest;
  account.GaveWay = 0;
  for (;;) {
    result.Cuts = FRun.ClipCuts(reader, result.Name, FSettings.Shape, FSettings.Folder, hooks,
                                result.Listing);
    // The worker holds nothing between files, so that its next wait
    // cannot block another's.
    reader.Picture().SetSize(0, 0);
    ReturnCredit(account);
    const std::uint64_t need = std::exchange(account.GaveWay, 0);
    if (!need) return;
    // It gave way to another worker: again, with all it needed at once.
    try {
      ReserveCredit(hooks.Context, need);
    } catch (const Exception&) {
      result.Cuts = SameForEveryCut(FSettings.Shape, {ClipOutcome::Cancelled, StoppedFailure()});
      return;
    }
  }
}

// Made at a worker's first file. Without GV each worker's control finds
// the plug-ins itself, in a helper of its own: the workers' helpers start
// and load the plug-ins side by side, where finding the list once first
// and handing it on made every worker wait for one helper's start.
std::unique_ptr<PictureReader> BatchRun::MakeReader() {
  if (!FPluginsInWorkers) return std::make_unique<PictureReader>(PictureReader::OwnReadersOnly);
  auto reader = std::make_unique<PictureReader>(PictureReader::NoGV);
  UseOutsideReaders(*reader);
  return reader;
}

void BatchRun::Work() {
  // The worker's memory account outlives its reader's bitmaps.
  TMemoryAccount account;
  account.Budget = &FBudget;
  std::unique_ptr<PictureReader> reader;  // made for the first file: a worker may get none
  ClipHooks hooks;
  hooks.Context = {&account, &FStop};
  std::unique_lock<std::mutex> lock(FMutex);
  for (std::size_t i; (i = Take(lock)) != SIZE_MAX;) {
    Entry& entry = At(i);
    WaitForEarlier(entry, lock);
    lock.unlock();

    BatchFileResult result = entry.Result;
    if (!FStop) {
      if (!reader) {
        reader = MakeReader();
        reader->Gif().UseDelay = false;  // a batch has no one to show the frames to
      }
      Clip(*reader, hooks, result);
      if (result.Cuts.front().Result == ClipOutcome::LoadFailed && entry.GVUnanswered)
        result.Cuts = SameForEveryCut(FSettings.Shape, {ClipOutcome::GVUnanswered});
    }

    lock.lock();
    Finish(i, result);
    FChanged.notify_all();
  }
}

void BatchRun::Outside(PictureReader& reader) {
  bool passed = false;
  ClipHooks hooks;
  TMemoryAccount account;
  account.Budget = &FBudget;
  hooks.Context = {&account, &FStop};
  // Read for the cut-outs alone: only their part, where it lies alike on every picture.
  const std::optional<moxRect> fixed = ClipAreaFixed(FSettings.Shape);
  hooks.Load = [&](const std::string& name) {
    const moxLoadEnd end =
        reader.LoadThroughOutside(name, fixed ? &*fixed : nullptr, hooks.Context).End;
    passed = end == moxLoadEnd::NotTaken;
    return end == moxLoadEnd::Loaded;
  };
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    while (FNext == Listed() && !Ended()) FChanged.wait_for(lock, kStopPoll);
    if (Ended()) break;
    const std::size_t i = FNext++;
    Entry& entry = At(i);
    WaitForEarlier(entry, lock);
    lock.unlock();
    // Whatever the outside readers do not take (GIF files among them) is
    // handed on; so is a file the step refuses before loading it.
    BatchFileResult result = entry.Result;
    passed = true;
    if (!FStop) Clip(reader, hooks, result);
    lock.lock();
    if (passed) {
      entry.GVUnanswered = reader.Last().Unanswered;
      FHandedOn.push_back(i);
    } else {
      Finish(i, result);
    }
    FChanged.notify_all();
  }
  FOutsideEnded = true;
  FChanged.notify_all();
}

// The plug-ins and GV as the settings say. A plug-in helper's whole memory
// stays within the budget; a stop (the load's) ends a plug-in's call at once.
void BatchRun::UseOutsideReaders(PictureReader& reader) const {
#ifdef _WIN32
  if (moxSusie* susie = reader.Susie()) susie->Host().SetMemoryBudget(FSettings.MemoryLimit);
#endif
  reader.SetSusieEnable(FSettings.Plugins);
  if (FSettings.Plugins && !FSettings.PluginFolder.empty())
    reader.SetPluginFolder(FSettings.PluginFolder);
  reader.SetGVEnable(FSettings.GV);
  if (FSettings.GV && !FSettings.GVProgram.empty()) reader.SetGVPath(FSettings.GVProgram);
}

void BatchRun::Run(const std::function<void(std::size_t, const BatchFileResult&)>& report,
                   const std::function<void(std::size_t, std::size_t)>& progress) {
  // GV lives on a thread of its own from start to end, its conversation
  // belongs to it, and it takes the files in list order: with GV on, that
  // thread offers every file to the plug-ins and then to GV. Without GV
  // each worker reads through plug-ins of its own, in a helper of its own.
  std::thread outside;
  if (FSettings.GV) {
    std::promise<bool> used;
    std::future<bool> isUsed = used.get_future();
    outside = std::thread([this, &used] {
      auto reader = std::make_unique<PictureReader>(PictureReader::NoPlugins);
      UseOutsideReaders(*reader);
      const bool on = reader->OutsideSourceOn();
      if (on && FSettings.Plugins) {
        reader = std::make_unique<PictureReader>(PictureReader::AllSources);
        UseOutsideReaders(*reader);
      }
      used.set_value(on);
      if (on) Outside(*reader);
    });
    FOutside = isUsed.get();
  }
  FPluginsInWorkers = FSettings.Plugins && !FOutside;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FRunning = true;
  }

  std::vector<std::thread> workers;
  try {
    while (workers.size() < std::max(FSettings.Jobs, 1u)) workers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones there are share the files.
  }
  if (workers.empty()) Work();

  std::size_t reported = 0, shown = 0;
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    const bool ready = !FEntries.empty() && FEntries.front().Done;
    if (!ready && FFinished == shown) {
      if (FEntries.empty() && Ended()) break;
      FChanged.wait_for(lock, kStopPoll);
      continue;
    }
    // A file reported is forgotten but for what the run's name rules keep.
    std::vector<BatchFileResult> batch;
    const std::size_t first = reported;
    for (; !FEntries.empty() && FEntries.front().Done; ++reported, ++FDropped) {
      batch.push_back(std::move(FEntries.front().Result));
      FEntries.pop_front();
    }
    const std::size_t nowFinished = FFinished, known = Listed();
    lock.unlock();
    for (std::size_t k = 0; k < batch.size(); ++k) report(first + k, batch[k]);
    if (nowFinished != shown) progress(shown = nowFinished, known);
    lock.lock();
  }
  FRunning = false;
  // Stopped while names were still to come.
  const std::vector<std::string> never = FExpected;
  lock.unlock();
  for (std::size_t k = 0; k < never.size(); ++k)
    report(reported + k,
           {never[k], SameForEveryCut(FSettings.Shape, {ClipOutcome::Cancelled}), {}, false});
  FChanged.notify_all();
  for (std::thread& t : workers) t.join();
  if (outside.joinable()) outside.join();
}
