#include "registry.h"

#include <algorithm>
#include <vector>

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  // A key path that starts at the root is still a path below it.
  const char* path = key.c_str();
  while (*path == '\\') ++path;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root_, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  key_.reset(opened);
  return true;
}

bool TRegistry::ReadString(const std::string& name, std::string& value) const {
  if (!key_) return false;
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
  std::vector<char> data;
  // The value may grow between the two calls.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (status == ERROR_SUCCESS && data.size() > size) break;
    data.resize(size + 1);
    size = DWORD(data.size());
    status = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
  }
  if (status != ERROR_SUCCESS) return false;
  // A stored string need not end in a NUL: it ends at the first one or at its size.
  std::string text(data.data(), size);
  text.resize(std::min(text.size(), text.find('\0')));
  if (type == REG_EXPAND_SZ) {
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    std::vector<char> expanded(needed + 1);
    if (needed == 0 || ExpandEnvironmentStringsA(text.c_str(), expanded.data(), needed) == 0)
      return false;
    text = expanded.data();
  }
  value = std::move(text);
  return true;
}
