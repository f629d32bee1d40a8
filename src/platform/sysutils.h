// Number and text conversions of the form library.
#pragma once
#include <cstdint>
#include <string>

// The library's text-to-integer rule: optional leading blanks, then an
// optional sign and decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; nothing after; the value must fit in 32 bits.
bool TryStrToInt(const std::string& text, std::int32_t& value);
// As TryStrToInt; throws EConvertError "'%s' は整数ではありません".
std::int32_t StrToInt(const std::string& text);
std::string IntToStr(std::int64_t value);
