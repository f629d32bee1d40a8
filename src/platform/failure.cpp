/*
 * Builds the Failure values that readers and writers return. All but Unreadable, which takes
 * finished wording, name a FaultText and pass it with its arguments to FailureOf. The budget
 * failures first turn their byte counts into text through Amount.
 */
#include "failure.h"

#include <utility>

#include "failuretext.h"

namespace {

// In the budget's unit, the need rounded up and the budget down, so that
// the two never read the same.
std::string Amount(std::uint64_t bytes, std::uint64_t budget, bool roundUp) {
  // The budget alone picks the unit, so both figures compare directly: with a budget of 2 MiB, a
  // need one byte larger reads 3 MiB.
  const bool mebibytes = budget >= (1u << 20);
  const int shift = mebibytes ? 20 : 10;
  const std::uint64_t round = roundUp ? (std::uint64_t(1) << shift) - 1 : 0;
  return std::to_string((bytes + round) >> shift) + (mebibytes ? " MiB" : " KiB");
}

}  // namespace

Failure Unreadable(std::string english, std::string japanese) {
  return {FailureKind::Unreadable, std::move(english), std::move(japanese)};
}

Failure EndsEarly(FaultText what, std::uint64_t at, std::uint64_t needed) {
  return FailureOf(FaultText::EndsEarly, {what, at, needed});
}

Failure EmptyFileFailure() { return FailureOf(FaultText::EmptyFile); }

Failure NoReaderFailure() { return FailureOf(FaultText::NoReader); }

bool IsNoReader(const Failure& failure) {
  // Damaged files share this kind, so the English text decides; a failure whose wording was
  // altered on the way would no longer be recognised.
  return failure.Kind == FailureKind::Unreadable && failure.English == NoReaderFailure().English;
}

Failure NoMemoryFailure() { return FailureOf(FaultText::NoMemory); }

Failure NoMemoryFailure(std::int64_t width, std::int64_t height) {
  return FailureOf(FaultText::NoMemoryForSize, {width, height});
}

Failure OverBudgetFailure(std::uint64_t needed, std::uint64_t budget) {
  return FailureOf(FaultText::OverBudget,
                   {Amount(needed, budget, true), Amount(budget, budget, false)});
}

Failure BudgetTakenFailure(std::uint64_t needed, std::uint64_t budget) {
  return FailureOf(FaultText::BudgetTaken,
                   {Amount(needed, budget, true), Amount(budget, budget, false)});
}

Failure StoppedFailure() { return FailureOf(FaultText::Stopped); }

Failure WriteFailure(const std::string& cause) {
  // The space and brackets belong to the cause, so an empty one leaves no gap in the message.
  return FailureOf(FaultText::CannotWrite, {cause.empty() ? "" : " (" + cause + ")"});
}
