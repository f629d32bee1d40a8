// Small scoped types for what must happen when a scope ends, however it
// ends (a return, a throw).
#pragma once
#include <utility>

// Runs `action` at the end of the scope.
template <class Action>
class TOnExit {
 public:
  explicit TOnExit(Action action) : FAction(std::move(action)) {}
  ~TOnExit() { FAction(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  Action FAction;
};

// Holds a flag set for the life of the object: "busy", "loading".
class TFlagSet {
 public:
  explicit TFlagSet(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagSet() { FFlag = false; }
  TFlagSet(const TFlagSet&) = delete;
  TFlagSet& operator=(const TFlagSet&) = delete;

 private:
  bool& FFlag;
};
