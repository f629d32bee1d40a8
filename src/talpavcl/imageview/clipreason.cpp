/*
 * Keeps the wording for clip outcomes in one table, which ClipReason searches row by row.
 */
#include "clipreason.h"

const ClipReasonText kClipReasons[] = {
    {ClipOutcome::LoadFailed, "cannot be read"},
    {ClipOutcome::EmptyRect, "rectangle is empty"},
    {ClipOutcome::CutFailed, "cut-out is too large"},
    {ClipOutcome::SameAsSource, "output would replace the source"},
    {ClipOutcome::ReplacesListed, "output would replace another file given"},
    {ClipOutcome::SameOutput, "another file of this run has the same output name"},
    {ClipOutcome::NotRegularFile, "not a regular file"},
    {ClipOutcome::OverBudget, "needs more memory than the memory budget"},
    {ClipOutcome::Cancelled, "stopped"},
    {ClipOutcome::WriteProtected, "output file is write-protected"},
    {ClipOutcome::WriteFailed, "cannot be written"},
};
const int kClipReasonCount = int(sizeof kClipReasons / sizeof kClipReasons[0]);

// An outcome without a row, such as OK, gives an empty string and not null, so the result can be
// printed unchecked. It points to static text that the caller must not free.
const char* ClipReason(ClipOutcome outcome) {
  for (const ClipReasonText& r : kClipReasons)
    if (r.Outcome == outcome) return r.English;
  return "";
}
