/*
 * Parses 32-bit integers digit by digit and formats integers as text. TryStrToInt does the work
 * and sets value only on success; StrToInt relies on that and turns a refusal into an exception.
 */
#include "sysutils.h"

#include "exceptions.h"

bool TryStrToInt(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  bool hex = false, negative = false;
  // A prefix and a sign exclude each other: "-$10" fails at the "$".
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex = true;
    ++i;
  } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  } else if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + std::uint64_t(digit);
    // Checked after each digit, so v never exceeds 32 bits before the next multiplication and
    // cannot overflow, however long the text.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hexadecimal takes the full 32 bits: $FFFFFFFF is -1.
    value = std::int32_t(std::uint32_t(v));
    return true;
  }
  if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
  // Negated in 64 bits, since 2147483648 has no positive 32-bit form.
  value = negative ? std::int32_t(-std::int64_t(v)) : std::int32_t(v);
  return true;
}

std::int32_t StrToInt(const std::string& text) {
  std::int32_t v;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + text + "' は整数ではありません");
  return v;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }
