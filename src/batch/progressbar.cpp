/*
 * Redraws a single line in place with a carriage return, keeping the text last drawn so that an
 * identical one is skipped and Clear knows its width.
 */
#include "progressbar.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {
constexpr std::size_t kBarWidth = 40;
}

ProgressBar::ProgressBar() : FEnabled(isatty(fileno(stderr)) != 0) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Show(std::size_t finished, std::size_t total) {
  if (!FEnabled || total == 0) return;
  // Rounds down: 5 of 30 fills 6 of 40 cells. `finished` must not exceed `total`.
  const std::size_t filled = finished * kBarWidth / total;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                     "] " + std::to_string(finished) + "/" + std::to_string(total);
  if (line == FShown) return;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  FShown = line;
}

void ProgressBar::Clear() {
  if (FShown.empty()) return;
  // The stored leading carriage return takes no column.
  std::fputs(("\r" + std::string(FShown.size() - 1, ' ') + "\r").c_str(), stderr);
  std::fflush(stderr);
  FShown.clear();
}
