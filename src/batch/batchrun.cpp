#include "batchrun.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "talpavcl/imageview/moxsuperimage.h"
#include "talpavcl/imageview/pathname.h"

#ifdef _WIN32
#include "talpavcl/susie/moxsusie.h"
#endif

namespace {

// How long a waiting thread goes without looking at the stop request.
constexpr std::chrono::milliseconds kStopPoll{50};


}  // namespace

BatchRun::BatchRun(const BatchSettings& settings, const std::atomic<bool>& stop)
    : settings_(settings), stop_(stop), budget_(settings.MemoryLimit) {}

void BatchRun::Add(const std::string& name) {
  const std::string path = run_.Resolve(name);
  const std::string keys[] = {CanonicalName(path),
                              CanonicalName(ClipOutputName(path, run_.Resolve(settings_.Folder)))};
  // No cut-out may replace a file of the run known by the time it is written.
  run_.Add(name);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || stop_) return;
    const std::size_t index = entries_.size();
    std::size_t after = SIZE_MAX;
    for (const std::string& key : keys) {
      const auto found = lastWithKey_.find(key);
      if (found != lastWithKey_.end() && (after == SIZE_MAX || found->second > after))
        after = found->second;
    }
    for (const std::string& key : keys) lastWithKey_[key] = index;
    entries_.push_back({{name}, after});
  }

  changed_.notify_all();
}

void BatchRun::AddTooLong(const std::string& start) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || stop_) return;
    entries_.push_back({{start + "...", {ClipOutcome::NameTooLong}}, SIZE_MAX});
  }
  changed_.notify_all();
}

void BatchRun::Expect(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  expected_ = names;
}

void BatchRun::AddExpected() {
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    names.swap(expected_);
  }
  for (const std::string& name : names) Add(name);
}

void BatchRun::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool BatchRun::Ended() const { return next_ == entries_.size() && (closed_ || stop_); }

std::size_t BatchRun::Take(std::unique_lock<std::mutex>& lock) {
  if (!outside_) {
    while (next_ == entries_.size() && !Ended()) changed_.wait_for(lock, kStopPoll);
    return Ended() ? SIZE_MAX : next_++;
  }
  while (handedOn_.empty() && !outsideEnded_) changed_.wait_for(lock, kStopPoll);
  if (handedOn_.empty()) return SIZE_MAX;
  const std::size_t i = handedOn_.front();
  handedOn_.pop_front();
  return i;
}

void BatchRun::WaitForEarlier(const Entry& entry, std::unique_lock<std::mutex>& lock) {
  while (entry.After != SIZE_MAX && !entries_[entry.After].Done && !stop_)
    changed_.wait_for(lock, kStopPoll);
}

void BatchRun::Clip(moxSuperImage& image, const ClipHooks& hooks, BatchFileResult& result) {
  if (result.Clip == ClipOutcome::NameTooLong) return;
  TMemoryAccount& account = ThreadMemoryAccount();
  // The cut-out is reserved with the picture, in one wait.
  account.Prepay = std::uint64_t(std::max<std::int64_t>(
                       0, std::int64_t(settings_.Rect.Right) - settings_.Rect.Left)) *
                   std::uint64_t(std::max<std::int64_t>(
                       0, std::int64_t(settings_.Rect.Bottom) - settings_.Rect.Top)) *
                   4;
  result.Clip = run_.ClipFile(image, result.Name, settings_.Rect, settings_.Folder, hooks);
  // The worker holds nothing between files, so that its next wait
  // cannot block another's.
  image.Picture().SetSize(0, 0);
  ReturnThreadCredit();
}

// Each worker takes the reader made for it, the first the one the
// plug-ins were listed with, its helper started already.
std::shared_ptr<moxSuperImage> BatchRun::MakeReader() {
  if (!pluginsInWorkers_) return std::make_shared<moxSuperImage>(nullptr, moxSuperImage::OwnReadersOnly);
  std::shared_ptr<moxSuperImage> image;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    image = readers_.at(readersTaken_++);
  }
  if (image != pluginList_) ChooseReaders(*image);
  return image;
}

// The first plug-in call starts the helper of every worker a file may
// still come to, each from a thread of its own: a process's start-up
// (long under Wine) is then waited out once, not once a worker. A run
// that needs no plug-in starts none of them.
void BatchRun::StartHelpers() {
#ifdef _WIN32
  std::call_once(helpersStarted_, [this] {
    std::size_t count;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count = std::min(readers_.size(), readersTaken_ + (entries_.size() - next_));
    }
    for (std::size_t k = 0; k < count; ++k) {
      SpiHostProcess& host = readers_[k]->Susie()->Host();
      try {
        starters_.emplace_back([&host] { host.StartEarly(); });
      } catch (const std::system_error&) {
        break;  // those not started early start at their first call
      }
    }
  });
#endif
}

void BatchRun::Work() {
  std::shared_ptr<moxSuperImage> image;  // made for the first file: a worker may get none
  ClipHooks hooks;
  hooks.Cancelled = [this] { return stop_.load(); };
  TMemoryAccount& account = ThreadMemoryAccount();
  account.Budget = &budget_;
  account.Stop = &stop_;
  std::unique_lock<std::mutex> lock(mutex_);
  for (std::size_t i; (i = Take(lock)) != SIZE_MAX;) {
    Entry& entry = entries_[i];
    WaitForEarlier(entry, lock);
    lock.unlock();

    BatchFileResult result = entry.Result;
    if (!stop_) {
      if (!image) {
        image = MakeReader();
        image->WaitCursor = false;      // the cursor is the window's; workers leave it alone
        image->Gif().UseDelay = false;  // a batch has no one to show the frames to
        image->Gif().Stop = &stop_;
      }
      Clip(*image, hooks, result);
      if (result.Clip == ClipOutcome::LoadFailed && entry.GVUnanswered)
        result.Clip = {ClipOutcome::GVUnanswered};
    }

    lock.lock();
    entry.Result = result;
    entry.Done = true;
    ++finished_;
    changed_.notify_all();
  }
  lock.unlock();
  account = TMemoryAccount();
}

void BatchRun::Outside(moxSuperImage& image) {
  bool passed = false;
  ClipHooks hooks;
  hooks.Cancelled = [this] { return stop_.load(); };
  hooks.Load = [&](const std::string& name) {
    const moxLoadEnd end = image.LoadThroughOutside(name);
    passed = end == moxLoadEnd::NotTaken;
    return end == moxLoadEnd::Loaded;
  };
  TMemoryAccount& account = ThreadMemoryAccount();
  account.Budget = &budget_;
  account.Stop = &stop_;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (next_ == entries_.size() && !Ended()) changed_.wait_for(lock, kStopPoll);
    if (Ended()) break;
    const std::size_t i = next_++;
    Entry& entry = entries_[i];
    WaitForEarlier(entry, lock);
    lock.unlock();
    // Whatever the outside readers do not take (GIF files among them) is
    // handed on; so is a file the step refuses before loading it.
    BatchFileResult result = entry.Result;
    passed = true;
    if (!stop_) Clip(image, hooks, result);
    lock.lock();
    if (passed) {
      entry.GVUnanswered = image.LastLoadUnanswered();
      handedOn_.push_back(i);
    } else {
      entry.Result = result;
      entry.Done = true;
      ++finished_;
    }
    changed_.notify_all();
  }
  outsideEnded_ = true;
  changed_.notify_all();
  lock.unlock();
  account = TMemoryAccount();
}

// The plug-ins and GV as the settings say.
void BatchRun::UseOutsideReaders(moxSuperImage& image) const {
  ControlHelper(image);
  ChooseReaders(image);
}

// A stop ends a plug-in's call at once; a plug-in helper's whole memory
// stays within the budget.
void BatchRun::ControlHelper(moxSuperImage& image) const {
  image.WaitCursor = false;
#ifdef _WIN32
  if (moxSusie* susie = image.Susie()) {
    susie->Host().Stop = [this] { return stop_.load(); };
    susie->Host().SetMemoryBudget(settings_.MemoryLimit);
  }
#endif
}

void BatchRun::ChooseReaders(moxSuperImage& image) const {
  image.SetSusieEnable(settings_.Plugins);
  if (settings_.Plugins && !settings_.PluginFolder.empty())
    image.SetPluginFolder(settings_.PluginFolder);
  image.SetGVEnable(settings_.GV);
  if (settings_.GV && !settings_.GVProgram.empty()) image.SetGVPath(settings_.GVProgram);
}

void BatchRun::Run(const std::function<void(std::size_t, const BatchFileResult&)>& report,
                   const std::function<void(std::size_t, std::size_t)>& progress) {
  // GV lives on a thread of its own from start to end, its conversation
  // belongs to it, and it takes the files in list order: with GV on, that
  // thread offers every file to the plug-ins and then to GV. Without GV
  // each worker reads through plug-ins of its own, in a helper of its own.
  std::thread outside;
  if (settings_.GV) {
    std::promise<bool> used;
    std::future<bool> isUsed = used.get_future();
    outside = std::thread([this, &used] {
      auto image = std::make_unique<moxSuperImage>(nullptr, moxSuperImage::NoPlugins);
      UseOutsideReaders(*image);
      const bool on = image->OutsideSourceOn();
      if (on && settings_.Plugins) {
        image = std::make_unique<moxSuperImage>(nullptr, moxSuperImage::AllSources);
        UseOutsideReaders(*image);
      }
      used.set_value(on);
      if (on) Outside(*image);
    });
    outside_ = isUsed.get();
  }
  pluginsInWorkers_ = settings_.Plugins && !outside_;
  if (pluginsInWorkers_) {
    pluginList_ = std::make_shared<moxSuperImage>(nullptr, moxSuperImage::NoGV);
    UseOutsideReaders(*pluginList_);
    readers_.push_back(pluginList_);
    while (readers_.size() < std::max(settings_.Jobs, 1u)) {
      readers_.push_back(
          std::make_shared<moxSuperImage>(nullptr, moxSuperImage::NoGV, pluginList_.get()));
      ControlHelper(*readers_.back());
    }
#ifdef _WIN32
    for (const auto& reader : readers_) reader->Susie()->Host().Calling = [this] { StartHelpers(); };
#endif
  }

  std::vector<std::thread> workers;
  try {
    while (workers.size() < std::max(settings_.Jobs, 1u)) workers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones there are share the files.
  }
  if (workers.empty()) Work();

  std::size_t reported = 0, shown = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const bool ready = reported < entries_.size() && entries_[reported].Done;
    if (!ready && finished_ == shown) {
      if (reported == entries_.size() && Ended()) break;
      changed_.wait_for(lock, kStopPoll);
      continue;
    }
    std::vector<BatchFileResult> batch;
    const std::size_t first = reported;
    for (; reported < entries_.size() && entries_[reported].Done; ++reported)
      batch.push_back(entries_[reported].Result);
    const std::size_t nowFinished = finished_, known = entries_.size();
    lock.unlock();
    for (std::size_t k = 0; k < batch.size(); ++k) report(first + k, batch[k]);
    if (nowFinished != shown) progress(shown = nowFinished, known);
    lock.lock();
  }
  // Stopped while names were still to come.
  const std::vector<std::string> never = expected_;
  lock.unlock();
  for (std::size_t k = 0; k < never.size(); ++k) report(reported + k, {never[k]});
  changed_.notify_all();
  for (std::thread& t : workers) t.join();
  for (std::thread& t : starters_) t.join();
  if (outside.joinable()) outside.join();
}
