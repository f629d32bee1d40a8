// kivotra-batch: the window's batch clip from the command line.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "batchoptions.h"
#include "batchrun.h"
#include "talpavcl/imageview/clipstep.h"
#include "progressbar.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kUsage[] =
    "Usage: kivotra-batch [-r LEFT,TOP,RIGHT,BOTTOM] [-o DIR] [-j N] [--mkdir] FILE...\n"
    "Cuts one rectangle out of every FILE and writes it as a bitmap file at the\n"
    "bit depth and with the colours of the source, named after the source with\n"
    "the extension \".bmp\".\n"
    "\n"
    "  -r LEFT,TOP,RIGHT,BOTTOM  the rectangle, right and bottom included\n"
    "                            (default 0,0,639,479: 640 by 480 pixels)\n"
    "  -o DIR                    write into DIR (default: beside each source)\n"
    "  --mkdir                   create DIR when it does not exist\n"
    "  -j N                      files at a time (default: one per core)\n"
    "  -                         as a FILE: the names on standard input, one a line\n"
    "  --                        all that follows is a FILE\n"
    "  --help, --version\n"
    "\n"
    "Prints one line per file, in the order given: \"OK\", a tab and the file,\n"
    "or \"NG\", a tab, the file, a tab and the reason.\n"
    "Exit status: 0 all OK, 1 some NG, 2 bad usage, 130 interrupted.\n";

constexpr int kExitAllOk = 0, kExitSomeNg = 1, kExitUsage = 2, kExitInterrupted = 130;

std::atomic<bool> stopRequested{false};

#ifdef _WIN32
BOOL WINAPI OnConsoleBreak(DWORD) {
  // A second Ctrl+C ends the program at once.
  return stopRequested.exchange(true) ? FALSE : TRUE;
}
void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleBreak, TRUE); }
#else
extern "C" void OnInterrupt(int signal) {
  stopRequested = true;
  std::signal(signal, SIG_DFL);  // a second one ends the program at once
}
void CatchInterrupt() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}
#endif

const char* Reason(ClipOutcome outcome) {
  switch (outcome) {
    case ClipOutcome::OK: return "";
    case ClipOutcome::LoadFailed: return "cannot be read";
    case ClipOutcome::EmptyRect: return "rectangle is empty";
    case ClipOutcome::CutFailed: return "cut-out is too large";
    case ClipOutcome::SameAsSource: return "output would replace the source";
    case ClipOutcome::ReplacesListed: return "output would replace another file given";
    case ClipOutcome::Cancelled: return "stopped";
    case ClipOutcome::WriteFailed: return "cannot be written";
  }
  return "";
}

int Fail(const std::string& message) {
  std::cerr << "kivotra-batch: " << message << "\n";
  return kExitUsage;
}

// "-" stands for the names on standard input.
std::vector<std::string> ExpandFileList(const std::vector<std::string>& given) {
  std::vector<std::string> files;
  bool stdinRead = false;
  for (const std::string& name : given) {
    if (name != "-") {
      files.push_back(name);
      continue;
    }
    if (stdinRead) continue;
    stdinRead = true;
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) files.push_back(line);
    }
  }
  return files;
}

bool PrepareFolder(const BatchOptions& options, std::string& error) {
  switch (PrepareOutputFolder(options.Folder, [&] { return options.MakeFolder; })) {
    case FolderReadiness::Ready:
      return true;
    case FolderReadiness::NotAFolder:
      error = "output folder '" + options.Folder + "' is a file";
      return false;
    case FolderReadiness::Declined:
      error = "output folder '" + options.Folder + "' does not exist (--mkdir creates it)";
      return false;
    case FolderReadiness::CannotCreate:
      error = "cannot create output folder '" + options.Folder + "'";
      return false;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  BatchOptions options;
  std::string error;
  if (!ParseBatchOptions(argc, argv, options, error)) return Fail(error + "\nTry 'kivotra-batch --help' for more.");
  if (options.Help) {
    std::cout << kUsage;
    return kExitAllOk;
  }
  if (options.Version) {
    std::cout << "kivotra-batch " KIVOTRA_VERSION "\n";
    return kExitAllOk;
  }

  const std::vector<std::string> files = ExpandFileList(options.Files);
  if (!PrepareFolder(options, error)) return Fail(error);

  BatchSettings settings;
  settings.Rect = options.Rect;
  settings.Folder = options.Folder;
  settings.Jobs = options.Jobs ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());

  CatchInterrupt();
  ProgressBar bar(files.size());
  bool allOk = true;
  RunBatch(
      files, settings, stopRequested,
      [&](std::size_t i, ClipOutcome outcome) {
        bar.Clear();
        if (outcome == ClipOutcome::OK) {
          std::printf("OK\t%s\n", files[i].c_str());
        } else {
          std::printf("NG\t%s\t%s\n", files[i].c_str(), Reason(outcome));
          allOk = false;
        }
        std::fflush(stdout);
      },
      [&](std::size_t finished) { bar.Show(finished); });
  bar.Clear();
  if (stopRequested) return kExitInterrupted;
  return allOk ? kExitAllOk : kExitSomeNg;
}
