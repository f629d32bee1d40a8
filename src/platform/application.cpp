/*
 * Holds the single application and screen objects behind the global pointers and, outside Windows,
 * their plain methods: processing messages just fires due timers, waiting sleeps, and exceptions
 * go to stderr.
 */
#include "application.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "timer.h"

static TApplication theApplication;
TApplication* Application = &theApplication;
static TScreen theScreen;
TScreen* Screen = &theScreen;

// The Windows half of these lives in win32/application.cpp.
#ifndef _WIN32

void FireDueTimers();

void TApplication::ProcessMessages() { FireDueTimers(); }

void TApplication::WaitForMessage(unsigned maxMilliseconds) {
  // At least 1 ms, so a loop waiting with 0 still gives up the processor.
  std::this_thread::sleep_for(std::chrono::milliseconds(maxMilliseconds < 1 ? 1 : maxMilliseconds));
}

void TApplication::ShowException(const std::exception& e) {
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), e.what());
}

void TScreen::SetCursor(int cursor) { FCursor.store(cursor); }

#endif
