/*
 * Builds the folder picker in code and handles the two commands of its folder list's menu. The
 * list is the centre: the drive box and the path label are tied to it, and both commands end by
 * setting its directory. OK first opens the marked folder, so the list's directory is the answer
 * once the dialog closes.
 */
#include "brwsedir.h"

#include "cliplisttext.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/win32/clipboard.h"

TBrowseDirDialog* BrowseDirDialog = nullptr;

TBrowseDirDialog::TBrowseDirDialog(TComponent* owner) : TForm(owner) {
  SetCaption("Browse");
  SetDialogBorder();
  SetFont("ＭＳ Ｐゴシック", -12, SHIFTJIS_CHARSET);
  SetCenteredClientSize(168, 293);

  PanelDir = Placed(new TPanel(this), 8, 8, 153, 17);
  PanelDir->SetBevelOuter(TBevelCut::bvLowered);
  LabelDir = Placed(new TLabel(PanelDir), 8, 2, 137, 17);
  DirectoryListBox = Placed(new TDirectoryListBox(this), 8, 32, 153, 193);
  DirectoryListBox->SetItemHeight(16);
  DirectoryListBox->SetDirLabel(LabelDir);
  DriveComboBox = Placed(new TDriveComboBox(this), 8, 232, 153, 18);
  DriveComboBox->SetDirList(DirectoryListBox);
  OKBtn = Placed(new TButton(this), 7, 260, 75, 25);
  OKBtn->SetCaption("OK");
  OKBtn->ModalResult = mrOk;
  // The folder chosen is the one marked: Enter on a folder picked with the
  // arrow keys gives that folder, not the one the list was showing.
  OKBtn->OnClick = [this] { DirectoryListBox->OpenCurrent(); };
  OKBtn->SetDefault();
  CancelBtn = Placed(new TButton(this), 87, 260, 75, 25);
  CancelBtn->SetCaption("ｷｬﾝｾﾙ");
  CancelBtn->ModalResult = mrCancel;
  CancelButton = CancelBtn;
  PopupMenuDir = new TPopupMenu(this);
  KNewFolder = PopupMenuDir->Add("新しいフォルダー(&N)");
  KNewFolder->OnClick = [this] { KNewFolderClick(); };
  KPastePath = PopupMenuDir->Add("パスを貼り付けて移動(&P)");
  KPastePath->OnClick = [this] { KPastePathClick(); };
  DirectoryListBox->PopupMenu = PopupMenuDir;
  int order = 0;
  // Tab follows this order and not the one the controls were made in; the focus still starts in
  // the list, set below.
  for (TWinControl* control :
       {static_cast<TWinControl*>(OKBtn), static_cast<TWinControl*>(CancelBtn),
        static_cast<TWinControl*>(PanelDir), static_cast<TWinControl*>(DirectoryListBox),
        static_cast<TWinControl*>(DriveComboBox)})
    control->SetTabOrder(order++);
  SetActiveControl(DirectoryListBox);
  ScaleToScreen();
}

// Tries the plain name, then the same with " (2)", " (3)" and so on up to " (999)", and opens the
// first folder it could make.
void TBrowseDirDialog::KNewFolderClick() {
  const std::string base = JoinPath(DirectoryListBox->Directory(), "新しいフォルダー");
  for (int n = 1; n < 1000; ++n) {
    const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
    if (CreateDirectoryW(Utf8ToWide(name).c_str(), nullptr)) {
      DirectoryListBox->SetDirectory(name);
      return;
    }
    // Only a taken name is worth another number; a denied or missing parent would fail the same
    // way each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  MessageDlg("フォルダーを作れません:\n" + base, mtError, mbOK);
}

// Of several pasted lines only the first is used. Without text on the clipboard the list stays
// where it is.
void TBrowseDirDialog::KPastePathClick() {
  std::string text;
  if (!GetClipboardText(Handle(), text)) return;
  const std::vector<std::string> names = PastedNames(text);
  if (!names.empty()) DirectoryListBox->SetDirectory(names.front());
}
