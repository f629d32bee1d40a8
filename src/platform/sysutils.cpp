/*
 * Turns typed text into 32-bit integers and back. The text is first reduced to trimmed ASCII, then
 * gathered digit by digit in a 64-bit number, and the range is settled at the end by base and
 * sign. StrToInt is the same parse with an exception in place of false.
 */
#include "sysutils.h"

#include <cstdint>

#include "exceptions.h"

namespace {

// What an input method gives for a number: full-width digits, signs and
// letters (U+FF01 to U+FF5E) become their ASCII forms, the ideographic
// space U+3000 a blank; blanks and tabs around the number go.
std::string AsciiNumberText(const std::string& text) {
  std::string ascii;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = [&](std::size_t k) { return std::uint8_t(text[i + k]); };
    if (i + 2 < text.size() && b(0) == 0xEF && (b(1) == 0xBC || b(1) == 0xBD) && b(2) >= 0x80 &&
        b(2) <= 0xBF) {
      // Rebuilds the code point from the low bits of the last two bytes. Full-width 1 is EF BC 91:
      // 0xFF00 + 0 + 0x11 is 0xFF11, which becomes 0x31, an ASCII 1.
      const unsigned code = 0xFF00u + (unsigned(b(1) & 0x03) << 6) + (b(2) & 0x3Fu);
      if (code >= 0xFF01 && code <= 0xFF5E) {
        ascii += char(code - 0xFF01 + 0x21);
        i += 2;
        continue;
      }
    }
    if (i + 2 < text.size() && b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) {
      ascii += ' ';
      i += 2;
      continue;
    }
    ascii += text[i];
  }
  // Trimmed after the conversion, so ideographic spaces at the ends go too.
  const std::size_t first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return ascii.substr(first, ascii.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool TryStrToInt(const std::string& given, std::int32_t& value) {
  const std::string text = AsciiNumberText(given);
  std::size_t i = 0;
  if (i == text.size()) return false;
  bool hex = false, negative = false;
  // A prefix and a sign exclude each other: in "-$10" the "$" is met as a digit and refused.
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
  // A sign or prefix with nothing after it is no number.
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
    // Checked at each digit, so v is below 2^32 before it is multiplied and 64 bits cannot
    // overflow, however long the text.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hexadecimal takes the full 32 bits: $FFFFFFFF is -1.
    value = std::int32_t(std::uint32_t(v));
    return true;
  }
  // The negative side reaches one further: -2147483648 passes, 2147483648 does not. `value` is
  // written only on success.
  if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
  value = negative ? std::int32_t(-std::int64_t(v)) : std::int32_t(v);
  return true;
}

std::int32_t StrToInt(const std::string& text) {
  std::int32_t v;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + text + "' は整数ではありません");
  return v;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }
