#include "dropfiles.h"

#include "text.h"

std::vector<std::string> DroppedFileNames(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    wchar_t name[388] = L"";
    DragQueryFileW(drop, i, name, 388);
    names.push_back(WideToUtf8(std::wstring(name, wcsnlen(name, 387))));
  }
  return names;
}
