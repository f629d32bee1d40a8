/*
 * Keeps each setting as one value under a single registry key, a flag as REG_DWORD and text as
 * REG_SZ. Each call opens the key and closes it again, so nothing is held between calls. The
 * readers answer with the caller's default on a failure or another type, and the writers create
 * the key when it is missing.
 */
#include "settings.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/filename.h"
#include "scoped.h"

namespace {
const wchar_t kKey[] = L"Software\\Kivotra";
}  // namespace

bool ReadSetting(const std::string& name, bool otherwise) {
  DWORD value = 0, size = sizeof value, type = 0;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return otherwise;
  const ScopedRegKey key(opened);
  // The size goes in as four bytes, so a longer value fails here instead of overrunning. The type
  // is checked too, as four bytes of another type would fit.
  if (RegQueryValueExW(key.get(), Utf8ToWide(name).c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return otherwise;
  return value != 0;
}

bool WriteSetting(const std::string& name, bool value) {
  HKEY created = nullptr;
  // Opens the key when it already exists, so first and later writes take the same path.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const ScopedRegKey key(created);
  const DWORD stored = value ? 1 : 0;
  return RegSetValueExW(key.get(), Utf8ToWide(name).c_str(), 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&stored), sizeof stored) == ERROR_SUCCESS;
}

std::string ReadSetting(const std::string& name, const std::string& otherwise) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return otherwise;
  const ScopedRegKey key(opened);
  const std::wstring value = Utf8ToWide(name);
  DWORD type = 0, size = 0;
  // Without a buffer this gives only the type and the size in bytes.
  if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return otherwise;
  // One character more than stored, which also covers an odd byte count: 7 bytes give 3 + 1
  // characters, room for 8.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&text[0]),
                       &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return otherwise;
  // The size is now what was really read; the stored ending zeros must not become part of the
  // text.
  text.resize(std::min<std::size_t>(size / sizeof(wchar_t), text.size()));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return WideToUtf8(text);
}

bool WriteSetting(const std::string& name, const std::string& value) {
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const ScopedRegKey key(created);
  const std::wstring text = Utf8ToWide(value);
  // The size is in bytes and counts the ending zero: "abc" takes 8.
  return RegSetValueExW(key.get(), Utf8ToWide(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
