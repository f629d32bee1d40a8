#include "dropfiles.h"

#include "platform/filename.h"

std::vector<std::string> DroppedFileNames(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    // Each name whole, however long: the system says its length first.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, &name[0], length + 1);
    name.resize(copied < length ? copied : length);
    names.push_back(WideToUtf8(name));
  }
  return names;
}
