// Files for the readers' tests: read and written whole, and a damaged one
// clipped through our own readers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "talpavcl/clipstep/moxrect.h"

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);

// Writes `bytes` as `name` in the test folder and clips `cut` out of it with
// our own readers under a 64 MiB budget: the file must be NG with a reason,
// whatever it claims.
void ExpectNgWithAReason(const std::string& name, const Bytes& bytes, const moxRect& cut);
