// A one-line progress bar on standard error, drawn only when standard error
// is a terminal, so logs and pipes get the result lines alone.
#pragma once
#include <cstddef>
#include <string>

class ProgressBar {
 public:
  explicit ProgressBar(std::size_t total);
  ~ProgressBar();
  void Show(std::size_t finished);
  // Takes the bar off the line so that other output starts clean.
  void Clear();

 private:
  std::size_t total_;
  bool enabled_;
  std::string shown_;
};
