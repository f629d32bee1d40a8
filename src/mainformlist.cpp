// The clip file list of the main window: adding, copying, pasting and
// removing names, and its menu.
#include "mainform.h"

#include <map>
#include <unordered_set>

#include "cliplisttext.h"
#include "picturefilter.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/folderwalk.h"
#include "platform/win32/clipboard.h"

namespace {

// Many rows change at once without the list being drawn after each.
class Updating {
 public:
  explicit Updating(TListView& list) : FList(list) { FList.BeginUpdate(); }
  ~Updating() { FList.EndUpdate(); }
  Updating(const Updating&) = delete;
  Updating& operator=(const Updating&) = delete;

 private:
  TListView& FList;
};

}  // namespace

void TForm1::CreateClipListMenu() {
  PopupMenuClipList = new TPopupMenu(this);
  TPopupMenu& menu = *PopupMenuClipList;
  KAdd = menu.Add("追加...", VK_INSERT);
  KCut = menu.Add("切り取り", scCtrl | 'X');
  KCopy = menu.Add("コピー", scCtrl | 'C');
  KPaste = menu.Add("貼り付け", scCtrl | 'V');
  KDelete = menu.Add("削除", VK_DELETE);
  KAllSelect = menu.Add("すべて選択", scCtrl | 'A');
  N1 = menu.Add("-");
  KView = menu.Add("画像を見る");
  for (TMenuItem* item : {KCut, KCopy, KPaste, KDelete}) item->SetEnabled(false);
  KAdd->OnClick = [this] { KAddClick(); };
  KCut->OnClick = [this] { KCutClick(); };
  KCopy->OnClick = [this] { KCopyClick(); };
  KPaste->OnClick = [this] { KPasteClick(); };
  KDelete->OnClick = [this] { KDeleteClick(); };
  KAllSelect->OnClick = [this] { KAllSelectClick(); };
  KView->OnClick = [this] { KViewClick(); };
  menu.OnPopup = [this] { PopupMenuClipListPopup(); };
}

void TForm1::AddFiles(const std::vector<std::string>& given) {
  // The program reads GIF files itself, whichever readers the filter names.
  const std::string filter = Image->GetFilter() + "|GIF|*.GIF";
  std::vector<std::string> names;
  std::map<std::string, std::string> subfolders;
  for (const std::string& name : given) {
    if (!IsFolder(name)) {
      names.push_back(name);
      continue;
    }
    WalkFolder(name, [&](const std::string& file, const std::string& subfolder) {
      if (!MatchesPictureFilter(filter, file)) return;
      names.push_back(file);
      subfolders[file] = subfolder;
    });
  }
  Updating updating(*ListViewClip);
  ListChanged();
  SortByCaption();
  // One look at each row, where the control's own search would read every
  // row for every name: thousands of names would take minutes.
  std::unordered_set<std::string> keys;
  for (int row = 0; row < ListViewClip->Count(); ++row)
    keys.insert(TListView::CaseBlindKey(ListViewClip->ItemCaption(row)));
  const std::string* last = nullptr;
  for (const std::string& name : names) {
    if (!keys.insert(TListView::CaseBlindKey(name)).second) continue;
    const int row = ListViewClip->AddItem(name);
    ListViewClip->SetSubItem(row, 0, " ");
    const auto found = subfolders.find(name);
    if (found != subfolders.end())
      FRowSubfolders[name] = found->second;
    else
      FRowSubfolders.erase(name);
    last = &name;
  }
  // Each new row takes the focus mark in turn, so the last one keeps it.
  if (last) ListViewClip->SetItemFocused(ListViewClip->FindCaption(*last), true);
}

// A run's summary in the title tells of the list it ran over.
void TForm1::ListChanged() {
  if (!FRunning && Caption() != kTitle) SetCaption(kTitle);
}

void TForm1::DropFiles(HDROP drop) {
  const std::vector<std::string> names = DroppedFileNames(drop);
  DragFinish(drop);
  AddFiles(names);
}

void TForm1::KAddClick() {
  OpenDialog->Filter = Image->GetFilter();
  OpenDialog->FilterIndex = 1;
  OpenDialog->Title = "ｸﾘｯﾌﾟﾌｧｲﾙの追加";
  OpenDialog->FileName.clear();
  OpenDialog->Options |= ofAllowMultiSelect;
  // It opens where files were added last, whatever the other commands
  // showed in the shared dialog since.
  OpenDialog->InitialDir = FAddFolder;
  const bool chosen = OpenDialog->Execute(Handle());
  OpenDialog->InitialDir.clear();
  if (!chosen) return;
  const std::string& first = OpenDialog->Files().front();
  FAddFolder = first.substr(0, FileNameStart(first));
  AddFiles(OpenDialog->Files());
}

void TForm1::KCopyClick() {
  std::vector<std::string> names;
  for (int row = ListViewClip->NextSelected(); row >= 0; row = ListViewClip->NextSelected(row))
    names.push_back(ListViewClip->ItemCaption(row));
  if (names.empty()) return;
  SetClipboardText(Handle(), JoinLines(names));
}

void TForm1::KDeleteClick() {
  Updating updating(*ListViewClip);
  ListChanged();
  for (int row = 0; row < ListViewClip->Count();) {
    if (ListViewClip->ItemSelected(row))
      ListViewClip->DeleteItem(row);
    else
      ++row;
  }
}

void TForm1::KCutClick() {
  // A copy that failed throws, and the rows stay.
  KCopyClick();
  KDeleteClick();
}

void TForm1::KPasteClick() {
  std::string text;
  if (!GetClipboardText(Handle(), text)) return;
  AddFiles(PastedNames(text));
}

void TForm1::KAllSelectClick() {
  ListViewClip->SetAllSelected(true);
  ListViewClip->SetFocus();
  if (ListViewClip->FocusedIndex() < 0 && ListViewClip->Count() > 0)
    ListViewClip->SetItemFocused(0, true);
}

void TForm1::KViewClick() {
  // The run shows its own files: one viewed between a load and its cut
  // would be cut under the other's name.
  if (FRunning) return;
  const int row = ListViewClip->NextSelected();
  if (row >= 0) ShowFile(ListViewClip->ItemCaption(row));
}

void TForm1::ListViewClipKeyPress(wchar_t& key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (key == 13) {
    key = 0;  // the list would only beep at it
    KViewClick();
  } else if (key == 14) {  // Ctrl+N
    key = 0;
    SelectNGRows();
  } else if (key == 3 && shift) {  // Ctrl+Shift+C; Ctrl+C alone is the menu's
    key = 0;
    KCopyWithResultsClick();
  }
}

namespace {
// NG first, then OK, then rows not run; by caption within each.
int ResultRank(const std::string& result) { return result == "NG" ? 0 : result == "OK" ? 1 : 2; }
}  // namespace

void TForm1::ListViewClipColumnClick(int column) {
  // The run walks the rows in caption order.
  if (FRunning || !FSortByHeader) return;
  if (column == 0) {
    SortByCaption();
    return;
  }
  std::vector<std::pair<int, std::string>> keys;
  for (int row = 0; row < ListViewClip->Count(); ++row)
    keys.emplace_back(ResultRank(ListViewClip->SubItem(row, 0)), ListViewClip->ItemCaption(row));
  ListViewClip->SortRows([&](int a, int b) {
    const auto& ka = keys[std::size_t(a)];
    const auto& kb = keys[std::size_t(b)];
    return ka.first != kb.first ? ka.first < kb.first
                                : TListView::CompareCaptions(ka.second, kb.second) < 0;
  });
  FSortedByResult = true;
}

void TForm1::SortByCaption() {
  if (!FSortedByResult) return;
  std::vector<std::string> captions;
  for (int row = 0; row < ListViewClip->Count(); ++row)
    captions.push_back(ListViewClip->ItemCaption(row));
  ListViewClip->SortRows([&](int a, int b) {
    return TListView::CompareCaptions(captions[std::size_t(a)], captions[std::size_t(b)]) < 0;
  });
  FSortedByResult = false;
}

void TForm1::SelectNGRows() {
  Updating updating(*ListViewClip);
  int first = -1;
  for (int row = 0; row < ListViewClip->Count(); ++row) {
    const bool ng = ListViewClip->SubItem(row, 0) == "NG";
    ListViewClip->SetItemSelected(row, ng);
    if (ng && first < 0) first = row;
  }
  if (first < 0) return;
  ListViewClip->SetItemFocused(first, true);
  ListViewClip->MakeVisible(first);
}

void TForm1::KCopyWithResultsClick() {
  std::vector<std::string> lines;
  for (int row = ListViewClip->NextSelected(); row >= 0; row = ListViewClip->NextSelected(row)) {
    std::string line = ListViewClip->ItemCaption(row);
    const std::string result = ListViewClip->SubItem(row, 0);
    if (result == "OK" || result == "NG") line += "\t" + result;
    if (const std::string reason = RowReason(row); !reason.empty()) line += "\t" + reason;
    lines.push_back(line);
  }
  if (lines.empty()) return;
  SetClipboardText(Handle(), JoinLines(lines));
}

void TForm1::PopupMenuClipListPopup() {
  const bool focused = ListViewClip->FocusedIndex() >= 0;
  KDelete->SetEnabled(focused);
  KCut->SetEnabled(focused);
  KCopy->SetEnabled(focused);
  KPaste->SetEnabled(ClipboardHasText());
  const bool rows = ListViewClip->Count() > 0;
  KAllSelect->SetEnabled(rows);
  KView->SetEnabled(rows);
}
