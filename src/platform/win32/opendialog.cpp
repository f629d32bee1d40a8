#include "opendialog.h"

#include <commdlg.h>

#include <algorithm>

#include "platform/filename.h"

namespace {

// Names several files can take, each up to the longest path.
constexpr std::size_t kNamesBuffer = 64 * 1024;

std::wstring FilterForSystem(const std::string& filter) {
  std::wstring wide = Utf8ToWide(filter);
  for (wchar_t& c : wide)
    if (c == L'|') c = L'\0';
  return wide + L'\0' + L'\0';
}

// "folder\0name\0name\0\0" when several were chosen, "path\0" for one,
// which nFileOffset tells apart: there the name follows the folder's
// backslash, not its zero. What lies after one path's zero is what was
// left of the preset name, never a second name.
std::vector<std::wstring> ChosenPaths(const std::vector<wchar_t>& names, WORD nameOffset) {
  if (names[0] == L'\0') return {};
  if (nameOffset == 0 || names[nameOffset - 1] != L'\0') return {std::wstring(names.data())};
  const std::wstring folder = names.data();
  std::vector<std::wstring> paths;
  for (const wchar_t* p = names.data() + nameOffset; *p; p += wcslen(p) + 1)
    paths.push_back(folder.back() == L'\\' ? folder + p : folder + L'\\' + p);
  return paths;
}

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
  std::vector<wchar_t> names(kNamesBuffer, L'\0');
  const std::wstring start = Utf8ToWide(FileName);
  start.copy(names.data(), std::min(start.size(), names.size() - 1));
  const std::wstring filter = FilterForSystem(Filter);
  const std::wstring title = Utf8ToWide(Title);
  const std::wstring initialDir = Utf8ToWide(InitialDir);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = DWORD(FilterIndex);
  ofn.lpstrFile = names.data();
  ofn.nMaxFile = DWORD(names.size());
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (Options & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (Options & ofAllowMultiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
  if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;

  FFiles.clear();
  if (!GetOpenFileNameW(&ofn)) return false;
  for (const std::wstring& path : ChosenPaths(names, ofn.nFileOffset))
    FFiles.push_back(WideToUtf8(path));
  FilterIndex = int(ofn.nFilterIndex);
  if (!FFiles.empty()) FileName = FFiles.front();
  return !FFiles.empty();
}
