// The output folder picker: a folder list with its drive chooser. It is
// made once and kept, so it opens again where the user left it.
#pragma once
#include "platform/win32/extctrls.h"
#include "platform/win32/filectrls.h"
#include "platform/win32/forms.h"
#include "platform/win32/menus.h"
#include "platform/win32/stdctrls.h"

class TBrowseDirDialog : public TForm {
 public:
  explicit TBrowseDirDialog(TComponent* owner);

  TPanel* PanelDir;
  TLabel* LabelDir;
  TDirectoryListBox* DirectoryListBox;
  TDriveComboBox* DriveComboBox;
  TButton* OKBtn;
  TButton* CancelBtn;
  // The folder list's menu: a new folder in the one shown, opened at once;
  // a folder whose path is on the clipboard.
  TPopupMenu* PopupMenuDir;
  TMenuItem* KNewFolder;
  TMenuItem* KPastePath;
  void KNewFolderClick();
  void KPastePathClick();
};

extern TBrowseDirDialog* BrowseDirDialog;
