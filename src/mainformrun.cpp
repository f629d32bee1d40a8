// The run of the main window: checks, then the clip rectangle cut out of
// every listed file and written beside it or into the output folder.
#include "mainform.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/filename.h"
#include "platform/safefilewriter.h"
#include "platform/sysutils.h"
#include "platform/win32/msgdlg.h"
#include "platform/win32/taskbarprogress.h"
#include "talpavcl/clipstep/clipreason.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxwaitcursor.h"

namespace {

const char kRunStatus[] = "ESCキーかキャンセルボタンで中止します";

// A name in lines of at most kLine characters, each broken after a folder
// separator where one is near: a message box is as wide as its longest
// line and would reach past the screen.
std::string Wrapped(const std::string& name) {
  constexpr std::size_t kLine = 64;
  const std::wstring wide = Utf8ToWide(name);
  std::wstring lines;
  std::size_t start = 0;
  while (wide.size() - start > kLine) {
    std::size_t end = wide.rfind(L'\\', start + kLine - 1);
    end = end != std::wstring::npos && end >= start + kLine / 2 ? end + 1 : start + kLine;
    // Not between the halves of a surrogate pair.
    if (end < wide.size() && IS_LOW_SURROGATE(wide[end])) --end;
    lines += wide.substr(start, end - start) + L"\n";
    start = end;
  }
  return WideToUtf8(lines + wide.substr(start));
}

// The file that could not be written and why; OK goes on with the next
// file, Cancel (and Escape) stops the run here.
bool GoOnAfterSaveError(const std::string& output, const std::string& why) {
  return MessageDlg("Save Error!\n\n" + Wrapped(output) + "\n" + why +
                        "\n\nOK で次のファイルに進みます。ｷｬﾝｾﾙ で実行を中止します。",
                    mtError, mbOKCancel) == mrOk;
}

// The row holding exactly this caption, or -1: where it was when the list
// did not change, else, as rows are sorted, just before the place the
// caption would be inserted at.
int RowOf(const TListView& list, const std::string& caption, int was) {
  if (was < list.Count() && list.ItemCaption(was) == caption) return was;
  for (int row = list.SortedPosition(caption) - 1; row >= 0; --row) {
    const std::string at = list.ItemCaption(row);
    if (at == caption) return row;
    if (TListView::CompareCaptions(at, caption) != 0) break;
  }
  return -1;
}

// The first row sorting after the caption that row `was` held; one look
// at the rows around it while the list did not change.
int RowAfter(const TListView& list, const std::string& caption, int was) {
  const int count = list.Count();
  if (was < count && list.ItemCaption(was) == caption &&
      (was + 1 == count || TListView::CompareCaptions(list.ItemCaption(was + 1), caption) > 0))
    return was + 1;
  return list.SortedPosition(caption);
}

// The thread's focus and capture in one call to the window system;
// asking for each, and SetFocus asking again, took three at every row.
bool ListMayTakeFocus(const TListView& list, const TButton& cancel) {
  GUITHREADINFO input{};
  input.cbSize = sizeof input;
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &input)) return true;
  return !input.hwndCapture && input.hwndFocus != cancel.Handle() &&
         input.hwndFocus != list.Handle();
}

}  // namespace

void TForm1::ButtonRunClick() {
  // The list is the run's while it lasts; a second walk over it would
  // only fight the first.
  if (FRunning) return;
  // A rectangle of no pixels would only load every file to call it NG.
  const ClipShape shape = Shape();
  if (!shape.Margins && std::any_of(shape.Rects.begin(), shape.Rects.end(),
                                    [](const NamedRect& r) { return ClipRectEmpty(r.Rect); })) {
    MessageDlg("クリップ範囲の指定が正しくありません", mtError, mbOK);
    return;
  }
  if (ListViewClip->Count() == 0) {
    MessageDlg("ファイルが指定されていません", mtError, mbOK);
    return;
  }
  const FolderReadiness folder = PrepareOutputFolder(OutputFolder::Named(EditSavePath->Text()), [] {
    return MessageDlg("出力先のディレクトリを作成していいですか？", mtConfirmation,
                      mbYesNoCancel) == mrYes;
  });
  switch (folder) {
    case FolderReadiness::Ready: break;
    case FolderReadiness::Declined: return;
    case FolderReadiness::CannotCreate:
      MessageDlg("出力先ディレクトリが作成できません", mtError, mbOK);
      return;
    case FolderReadiness::NotAFolder:
      MessageDlg("出力先と同じ名前のファイルがあります", mtError, mbOK);
      return;
    case FolderReadiness::TooLong:
      MessageDlg("出力先ディレクトリの名前が長すぎます", mtError, mbOK);
      return;
  }
  ClipAll();
}

// The user may change the list while a file is being clipped. The run
// follows the rows by caption: a file's result goes to the row that still
// holds its name, wherever it has moved (none when it was deleted), and the
// run goes on with the first row sorting after that name. So no row is
// addressed that is gone, and rows added behind the current one are done.
void TForm1::ClipAll() {
  SortByCaption();
  FRunning = true;
  FCancel = false;
  // One hourglass for the whole run: each load and write shows it anyway,
  // and putting the arrow back between them costs some thirty calls to
  // the window system per file and makes the cursor flicker.
  const moxWaitCursor wait;
  StatusBar->SetSimpleText(kRunStatus);
  ListViewClip->SetAllSelected(false);
  // Results of an earlier run would read as this run's for the rows a
  // stop leaves unread.
  for (int row = 0; row < ListViewClip->Count(); ++row) ListViewClip->SetSubItem(row, 0, " ");
  // No file's cut-out may replace another listed file; names added during
  // the run are still kept from their own cut-outs by the clip step.
  std::vector<std::string> captions;
  for (int row = 0; row < ListViewClip->Count(); ++row)
    captions.push_back(ListViewClip->ItemCaption(row));
  ClipRun run(captions);
  CutOutStyle style = FStyle;
  style.ListSize = captions.size();
  run.SetStyle(style);
  FRun = &run;
  // The run's cut-outs share one bitmap while they have one size.
  TBitmap cut;
  FCut = &cut;
  // Progress shows where Windows shows it, also while the window is
  // minimised: on the taskbar button and in the title.
  TTaskbarProgress taskbar(Handle());
  int done = 0, ng = 0;
  std::string name;
  int doneRow = 0;
  for (bool first = true;; first = false) {
    Application->ProcessMessages();
    // The focus goes to the list so that a field being left applies (and
    // may show its message), but not from under a click in progress: a
    // pressed button (the mouse captured) or Cancel held by the keyboard
    // would lose it.
    if (ListMayTakeFocus(*ListViewClip, *ButtonCancel)) ListViewClip->SetFocus();
    const int row = first ? 0 : RowAfter(*ListViewClip, name, doneRow);
    const int count = ListViewClip->Count();
    if (row >= count) break;
    name = ListViewClip->ItemCaption(row);
    taskbar.Show(std::uint64_t(done), std::uint64_t(count));
    SetCaption(IntToStr(std::int64_t(done) * 100 / count) + "% (" + IntToStr(done) + "/" +
               IntToStr(count) + ") - " + kTitle);
    // In view first: the focus mark would scroll it by one row only.
    ListViewClip->MakeVisible(row);
    ListViewClip->MarkItem(row, true, int(ClipOutcome::OK));
    ListViewClip->SetSubItem(row, 0, "");
    ListViewClip->Repaint();

    const ClipResult outcome = ClipFileOutcome(name, row);
    FRowReasons[name] = ClipReasonJapanese(outcome);
    ++done;
    ng += outcome != ClipOutcome::OK;

    const int now = RowOf(*ListViewClip, name, row);
    doneRow = now >= 0 ? now : row;
    if (now >= 0) {
      ListViewClip->SetSubItem(now, 0, outcome == ClipOutcome::OK ? "OK" : "NG");
      ListViewClip->MarkItem(now, false, int(outcome.Outcome));
      ListViewClip->Repaint();
    }
    if (FCancel) break;
  }
  FRun = nullptr;
  FCut = nullptr;
  // What became of the run, until the list changes.
  SetCaption("OK " + IntToStr(done - ng) + ", NG " + IntToStr(ng) +
             (FCancel ? ", " + std::string(kStoppedWord) : "") + " - " + kTitle);
  FRunning = false;
  FRunEnded = true;
  FRunEndedAt = GetTickCount();
  StatusBar->SetSimpleText(kIdleStatus);
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

ClipResult TForm1::ClipFileOutcome(const std::string& name, int row) {
  // Changes made while a file is under way apply from the next one on.
  const ClipShape shape = Shape();
  const OutputFolder folder = OutputFolder::Named(EditSavePath->Text());
  const auto walked = FRowSubfolders.find(name);
  const ClipListing listing{std::size_t(row) + 1,
                            walked != FRowSubfolders.end() ? walked->second : ""};
  ClipHooks hooks;
  hooks.Load = [this](const std::string& file) { return ShowFile(file); };
  hooks.Pause = [] { Application->ProcessMessages(); };
  hooks.Context.Stop = &FCancel;
  hooks.Cut = FCut;
  // The preview shows the whole picture; the cuts are taken from it.
  const std::vector<ClipCut> cuts =
      FRun ? FRun->ClipCuts(Image->Reader(), name, shape, folder, hooks, listing)
           : ClipOneFile(Image->Reader(), name, shape, folder, hooks);
  for (const ClipCut& cut : cuts) {
    if (cut.Result != ClipOutcome::WriteFailed) continue;
    const moxWaitCursor answering(crDefault);
    if (!GoOnAfterSaveError(cut.Result.Output, ClipReasonJapanese(cut.Result))) FCancel = true;
    break;
  }
  return FirstFailure(cuts);
}

std::string TForm1::RowReason(int row) const {
  if (row < 0 || ListViewClip->SubItem(row, 0) != "NG") return "";
  const auto own = FRowReasons.find(ListViewClip->ItemCaption(row));
  return own != FRowReasons.end() ? own->second
                                  : ClipReasonJapanese(ClipOutcome(ListViewClip->ItemData(row)));
}

// The reason of a row's NG shows where a user looks for it: the status
// line when the row is selected, the row's tooltip. During a run the
// status line keeps telling how to stop it.
void TForm1::ListViewClipSelectItem(int row, bool selected) {
  if (FRunning) return;
  const std::string reason = selected ? RowReason(row) : "";
  if (!reason.empty())
    StatusBar->SetSimpleText("NG: " + reason);
  else if (selected || ListViewClip->NextSelected() < 0)
    StatusBar->SetSimpleText(kIdleStatus);
}

std::string TForm1::ListViewClipInfoTip(int row) const {
  const std::string reason = RowReason(row);
  const std::string name = ListViewClip->ItemCaption(row);
  return reason.empty() ? name : name + "\nNG: " + reason;
}
