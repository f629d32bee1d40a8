#include "settings.h"

#include <windows.h>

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
  if (RegQueryValueExW(key.get(), Utf8ToWide(name).c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return otherwise;
  return value != 0;
}

bool WriteSetting(const std::string& name, bool value) {
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const ScopedRegKey key(created);
  const DWORD stored = value ? 1 : 0;
  return RegSetValueExW(key.get(), Utf8ToWide(name).c_str(), 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&stored), sizeof stored) == ERROR_SUCCESS;
}
