// What became of a plug-in call that did not come back, and how the user
// is told: "plug-in ifpng.spi failed: access violation".
#pragma once
#include <cstdint>
#include <string>

enum class PluginFault {
  AccessViolation,
  StackOverflow,
  IllegalInstruction,
  DivideByZero,
  HeapCorrupted,
  CppException,
  Aborted,
  OtherException,  // another exception code
  Exited,          // the plug-in ended the process itself
  NoAnswer,        // no return and no progress for the time allowed, or no return in the
                   // longest time a call may take: not asked again in the run
  CannotStart,     // the helper program could not be started
  BrokenPicture,   // success, but blocks that do not hold a picture
  Tampered,        // what answered the call was not the helper
};

// The fault a helper that ended with `code` died of: an exception code, or
// the exit code of a plug-in that ended the process.
PluginFault FaultOfCode(std::uint32_t code);

struct PluginFailure {
  std::string Plugin;  // the plug-in's file name
  PluginFault Fault;
  std::uint32_t Code = 0;  // exception or exit code
};

// The reason shown for the file, in kivotra-batch's English and in the
// window's Japanese (UTF-8).
std::string PluginFailureText(const PluginFailure& failure);
std::string PluginFailureTextJapanese(const PluginFailure& failure);
