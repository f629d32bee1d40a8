// What the user reads for each outcome of one file's clip.
#pragma once
#include <string>

#include "clipstep.h"

struct ClipReasonText {
  ClipOutcome Outcome;
  const char* English;   // kivotra-batch's
  const char* Japanese;  // the window's, UTF-8
};

// Every outcome but OK, once.
extern const ClipReasonText kClipReasons[];
extern const int kClipReasonCount;

// The English text; "" for OK.
const char* ClipReason(ClipOutcome outcome);
// The same in Japanese; "" for OK.
const char* ClipReasonJapanese(ClipOutcome outcome);

// A file's own reason where it has one, else its outcome's.
std::string ClipReason(const ClipResult& result);
std::string ClipReasonJapanese(const ClipResult& result);
