// The number reader the GV bridge reads its replies with. It works on
// zero-terminated 8-bit texts in place: positions point into the caller's
// text. File names have their helpers in platform/filename.h.
#pragma once
#include <cstdint>

// First position from p that is neither a space nor a tab.
const char* SkipBlanks(const char* p);

// An optionally signed decimal number at p, blanks before it and after its
// sign allowed; p is left on the first byte after the digits. 0 when no
// digit follows; an overflow wraps around.
std::int32_t ReadDecimal(const char*& p);
