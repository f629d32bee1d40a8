// The main window's settings: the loader switches and locations, the
// output folder picker and help.
#include "mainform.h"

#include <shellapi.h>

#include <cstring>

#include "brwsedir.h"
#include "platform/application.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/win32/msgdlg.h"
#include "talpavcl/support/helpfile.h"
#include "talpavcl/susie/moxsusie.h"

namespace {

std::string WinHelpViewer() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  // When the buffer is too small the call returns the size it needs and not the length written, so
  // such a result must not be used as a length. The empty path makes IsFile fail, and help falls
  // back to the page.
  if (length == 0 || length >= MAX_PATH) return {};
  return JoinPath(WideToUtf8(std::wstring(folder, length)), "winhlp32.exe");
}

// The folder a chosen file is in, without the separator after it.
std::string FolderOf(const std::string& path) {
  // With C:\spi\a.spi the name starts at 7, so the first 6 characters, C:\spi, are kept. A bare
  // file name starts at 0 and gives an empty folder.
  const std::size_t nameStart = FileNameStart(path);
  return path.substr(0, nameStart > 0 ? nameStart - 1 : 0);
}

// GV is a windowed program that serves DDE; a console program (such as
// kivotra-batch), a file that is no program at all, or this program itself
// would only cost every file GV's wait.
bool MayBeGV(const std::string& path) {
  if (FoldNameCase(path) == FoldNameCase(ModuleFileName())) return false;
  const HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char head[1024] = {};
  DWORD read = 0;
  const bool ok = ReadFile(file, head, sizeof head, &read, nullptr);
  CloseHandle(file);
  if (!ok || read < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
  const DWORD pe = DWORD(head[0x3C]) | DWORD(head[0x3D]) << 8 | DWORD(head[0x3E]) << 16 |
                   DWORD(head[0x3F]) << 24;
  // The subsystem: 68 bytes into the optional header, after the 24 of the signature and file
  // header.
  const DWORD subsystem = pe + 24 + 68;
  if (pe > read - 4 || subsystem + 2 > read || std::memcmp(head + pe, "PE\0\0", 4) != 0)
    return false;
  return (head[subsystem] | head[subsystem + 1] << 8) == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

}  // namespace

void TForm1::CheckGVClick() { Image->SetGVEnable(CheckGV->Checked()); }

// Ticked again, or another folder chosen: a plug-in that did not answer is
// asked again.
void TForm1::CheckSusieClick() {
  Image->SetSusieEnable(CheckSusie->Checked());
  if (CheckSusie->Checked() && Image->Susie()) Image->Susie()->AskAgain();
}

void TForm1::ButtonGVClick() {
  OpenDialog->Filter = "プログラム(*.exe)|*.EXE|全てのファイル(*.*)|*.*";
  OpenDialog->FilterIndex = 1;
  OpenDialog->Title = "GVのある場所";
  OpenDialog->FileName = Image->GetGVPath();
  OpenDialog->Options = (OpenDialog->Options | ofFileMustExist) & ~unsigned(ofAllowMultiSelect);
  if (!OpenDialog->Execute(Handle())) return;
  if (!MayBeGV(OpenDialog->FileName)) {
    MessageDlg("GV ではありません（ウィンドウを持つ Windows のプログラムではありません）:\n" +
                   OpenDialog->FileName,
               mtError, mbOK);
    return;
  }
  Image->SetGVPath(OpenDialog->FileName);
  CheckGV->SetChecked(Image->GVEnable());
}

void TForm1::ButtonSusieClick() {
  OpenDialog->Filter = "プラグイン(*.spi)|*.SPI|全てのファイル(*.*)|*.*";
  OpenDialog->FilterIndex = 1;
  OpenDialog->Title = "Susie PlagInのある場所";
  OpenDialog->FileName = JoinPath(Image->GetPluginFolder(), "*.spi");
  OpenDialog->Options = (OpenDialog->Options | ofFileMustExist) & ~unsigned(ofAllowMultiSelect);
  if (!OpenDialog->Execute(Handle())) return;
  Image->SetPluginFolder(FolderOf(OpenDialog->FileName));
  if (Image->Susie()) Image->Susie()->AskAgain();
  CheckSusie->SetChecked(Image->SusieEnable());
}

void TForm1::ButtonBrowseClick() {
  const std::string folder = EditSavePath->Text();
  if (!folder.empty() && IsFolder(folder)) BrowseDirDialog->DirectoryListBox->SetDirectory(folder);
  if (BrowseDirDialog->ShowModal() == mrOk)
    EditSavePath->SetText(BrowseDirDialog->DirectoryListBox->Directory());
}

void TForm1::OutputSettingsClick() {
  if (!FOutputSettings) FOutputSettings = new TOutputSettingsDialog(this);
  CutOutStyle style = FStyle;
  if (FOutputSettings->Edit(style)) SetOutputStyle(style);
}

void TForm1::ButtonHelpClick() {
  const std::string& helpFile = Application->HelpFile;
  // The help file needs its viewer too; when either is absent the page is opened instead.
  if (IsFile(helpFile) && IsFile(WinHelpViewer())) {
    WinHelpW(Handle(), Utf8ToWide(helpFile).c_str(), HELP_FINDER, 0);
    return;
  }
  const std::string page = HelpPageFor(ModuleFileName());
  if (!IsFile(page)) {
    MessageDlg("ヘルプが見つかりません。次の場所を探しました:\n" + page, mtError, mbOK);
    return;
  }
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteW(Handle(), L"open", Utf8ToWide(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success by a value above 32; lower ones are error codes.
  if (opened <= 32)
    MessageDlg("ヘルプを開けませんでした。ブラウザーで次のファイルを開いてください:\n" + page,
               mtError, mbOK);
}
