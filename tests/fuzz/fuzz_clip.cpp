// The whole way a user's file goes: loaded by the picture control the window
// and kivotra-batch use, cut, and written as a bitmap file. Nothing it does
// may crash, hang, or take memory the picture does not justify: bitmaps draw
// on a budget, as kivotra-batch's workers do.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/memorybudget.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

// A folder of this process's own, in memory where the system offers it.
struct Workspace {
  std::string folder;
  Workspace() {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/kivotra-fuzz-clip-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  static TMemoryBudget budget(std::uint64_t(64) << 20);
  const std::string source = workspace.folder + "/picture";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));

  TMemoryAccount account{&budget};
  // The rectangle follows the input's size, so that mutations move it over
  // and beyond the picture's edges too.
  const int left = int(size % 7) - 3, top = int(size % 5) - 2;
  const moxRect rect(left, top, left + 1 + int(size % 97), top + 1 + int(size % 89));
  {
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    image.WaitCursor = false;
    image.Gif().UseDelay = false;
    account.Prepay =
        std::uint64_t(rect.Right - rect.Left) * std::uint64_t(rect.Bottom - rect.Top) * 4;
    ClipHooks hooks;
    hooks.Context.Account = &account;
    ClipOneFile(image.Reader(), source, rect, OutputFolder::BesideEachSource(), hooks);
  }
  ReturnCredit(account);
  std::remove((workspace.folder + "/picture.bmp").c_str());
  return 0;
}
