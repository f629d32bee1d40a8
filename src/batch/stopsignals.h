// Ctrl+C, SIGTERM, SIGHUP and a lost standard output all stop a run the same
// way: no file is begun or written after it, and every file gets its line.
// A second signal ends the program at once, removing its temporary files.
#pragma once
#include <atomic>

namespace stopsignals {

// What a lost standard output counts as, on every system.
constexpr int kBrokenPipe = 13;

// Before any thread is started, so that none of them takes the signals.
void Install();
// The first reason to stop: its signal number, 0 while none came.
int First();
// A stop from the program itself (a broken pipe seen as a write error).
void Request(int signal);
const std::atomic<bool>& Requested();

}  // namespace stopsignals
