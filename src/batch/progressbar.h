// A one-line progress bar on standard error, drawn only when standard error
// is a terminal, so logs and pipes get the result lines alone.
#pragma once
#include <cstddef>
#include <string>

class ProgressBar {
 public:
  ProgressBar();
  ~ProgressBar();
  // `total` may grow while names are still coming.
  void Show(std::size_t finished, std::size_t total);
  // Takes the bar off the line so that other output starts clean.
  void Clear();

 private:
  bool FEnabled;
  std::string FShown;
};
