#include "failure.h"

#include <utility>

namespace {

// In the budget's unit, the need rounded up and the budget down, so that
// the two never read the same.
std::string Amount(std::uint64_t bytes, std::uint64_t budget, bool roundUp) {
  const bool mebibytes = budget >= (1u << 20);
  const int shift = mebibytes ? 20 : 10;
  const std::uint64_t round = roundUp ? (std::uint64_t(1) << shift) - 1 : 0;
  return std::to_string((bytes + round) >> shift) + (mebibytes ? " MiB" : " KiB");
}

std::string NeedOfBudget(std::uint64_t needed, std::uint64_t budget) {
  return "(" + Amount(needed, budget, true) + " of " + Amount(budget, budget, false) + ")";
}
std::string NeedOfBudgetJapanese(std::uint64_t needed, std::uint64_t budget) {
  return "(" + Amount(budget, budget, false) + " のうち " + Amount(needed, budget, true) +
         " が必要)";
}

}  // namespace

Failure Unreadable(std::string english, std::string japanese) {
  return {FailureKind::Unreadable, std::move(english), std::move(japanese)};
}

Failure EndsEarly(const char* what, const char* whatJapanese, std::uint64_t at,
                  std::uint64_t needed) {
  return Unreadable(
      std::string(what) + " ends at byte " + std::to_string(at) + " of " + std::to_string(needed),
      std::string(whatJapanese) + "が " + std::to_string(needed) + " バイトのうち " +
          std::to_string(at) + " バイトで終わっています");
}

Failure EmptyFileFailure() { return Unreadable("empty file", "空のファイルです"); }

Failure NoReaderFailure() {
  return Unreadable("not a picture that any reader takes", "どの読み込み方法でも読めない画像です");
}

bool IsNoReader(const Failure& failure) {
  return failure.Kind == FailureKind::Unreadable && failure.English == NoReaderFailure().English;
}

Failure NoMemoryFailure() {
  return {FailureKind::NoMemory, "not enough memory", "メモリが足りません"};
}

Failure NoMemoryFailure(std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  return {FailureKind::NoMemory, "no memory for a picture of " + size,
          size + " の画像のメモリが確保できません"};
}

Failure OverBudgetFailure(std::uint64_t needed, std::uint64_t budget) {
  return {FailureKind::OverBudget,
          "needs more memory than the memory budget " + NeedOfBudget(needed, budget),
          "使用できるメモリを超えます " + NeedOfBudgetJapanese(needed, budget)};
}

Failure BudgetTakenFailure(std::uint64_t needed, std::uint64_t budget) {
  return {
      FailureKind::NoMemory,
      "needs more of the memory budget than other files leave free " + NeedOfBudget(needed, budget),
      "他のファイルが使用中で、使用できるメモリが足りません " +
          NeedOfBudgetJapanese(needed, budget)};
}

Failure StoppedFailure() { return {FailureKind::Stopped, "stopped", "中止しました"}; }

Failure WriteFailure(const std::string& cause) {
  const std::string detail = cause.empty() ? "" : " (" + cause + ")";
  return {FailureKind::Unwritable, "cannot be written" + detail, "書き込めません" + detail};
}
