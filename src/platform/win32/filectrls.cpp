#include "filectrls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "menus.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "scoped.h"
#include "stdctrls.h"

namespace {

// Where each backslash of the path is (no byte of a UTF-8 character is one).
std::vector<std::size_t> Separators(const std::string& path) {
  std::vector<std::size_t> at;
  for (std::size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1))
    at.push_back(i);
  return at;
}

// The root's length: "C:\" or "\\server\share\".
std::size_t RootLength(const std::string& path, const std::vector<std::size_t>& separators) {
  // In "\\srv\pub\docs" the backslashes are at 0, 1, 5 and 9, so the root is the first 10 bytes.
  // Without a fourth backslash the whole path counts as root.
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
    return separators.size() > 3 ? separators[3] + 1 : path.size();
  return std::min<std::size_t>(3, path.size());
}

// Sorted as the system sorts names for people, case aside.
std::vector<std::wstring> Subfolders(const std::string& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  ScopedFind find(FindFirstFileW(Utf8ToWide(JoinPath(folder, "*")).c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
      names.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(TWinControl* parent) : TWinControl(parent) {
  CreateHandle(WC_LISTBOXW,
               WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
               WS_EX_CLIENTEDGE);
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring current(size, L'\0');
  // The first call counts the terminating NUL, a successful second one does not: 5 and then 4 for
  // "C:\a". A length not below size means the folder changed to a longer one in between, and "C:\"
  // is used.
  const DWORD length = size ? GetCurrentDirectoryW(size, &current[0]) : 0;
  SetDirectory(length > 0 && length < size ? WideToUtf8(current.substr(0, length)) : "C:\\");
}

// Remembered so that ChangeScale can work from it: 16 scaled from 96 to 120 becomes 20.
void TDirectoryListBox::SetItemHeight(int height) {
  FItemHeight = height;
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, height);
}

void TDirectoryListBox::ChangeScale(int to, int from) {
  // The height set, not the list's: a new font has changed that.
  if (FItemHeight > 0) SetItemHeight(MulDiv(FItemHeight, to, from));
  TWinControl::ChangeScale(to, from);
  if (FLabel) FLabel->SetPathCaption(FDirectory);  // shortened for its new width
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
  std::string full = FullFileName(path);
  // A path that is no readable folder leaves everything as it was, without a report. A caller that
  // needs to know compares Directory() afterwards.
  if (full.empty() || !IsFolder(full)) return;
  const std::vector<std::size_t> separators = Separators(full);
  // "C:\a\" becomes "C:\a", but "C:\" is no longer than its root and keeps its backslash.
  if (full.size() > RootLength(full, separators) && !separators.empty() &&
      separators.back() == full.size() - 1)
    full.pop_back();
  const bool changed = full != FDirectory;
  FDirectory = full;
  Fill();
  if (FLabel) FLabel->SetPathCaption(FDirectory);
  // Comes last, so that the handler finds the new directory and list in place. Setting the same
  // folder again rereads its subfolders but does not call it.
  if (changed && OnChange) OnChange();
}

// Builds FPaths and the row texts side by side; the list is not a sorting one, so row n belongs to
// FPaths[n]. For "C:\a\b" the rows are "C:\", "a" after 3 spaces and "b" after 6, which is
// selected as row 2, then the subfolders after 9. At a root the loop adds nothing, row 0 is
// selected and subfolders get 3 spaces.
void TDirectoryListBox::Fill() {
  const std::vector<std::size_t> separators = Separators(FDirectory);
  const std::size_t root = RootLength(FDirectory, separators);
  FPaths.clear();
  std::vector<std::wstring> texts;
  FPaths.push_back(FDirectory.substr(0, root));
  texts.push_back(Utf8ToWide(FPaths.back()));
  std::size_t start = root;
  int depth = 1;
  for (std::size_t at : separators) {
    if (at < root) continue;
    FPaths.push_back(FDirectory.substr(0, at));
    texts.push_back(std::wstring(std::size_t(depth++) * 3, L' ') +
                    Utf8ToWide(FDirectory.substr(start, at - start)));
    start = at + 1;
  }
  if (start < FDirectory.size()) {
    FPaths.push_back(FDirectory);
    texts.push_back(std::wstring(std::size_t(depth++) * 3, L' ') +
                    Utf8ToWide(FDirectory.substr(start)));
  }
  const int current = int(FPaths.size()) - 1;
  for (const std::wstring& name : Subfolders(FDirectory)) {
    FPaths.push_back(JoinPath(FDirectory, WideToUtf8(name)));
    texts.push_back(std::wstring(std::size_t(depth) * 3, L' ') + name);
  }

  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
  for (const std::wstring& text : texts)
    SendMessageW(Handle(), LB_ADDSTRING, 0, LPARAM(text.c_str()));
  SendMessageW(Handle(), LB_SETCURSEL, WPARAM(current), 0);
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TDirectoryListBox::ItemIndex() const { return int(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)); }

void TDirectoryListBox::OpenCurrent() {
  const int index = ItemIndex();
  // The index is -1 when no row is selected.
  if (index >= 0 && index < Count()) SetDirectory(ItemPath(index));
}

void TDirectoryListBox::SetDirLabel(TLabel* label) {
  FLabel = label;
  if (FLabel) FLabel->SetPathCaption(FDirectory);
}

void TDirectoryListBox::Command(WORD notifyCode) {
  if (notifyCode == LBN_DBLCLK) OpenCurrent();
}

LRESULT TDirectoryListBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CONTEXTMENU && PopupMenu) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) {  // from the keyboard: at the marked folder
      RECT item{};
      SendMessageW(Handle(), LB_GETITEMRECT, WPARAM(std::max(ItemIndex(), 0)),
                   reinterpret_cast<LPARAM>(&item));
      at = {item.left, item.bottom};
      ClientToScreen(Handle(), &at);
    }
    PopupMenu->Popup(Handle(), at.x, at.y);
    return 0;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

TDriveComboBox::TDriveComboBox(TWinControl* parent) : TWinControl(parent) {
  CreateHandle(WC_COMBOBOXW, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 stands for A, so a mask of binary 1100 gives C and D. FDrives keeps the same order as
    // the entries, which lets an index serve for both.
    if (!(mask & (1u << i))) continue;
    FDrives.push_back(char('A' + i));
    const wchar_t text[] = {wchar_t(L'A' + i), L':', 0};
    SendMessageW(Handle(), CB_ADDSTRING, 0, LPARAM(text));
  }
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  FList = list;
  if (!FList) return;
  // Replaces whatever OnChange handler the list had.
  FList->OnChange = [this] { SetDrive(FList->Directory()[0]); };
  SetDrive(FList->Directory()[0]);
}

void TDriveComboBox::SetDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter == FDrive) return;
  // Set before the list is told: SetDirectory calls OnChange, which comes back here and must find
  // the letter already equal.
  FDrive = letter;
  ShowDrive();
  // Each drive has a current folder of its own, as "X:" names it.
  if (FList && FList->Directory()[0] != letter) FList->SetDirectory(std::string(1, letter) + ":");
}

void TDriveComboBox::ShowDrive() {
  const auto found = std::find(FDrives.begin(), FDrives.end(), FDrive);
  // An index of -1 clears the selection. This happens for a network folder, whose path begins with
  // a backslash and matches no drive.
  SendMessageW(Handle(), CB_SETCURSEL,
               found == FDrives.end() ? WPARAM(-1) : WPARAM(found - FDrives.begin()), 0);
}

void TDriveComboBox::Command(WORD notifyCode) {
  if (notifyCode != CBN_SELCHANGE) return;
  const int index = int(SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
  if (index < 0 || index >= int(FDrives.size())) return;
  const char chosen = FDrives[std::size_t(index)];
  SetDrive(chosen);
  // A drive that cannot be read (no disc) keeps the list where it was.
  if (FList && FList->Directory()[0] != chosen) {
    FDrive = FList->Directory()[0];
    ShowDrive();
  }
}

void TDriveComboBox::SetBounds(int left, int top, int width, int height) {
  // The system takes a drop-down's height as the field's and the list's
  // together, and sizes the field to its font.
  constexpr int kListHeight = 160;
  // A height of 24 is passed on as 184.
  TWinControl::SetBounds(left, top, width, height + kListHeight);
}
