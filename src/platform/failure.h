// Why a file could not be read or clipped, told where it was found and
// carried unchanged to the load and the clip step that catch it: the same
// reason in kivotra-batch's English and in the window's Japanese.
#pragma once
#include <cstdint>
#include <string>

enum class FailureKind : std::uint8_t {
  None,
  Unreadable,  // the file's data is at fault, or no reader takes it
  NoMemory,    // the system would not give a picture's memory
  OverBudget,  // needs more than the whole memory budget
  Stopped,     // a stop request ended the work
  Unwritable,  // the output could not be written
  Unfit,       // the clip rectangle's rule finds nothing to cut on this picture
};

enum class FaultText : std::uint8_t;

struct Failure {
  FailureKind Kind = FailureKind::None;
  std::string English;
  std::string Japanese;  // UTF-8

  bool Ok() const { return Kind == FailureKind::None; }
};

// The memory or a stop request, not the file: no other reader would do
// better, so such a failure ends a load that a reader of outside pictures
// (a plug-in, GV) failed with.
inline bool EndsTheLoad(const Failure& failure) {
  return failure.Kind == FailureKind::NoMemory || failure.Kind == FailureKind::OverBudget ||
         failure.Kind == FailureKind::Stopped;
}

// A fault of the file's data.
Failure Unreadable(std::string english, std::string japanese);
// The data of `what` ends at byte `at` where `needed` bytes were due.
Failure EndsEarly(FaultText what, std::uint64_t at, std::uint64_t needed);
Failure EmptyFileFailure();
Failure NoReaderFailure();
// The file is no picture any reader takes (not a damaged one).
bool IsNoReader(const Failure& failure);
Failure NoMemoryFailure();
Failure NoMemoryFailure(std::int64_t width, std::int64_t height);
Failure OverBudgetFailure(std::uint64_t needed, std::uint64_t budget);
// Refused because other files hold the budget while this one holds some.
Failure BudgetTakenFailure(std::uint64_t needed, std::uint64_t budget);
Failure StoppedFailure();
// `cause`: the system's words for why, empty when it gave none.
Failure WriteFailure(const std::string& cause);
