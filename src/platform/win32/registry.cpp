#include "registry.h"

#include <algorithm>
#include <vector>

#include "platform/filename.h"

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  // A key path that starts at the root is still a path below it.
  const std::wstring path =
      Utf8ToWide(key.substr(std::min(key.find_first_not_of('\\'), key.size())));
  HKEY opened = nullptr;
  if (RegOpenKeyExW(FRoot, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  FKey.reset(opened);
  return true;
}

bool TRegistry::ReadString(const std::string& name, std::string& value) const {
  if (!FKey) return false;
  const std::wstring wideName = Utf8ToWide(name);
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExW(FKey.get(), wideName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<wchar_t> data;
  // The value may grow between the two calls.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (status == ERROR_SUCCESS && data.size() * sizeof(wchar_t) > size) break;
    data.resize(size / sizeof(wchar_t) + 2);
    size = DWORD(data.size() * sizeof(wchar_t));
    status = RegQueryValueExW(FKey.get(), wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
  }
  if (status != ERROR_SUCCESS) return false;
  // A stored string need not end in a NUL: it ends at the first one or at its size.
  std::wstring text(data.data(), size / sizeof(wchar_t));
  text.resize(std::min(text.size(), text.find(L'\0')));
  if (type == REG_EXPAND_SZ) {
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::vector<wchar_t> expanded(needed + 1);
    if (needed == 0 || ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed) == 0)
      return false;
    text = expanded.data();
  }
  value = WideToUtf8(text);
  return true;
}
