/*
 * Looks up the English or Japanese text for a clip's outcome in one table, so the two languages
 * stay side by side. The overloads that take a whole result prefer the text of its own failure and
 * fall back to the table.
 */
#include "clipreason.h"

// Searched by Outcome, so the order of the rows is free; an outcome without a row reads as an
// empty text.
const ClipReasonText kClipReasons[] = {
    {ClipOutcome::LoadFailed, "cannot be read", "読み込めません"},
    {ClipOutcome::GVUnanswered, "cannot be read: GV does not answer (not asked again in this run)",
     "読み込めません（GV が応答しません。GV を設定し直すまで使いません）"},
    {ClipOutcome::EmptyRect, "rectangle is empty", "クリップ範囲が空です"},
    {ClipOutcome::CutFailed, "cut-out is too large", "切り出す画像が大きすぎます"},
    {ClipOutcome::SameAsSource, "output would replace the source",
     "出力ファイルが元のファイルを上書きしてしまいます"},
    {ClipOutcome::ReplacesListed, "output would replace another file given",
     "出力ファイルが一覧の別のファイルを上書きしてしまいます"},
    {ClipOutcome::SameOutput, "another file of this run has the same output name",
     "一覧の別のファイルと出力ファイル名が同じです"},
    {ClipOutcome::OverBudget, "needs more memory than the memory budget",
     "使用できるメモリを超えます"},
    {ClipOutcome::Cancelled, "stopped", "中止しました"},
    {ClipOutcome::NameTooLong, "name too long", "ファイル名が長すぎます"},
    {ClipOutcome::WriteProtected, "output file is write-protected",
     "出力ファイルは書き込み禁止です"},
    {ClipOutcome::OutputNotRegularFile, "output is not a regular file",
     "出力先は通常のファイルではありません"},
    {ClipOutcome::OutputLinkRefused, "output is a link that is not followed",
     "出力先のリンクはたどりません"},
    {ClipOutcome::WriteFailed, "cannot be written", "書き込めません"},
    {ClipOutcome::OutsidePicture, "the rectangle lies outside the picture",
     "クリップ範囲が画像の外にあります"},
};
// Worked out here because the header declares the array without a size.
const int kClipReasonCount = int(sizeof kClipReasons / sizeof kClipReasons[0]);

const char* ClipReason(ClipOutcome outcome) {
  for (const ClipReasonText& r : kClipReasons)
    if (r.Outcome == outcome) return r.English;
  return "";
}

const char* ClipReasonJapanese(ClipOutcome outcome) {
  for (const ClipReasonText& r : kClipReasons)
    if (r.Outcome == outcome) return r.Japanese;
  return "";
}

// ClipAreaOn's reason, for one, names the picture's size, which the table's fixed sentence cannot.
std::string ClipReason(const ClipResult& result) {
  return result.Reason.Ok() ? ClipReason(result.Outcome) : result.Reason.English;
}

// Tests the same condition as the English one, so both languages tell of the same cause.
std::string ClipReasonJapanese(const ClipResult& result) {
  return result.Reason.Ok() ? ClipReasonJapanese(result.Outcome) : result.Reason.Japanese;
}
