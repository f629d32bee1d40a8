// The folder list and the drive chooser of a folder picker. Paths are
// UTF-8, as file names are everywhere in the program.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "wincontrol.h"

class TLabel;
class TPopupMenu;

// The current folder's drive root, each folder down to it, and the
// folders inside it, indented by depth. A double click opens the folder of
// the item; Enter is left to the form's default button.
class TDirectoryListBox : public TWinControl {
 public:
  explicit TDirectoryListBox(TWinControl* parent);

  // Full path; ends with a backslash only for a drive root.
  const std::string& Directory() const { return FDirectory; }
  // A path that is not an existing folder leaves the list where it is.
  void SetDirectory(const std::string& path);
  void SetItemHeight(int height);
  void ChangeScale(int to, int from) override;

  int Count() const { return int(FPaths.size()); }
  // The folder of item index, as SetDirectory takes it.
  const std::string& ItemPath(int index) const { return FPaths[std::size_t(index)]; }
  int ItemIndex() const;
  // Moves to the folder of the selected item.
  void OpenCurrent();

  // Shows Directory, shortened to fit.
  void SetDirLabel(TLabel* label);
  // Directory changed.
  std::function<void()> OnChange;
  // Opens on a right click or the menu key.
  TPopupMenu* PopupMenu = nullptr;

 protected:
  void Command(WORD notifyCode) override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();

  std::string FDirectory;
  std::vector<std::string> FPaths;  // one per item
  TLabel* FLabel = nullptr;
  int FItemHeight = 0;  // as set; 0: the font's
};

// The drives of the system, their letters in upper case. Choosing one
// moves its folder list to that drive's current folder; the chooser
// follows the list onto another drive.
class TDriveComboBox : public TWinControl {
 public:
  explicit TDriveComboBox(TWinControl* parent);

  char Drive() const { return FDrive; }
  void SetDrive(char letter);
  void SetDirList(TDirectoryListBox* list);
  // The letters offered, in the control's order.
  const std::vector<char>& Drives() const { return FDrives; }
  // The height is the selection field's; the dropped list goes below it.
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void Command(WORD notifyCode) override;

 private:
  void ShowDrive();

  std::vector<char> FDrives;
  char FDrive = 0;
  TDirectoryListBox* FList = nullptr;
};
