#include "batchrun.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include "talpavcl/imageview/moxsuperimage.h"
#include "talpavcl/imageview/pathname.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// One spelling for the names of one file, as far as it is cheap to find.
std::string PathKey(const std::string& name) {
  std::string full = name;
#ifdef _WIN32
  const DWORD size = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (size > 0) {
    std::string buffer(size, '\0');
    const DWORD length = GetFullPathNameA(name.c_str(), size, &buffer[0], nullptr);
    if (length > 0 && length < size) full = buffer.substr(0, length);
  }
#else
  // An output need not exist yet: then its folder is resolved.
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
  if (char* real = realpath(name.c_str(), nullptr)) {
    full = real;
    std::free(real);
  } else if (char* realFolder = realpath(folder.c_str(), nullptr)) {
    full = std::string(realFolder) + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
    std::free(realFolder);
  }
#endif
  return FoldNameCase(full);
}

// Files that share a source or output name, each group in list order; the
// groups in the order of their first file.
std::vector<std::vector<std::size_t>> SerialGroups(const std::vector<std::string>& files,
                                                   const std::string& folder) {
  std::vector<std::size_t> parent(files.size());
  std::iota(parent.begin(), parent.end(), std::size_t(0));
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<std::string, std::size_t> firstWithKey;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const std::string& key : {PathKey(files[i]), PathKey(ClipOutputName(files[i], folder))}) {
      const auto found = firstWithKey.emplace(key, i);
      if (!found.second) {
        const std::size_t a = root(i), b = root(found.first->second);
        parent[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> groupOfRoot(files.size(), SIZE_MAX);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::size_t& g = groupOfRoot[root(i)];
    if (g == SIZE_MAX) {
      g = groups.size();
      groups.emplace_back();
    }
    groups[g].push_back(i);
  }
  return groups;
}

}  // namespace

void RunBatch(const std::vector<std::string>& files, const BatchSettings& settings,
              const std::atomic<bool>& stop,
              const std::function<void(std::size_t index, ClipOutcome outcome)>& report,
              const std::function<void(std::size_t finished)>& progress) {
  if (files.empty()) return;
  const std::vector<std::vector<std::size_t>> groups = SerialGroups(files, settings.Folder);
  std::vector<ClipOutcome> outcomes(files.size());
  std::vector<bool> done(files.size(), false);
  std::size_t finished = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> nextGroup{0};
  const ClipRun run(files);

  auto work = [&] {
    moxSuperImage image(nullptr);
    image.WaitCursor = false;  // the cursor is the window's; workers leave it alone
    image.Gif().UseDelay = false;  // a batch has no one to show the frames to
    ClipHooks hooks;
    hooks.Cancelled = [&] { return stop.load(); };
    for (std::size_t g; (g = nextGroup++) < groups.size();) {
      for (std::size_t i : groups[g]) {
        const ClipOutcome outcome = stop ? ClipOutcome::Cancelled
                                         : run.ClipFile(image, files[i], settings.Rect, settings.Folder, hooks);
        {
          std::lock_guard<std::mutex> lock(mutex);
          outcomes[i] = outcome;
          done[i] = true;
          ++finished;
        }
        changed.notify_one();
      }
    }
  };

  std::vector<std::thread> workers;
  const std::size_t wanted = std::min<std::size_t>(std::max(settings.Jobs, 1u), groups.size());
  try {
    while (workers.size() < wanted) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones there are share the files.
  }
  if (workers.empty()) work();

  std::size_t reported = 0, shown = 0;
  std::unique_lock<std::mutex> lock(mutex);
  while (reported < files.size()) {
    changed.wait(lock, [&] { return finished != shown || done[reported]; });
    const std::size_t first = reported, nowFinished = finished;
    while (reported < files.size() && done[reported]) ++reported;
    const std::vector<ClipOutcome> ready(outcomes.begin() + first, outcomes.begin() + reported);
    lock.unlock();
    for (std::size_t k = 0; k < ready.size(); ++k) report(first + k, ready[k]);
    if (nowFinished != shown) progress(shown = nowFinished);
    lock.lock();
  }
  lock.unlock();
  for (std::thread& t : workers) t.join();
}
