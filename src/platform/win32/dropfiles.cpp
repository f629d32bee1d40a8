#include "dropfiles.h"

#include <cstring>

std::vector<std::string> DroppedFileNames(HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    char name[388] = "";
    DragQueryFileA(drop, i, name, sizeof name);
    names.emplace_back(name, strnlen(name, sizeof name - 1));
  }
  return names;
}
