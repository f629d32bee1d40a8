/*
 * Builds the main window's controls, ties their events to the form's methods, and keeps one clip
 * rectangle, FClipRect, in step with six edit fields and the frames drawn over the preview. An
 * edit passes through ClipChange, where ApplyClipField accepts or refuses the value; on success
 * the fields are rewritten from the rectangle and the preview is repainted if it changed. Escape,
 * Cancel and the close box all depend on FRunning: during a run they can only request a stop,
 * otherwise they may close the window. The system menu's choices are read in the constructor,
 * before the menu is made, and written whenever they change.
 */
#include "mainform.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/memorybudget.h"
#include "platform/sysutils.h"
#include "platform/win32/dialogs.h"
#include "talpavcl/clipstep/cliprect.h"
#include "platform/win32/msgdlg.h"
#include "platform/win32/settings.h"
#include "talpavcl/imageview/moxwaitcursor.h"
#include "talpavcl/support/helpfile.h"
#include "talpavcl/susie/moxsusie.h"

TForm1* Form1 = nullptr;

namespace {

// These names are the keys the user's choices are stored under. Renaming one leaves the stored
// value unread, so the default passed to ReadSetting would apply again.
const char kAskBeforeClosingSetting[] = "AskBeforeClosingList";
const char kSortByHeaderSetting[] = "SortByHeader";
const char kSkipExistingSetting[] = "SkipExistingOutputs";
const char kKeepDatesSetting[] = "KeepSourceDates";
const char kPngSetting[] = "WritePng";
const char kNamePatternSetting[] = "OutputNamePattern";
// An Escape or Cancel this soon after a run ended was meant for the run.
constexpr DWORD kStopGraceMs = 1000;

// Truncated toward zero and held inside 32 bits.
std::int32_t Trunc32(double v) {
  // Both limits of a 32-bit integer are exact as doubles, so clamping to them loses nothing.
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // The clamp has to come before the cast, since converting a double outside the target's range is
  // undefined. 3e9 gives 2147483647, and -2.7 gives -2.
  return std::int32_t(std::trunc(v < lo ? lo : v > hi ? hi : v));
}

template <class Control>
Control* Placed(Control* control, int left, int top, int width, int height, const char* caption) {
  control->SetCaption(caption);
  return Placed(control, left, top, width, height);
}

// A face the system substitutes may be wider than the designed one: the
// label then grows to the left, so its text never runs into its field.
void KeepOffField(TLabel* label, const TWinControl* field) {
  // The right edge is settled first and kept, and any width the text lacks is added on the left. A
  // label at 8, 25 wide, before a field at 40 ends at min(33, 37) = 33; if its text needs 30, it
  // becomes 30 wide and starts at 3. A second call with the same font then changes nothing, which
  // matters because FitToFont runs again after DPI changes.
  constexpr int kGap = 3;
  const int right = std::min(label->Left() + label->Width(), field->Left() - kGap);
  const int width = std::max(right - label->Left(), label->TextWidth());
  label->SetBounds(right - width, label->Top(), width, label->Height());
}

TLabel* CenteredLabel(TWinControl* parent, int left, int top, int width, int height,
                      const char* caption) {
  TLabel* label = Placed(new TLabel(parent), left, top, width, height, caption);
  label->SetAlignment(TAlignment::taCenter);
  return label;
}

}  // namespace

// CreateComponents has to run first, because everything after it reads or sets the controls it
// makes.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
  CreateComponents();
  SetupHelpFile("");
  // The starting rectangle comes from the texts the fields were created with, so the defaults
  // stand in one place. Right and Bottom are typed as the last pixel inside: 639 and 479 go with
  // the Width of 640 and Height of 480 shown beside them.
  ApplyClipField(FClipRect, ClipField::Left, StrToInt(EditLeft->Text()));
  ApplyClipField(FClipRect, ClipField::Top, StrToInt(EditTop->Text()));
  ApplyClipField(FClipRect, ClipField::Right, StrToInt(EditRight->Text()));
  ApplyClipField(FClipRect, ClipField::Bottom, StrToInt(EditBottom->Text()));
  CheckGV->SetChecked(Image->GVEnable());
  CheckSusie->SetChecked(Image->SusieEnable());
  SetAcceptFiles(true);
  FAskBeforeClosing = ReadSetting(kAskBeforeClosingSetting, true);
  FSortByHeader = ReadSetting(kSortByHeaderSetting, false);
  ListViewClip->SetSortableHeaders(FSortByHeader);
  FStyle.SkipExisting = ReadSetting(kSkipExistingSetting, false);
  FStyle.KeepDates = ReadSetting(kKeepDatesSetting, false);
  FStyle.Format = ReadSetting(kPngSetting, false) ? CutOutFormat::Png : CutOutFormat::Bmp;
  // A pattern stored by hand that names no outputs is not taken.
  const std::string pattern = ReadSetting(kNamePatternSetting, FStyle.Pattern);
  if (NamePatternError(pattern).empty()) FStyle.Pattern = pattern;
  // The items take their check marks from FAskBeforeClosing and FSortByHeader, so both settings
  // must have been read by now.
  CreateSystemMenuItems();
  LoadSettings();
}

// The window's own choices sit in its system menu, which leaves the
// designed layout as it is.
void TForm1::CreateSystemMenuItems() {
  // FALSE asks for this window's own copy of the system menu, which may be changed; TRUE would put
  // the standard menu back and drop added items. Command numbers used here need their low four
  // bits clear, since WndProc masks those bits off before comparing.
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (FAskBeforeClosing ? MF_CHECKED : MF_UNCHECKED),
              kAskBeforeClosingCommand, Utf8ToWide("リストがあるとき終了を確かめる").c_str());
  AppendMenuW(menu, MF_STRING | (FSortByHeader ? MF_CHECKED : MF_UNCHECKED), kSortByHeaderCommand,
              Utf8ToWide("見出しのクリックで並べ替える").c_str());
  AppendMenuW(menu, MF_STRING, kOutputSettingsCommand, Utf8ToWide("出力の設定...").c_str());
}

// Stores the choice at once and brings the menu's check mark and the list's headers into line with
// it. Turning it off also restores caption order, so rows sorted by result do not stay that way
// once the headers no longer sort.
void TForm1::SetSortByHeader(bool sort) {
  FSortByHeader = sort;
  WriteSetting(kSortByHeaderSetting, sort);
  CheckMenuItem(GetSystemMenu(Handle(), FALSE), kSortByHeaderCommand,
                MF_BYCOMMAND | (sort ? MF_CHECKED : MF_UNCHECKED));
  ListViewClip->SetSortableHeaders(sort);
  if (!sort) SortByCaption();
}

void TForm1::SetOutputStyle(const CutOutStyle& style) {
  FStyle = style;
  WriteSetting(kSkipExistingSetting, style.SkipExisting);
  WriteSetting(kKeepDatesSetting, style.KeepDates);
  // The format is stored as a flag, true for Png and false for Bmp, which the constructor maps
  // back. A third format would need another kind of setting.
  WriteSetting(kPngSetting, style.Format == CutOutFormat::Png);
  WriteSetting(kNamePatternSetting, style.Pattern);
}

void TForm1::SetAskBeforeClosing(bool ask) {
  FAskBeforeClosing = ask;
  WriteSetting(kAskBeforeClosingSetting, ask);
  CheckMenuItem(GetSystemMenu(Handle(), FALSE), kAskBeforeClosingCommand,
                MF_BYCOMMAND | (ask ? MF_CHECKED : MF_UNCHECKED));
}

// The settings are saved here because this body runs before TForm's own destructor, while the
// form's members are still usable.
TForm1::~TForm1() { SaveSettings(); }

// The window as its designer laid it out.
void TForm1::CreateComponents() {
  SetCaption(kTitle);
  SetFont("ＭＳ Ｐゴシック", -12, SHIFTJIS_CHARSET);
  SetCenteredSize(480, 384);
  OnKeyPress = [this](wchar_t& key) { FormKeyPress(key); };
  OnHelp = [this] { ButtonHelpClick(); };

  PanelImage = Placed(new TPanel(this), 8, 8, 185, 145);
  Panel1 = Placed(new TPanel(PanelImage), 7, 7, 170, 130);
  Panel1->SetBevelOuter(TBevelCut::bvLowered);
  Panel1->SetColor(clBlack);
  Image = new moxSuperImage(this);
  Image->SetBounds(1, 1, 168, 128);
  Image->SetAutoAlign(aaCenter);
  Image->SetAutoZoom(azLarge);
  Image->SetZoom(1);
  Image->SetColor(clBlack);
  Image->SetGVEnable(true);
  // A GIF that takes long still lets Escape and Cancel through.
  Image->Gif().MessageInterval = 100;
  Image->SetSusieEnable(true);
  // While a plug-in works the window stays alive; during a run Escape and
  // Cancel end the plug-in's call (ShowFile's stop request).
  Image->Susie()->Host().Waiting = [] { Application->ProcessMessages(); };
  // The window's plug-ins are held to the budget kivotra-batch has by default.
  Image->Susie()->Host().SetMemoryBudget(TMemoryBudget::DefaultLimit());
  Image->OnPaint = [this](moxImage* sender, TCanvas& canvas) { ImagePaint(sender, canvas); };
  ImageWindow = new TControlWindow(Panel1, *Image);
  // ImagePaint borrows this shape's pen and brush for the clip frames. The white xor pen inverts
  // the pixels under the line, and the clear brush leaves the picture inside a frame visible.
  ShapeClip = new TShape(this);
  ShapeClip->BoundsRect = TRect(16, 16, 16 + 137, 16 + 97);
  ShapeClip->Brush.Style = TBrushStyle::bsClear;
  ShapeClip->Pen.Color = clWhite;
  ShapeClip->Pen.Mode = TPenMode::pmXor;
  ShapeClip->Pen.Style = TPenStyle::psDot;

  GroupBoxImageInfo = Placed(new TGroupBox(this), 8, 156, 185, 41);
  GroupBoxImageInfo->SetPathCaption(true);
  ButtonImageInfo = Placed(new TButton(GroupBoxImageInfo), 16, 16, 153, 17, "640x480");
  // The button passes itself as the sender. ClipChange matches it to no field and takes the whole
  // picture as the rectangle instead.
  ButtonImageInfo->OnClick = [this] { EditClipExit(ButtonImageInfo); };

  GroupBox1 = Placed(new TGroupBox(this), 8, 200, 185, 97, "Clipping");
  Label2 = CenteredLabel(GroupBox1, 8, 20, 25, 17, "Left");
  EditLeft = CreateClipField("0", 40, 16);
  Label1 = CenteredLabel(GroupBox1, 88, 20, 33, 17, "Top");
  EditTop = CreateClipField("0", 128, 16);
  Label4 = CenteredLabel(GroupBox1, 8, 44, 27, 17, "Right");
  EditRight = CreateClipField("639", 40, 40);
  Label3 = CenteredLabel(GroupBox1, 82, 44, 47, 19, "Bottom");
  EditBottom = CreateClipField("479", 128, 40);
  Label6 = Placed(new TLabel(GroupBox1), 8, 68, 28, 12, "Width");
  EditWidth = CreateClipField("640", 40, 64);
  Label8 = Placed(new TLabel(GroupBox1), 88, 68, 33, 12, "Height");
  EditHeight = CreateClipField("480", 128, 64);

  ListViewClip = Placed(new TListView(this), 200, 8, 265, 241);
  ListViewClip->AddColumn("クリップファイル", 206);
  ListViewClip->AddColumn("結果", 38);
  ListViewClip->Sorted = true;
  ListViewClip->SetPathColumn(0);
  ListViewClip->OnDblClick = [this] { KViewClick(); };
  ListViewClip->OnKeyPress = [this](wchar_t& key) { ListViewClipKeyPress(key); };
  ListViewClip->OnSelectItem = [this](int row, bool selected) {
    ListViewClipSelectItem(row, selected);
  };
  ListViewClip->OnInfoTip = [this](int row) { return ListViewClipInfoTip(row); };
  ListViewClip->OnColumnClick = [this](int column) { ListViewClipColumnClick(column); };
  CreateClipListMenu();
  CreateClipShapeMenu();
  ListViewClip->PopupMenu = PopupMenuClipList;
  OpenDialog = new TOpenDialog(this);
  OpenDialog->Options = ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist;
  Label5 = CenteredLabel(this, 200, 269, 41, 13, "出力先");
  EditSavePath = Placed(new TEdit(this), 248, 264, 161, 20);
  ButtonBrowse = Placed(new TButton(this), 416, 262, 49, 25, "参照...");
  ButtonBrowse->OnClick = [this] { ButtonBrowseClick(); };

  CheckGV = Placed(new TCheckBox(this), 8, 308, 16, 17);
  CheckGV->OnClick = [this] { CheckGVClick(); };
  ButtonGV = Placed(new TButton(this), 24, 304, 73, 25, "GV...");
  ButtonGV->OnClick = [this] { ButtonGVClick(); };
  CheckSusie = Placed(new TCheckBox(this), 104, 308, 16, 17);
  CheckSusie->OnClick = [this] { CheckSusieClick(); };
  ButtonSusie = Placed(new TButton(this), 120, 304, 73, 25, "SusiePlugin...");
  ButtonSusie->OnClick = [this] { ButtonSusieClick(); };
  ButtonRun = Placed(new TButton(this), 232, 304, 73, 25, "実行");
  ButtonRun->OnClick = [this] { ButtonRunClick(); };
  ButtonCancel = Placed(new TButton(this), 312, 304, 73, 25, "キャンセル");
  ButtonCancel->OnClick = [this] { ButtonCancelClick(); };
  CancelButton = ButtonCancel;
  ButtonHelp = Placed(new TButton(this), 392, 304, 73, 25, "ヘルプ");
  ButtonHelp->OnClick = [this] { ButtonHelpClick(); };

  StatusBar = Placed(new TStatusBar(this), 0, 0, 0, 22);
  StatusBar->SetAlign(TAlign::alBottom);
  StatusBar->SetSimpleText(kIdleStatus);

  int order = 0;
  // The position in this list is the tab order, starting with ButtonRun at 0, so moving an entry
  // is enough to change it. The casts give the braced list one element type, which the loop needs
  // to deduce it.
  for (TWinControl* control :
       {static_cast<TWinControl*>(ButtonRun), static_cast<TWinControl*>(ButtonCancel),
        static_cast<TWinControl*>(ButtonHelp), static_cast<TWinControl*>(GroupBox1),
        static_cast<TWinControl*>(ListViewClip), static_cast<TWinControl*>(EditSavePath),
        static_cast<TWinControl*>(ButtonBrowse), static_cast<TWinControl*>(PanelImage),
        static_cast<TWinControl*>(ButtonGV), static_cast<TWinControl*>(ButtonSusie),
        static_cast<TWinControl*>(GroupBoxImageInfo), static_cast<TWinControl*>(CheckGV),
        static_cast<TWinControl*>(CheckSusie)})
    control->SetTabOrder(order++);
  SetActiveControl(ListViewClip);

  // Scaling comes before fitting, because FitToFont compares measured text with the field widths
  // that scaling leaves.
  ScaleToScreen();
  FitToFont();
  OnAfterDpiChanged = [this] { FitToFont(); };
  // A larger window gives the room to the list; the output row and the
  // buttons stay below it, the buttons of the right at its right edge.
  ListViewClip->SetAnchors(akLeft | akTop | akRight | akBottom);
  ListViewClip->SetFillColumn(0);
  Label5->SetAnchors(akLeft | akBottom);
  EditSavePath->SetAnchors(akLeft | akRight | akBottom);
  for (TWinControl* control :
       {static_cast<TWinControl*>(CheckGV), static_cast<TWinControl*>(ButtonGV),
        static_cast<TWinControl*>(CheckSusie), static_cast<TWinControl*>(ButtonSusie)})
    control->SetAnchors(akLeft | akBottom);
  // No casts are needed here, as all four pointers are already of type TButton*.
  for (TWinControl* control : {ButtonBrowse, ButtonRun, ButtonCancel, ButtonHelp})
    control->SetAnchors(akRight | akBottom);
}

// Texts measured in the font the system gave, at the screen's DPI: a face
// wider than the designed one widens the clip fields so five digits show
// whole (the right column moving over by as much), and the labels keep off
// their fields.
void TForm1::FitToFont() {
  TEdit* const left[] = {EditLeft, EditRight, EditWidth};
  // Either text may be the wider one, depending on how the face draws the minus sign against a
  // digit. EditLeft stands for all six fields, which are created with the same width.
  const int needed = std::max(EditLeft->WidthFor("99999"), EditLeft->WidthFor("-9999"));
  // Fields only ever grow. If 47 is needed and the width is 41, grow is 6; on the next call with
  // the same font it is 0, so repeated calls do not push the right column further out.
  if (const int grow = needed - EditLeft->Width(); grow > 0) {
    for (TEdit* field : left)
      field->SetBounds(field->Left(), field->Top(), field->Width() + grow, field->Height());
    for (TWinControl* control :
         {static_cast<TWinControl*>(Label1), static_cast<TWinControl*>(EditTop),
          static_cast<TWinControl*>(Label3), static_cast<TWinControl*>(EditBottom),
          static_cast<TWinControl*>(Label8), static_cast<TWinControl*>(EditHeight)}) {
      // Labels of the right column only move, while its edits move and widen. With a grow of 6, an
      // edit at 128 that is 41 wide ends up at 134 and 47 wide.
      const int width = control->Width() + (dynamic_cast<TEdit*>(control) ? grow : 0);
      control->SetBounds(control->Left() + grow, control->Top(), width, control->Height());
    }
  }
  // These two are sized to their text first, so that KeepOffField below starts from their fitted
  // widths.
  Label6->AutoSize();
  Label8->AutoSize();
  for (auto [label, field] : {std::pair<TLabel*, TEdit*>{Label2, EditLeft},
                              {Label1, EditTop},
                              {Label4, EditRight},
                              {Label3, EditBottom},
                              {Label6, EditWidth},
                              {Label8, EditHeight},
                              {Label5, EditSavePath}})
    KeepOffField(label, field);
}

// Needs GroupBox1 to exist, as it becomes the parent. The handlers capture the edit itself, which
// is how ClipChange learns which field was left or confirmed.
TEdit* TForm1::CreateClipField(const char* text, int left, int top) {
  TEdit* edit = Placed(new TEdit(GroupBox1), left, top, 41, 20);
  // Narrow margins: five digits fit the designed width in more faces.
  SendMessageW(edit->Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
  edit->SetText(text);
  edit->OnExit = [this, edit] { EditClipExit(edit); };
  edit->OnKeyPress = [this, edit](wchar_t& key) { EditClipKeyPress(edit, key); };
  return edit;
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES) {
    DropFiles(reinterpret_cast<HDROP>(wParam));
    return 0;
  }
  if (message == WM_CONTEXTMENU && ClipShapeMenuAt(reinterpret_cast<HWND>(wParam), lParam))
    return 0;
  // The close box never closes the window directly during a run; it can only ask to stop. Outside
  // a run it goes through CanClose, without the grace period that ButtonCancelClick applies.
  if (message == WM_CLOSE) {
    if (FRunning)
      AskToStopAndClose();
    else if (CanClose())
      Close();
    return 0;
  }
  // Windows uses the low four bits of wParam in WM_SYSCOMMAND for itself, so they are masked off
  // before comparing: 0x0013 still counts as 0x0010.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == kAskBeforeClosingCommand) {
    SetAskBeforeClosing(!FAskBeforeClosing);
    return 0;
  }
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == kSortByHeaderCommand) {
    SetSortByHeader(!FSortByHeader);
    return 0;
  }
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == kOutputSettingsCommand) {
    OutputSettingsClick();
    return 0;
  }
  return TForm::WndProc(message, wParam, lParam);
}

void TForm1::SetAcceptFiles(bool flag) { DragAcceptFiles(Handle(), flag); }

bool TForm1::ShowFile(const std::string& name) {
  GroupBoxImageInfo->SetCaption(name);
  // The caption is cut where the box ends; the tooltip has all of it.
  GroupBoxImageInfo->SetHint(name);
  // During a run Cancel stops the file in hand too, even in the middle of
  // a long picture.
  ReadContext context;
  // Outside a run the context keeps its default. ButtonCancelClick sets FCancel even when nothing
  // is running, and a true left over from that would stop a simple preview.
  if (FRunning) context.Stop = &FCancel;
  const bool loaded = Image->LoadFile(name, nullptr, context);
  // The picture shown before would read as this file's.
  if (!loaded) {
    // Emptying the picture also makes its width and height 0 for whatever reads them afterwards.
    Image->Picture().SetSize(0, 0);
    Image->Invalidate();
  }
  const std::string info = loaded ? IntToStr(Image->Picture().Width()) + "x" +
                                        IntToStr(Image->Picture().Height()) + "x" +
                                        IntToStr(Image->BitCount)
                                  : "Invalid";
  // A run of same-sized files would repaint the button for nothing.
  if (ButtonImageInfo->Caption() != info) ButtonImageInfo->SetCaption(info);
  return loaded;
}

void TForm1::ButtonCancelClick() {
  // The flag is raised before FRunning is looked at. During a run this is all that happens here:
  // the work in hand notices the flag and ends by itself.
  FCancel = true;
  if (FRunning) return;
  // A second Escape pressed to be sure the run stops must not close.
  if (FRunEnded && GetTickCount() - FRunEndedAt < kStopGraceMs) return;
  if (CanClose()) Close();
}

// An empty list has nothing to lose and closes without a question, whatever the setting says.
bool TForm1::CanClose() {
  const int rows = ListViewClip->Count();
  if (!FAskBeforeClosing || rows == 0) return true;
  return MessageDlg(
             "リストの " + IntToStr(rows) + " 個のファイル名は保存されません。\n終了しますか？",
             mtConfirmation, mbOKCancel) == mrOk;
}

void TForm1::AskToStopAndClose() {
  const moxWaitCursor answering(crDefault);
  if (MessageDlg("実行中です。中止して終了しますか？", mtConfirmation, mbOKCancel) != mrOk) return;
  // Set before the stop is requested, so the end of the run that follows finds it already in
  // place.
  FCloseAfterRun = true;
  ButtonCancelClick();
}

void TForm1::FormKeyPress(wchar_t& key) {
  // 27 is Escape. It takes the same path as the Cancel button, so the grace period after a run
  // covers both.
  if (key == 27) ButtonCancelClick();
}

// Returns false, with a message, when a text is no number or the value is refused. Both exits come
// before ShowClipRect, so the rectangle stays as it was and the typed text remains in its field to
// be corrected.
bool TForm1::ClipChange(TComponent* sender) {
  std::int32_t left, top, right, bottom, width, height;
  try {
    // All six texts are read although at most one is applied, so unreadable text in any field
    // refuses the change, even when the sender is another field or ButtonImageInfo.
    left = StrToInt(EditLeft->Text());
    top = StrToInt(EditTop->Text());
    right = StrToInt(EditRight->Text());
    bottom = StrToInt(EditBottom->Text());
    width = StrToInt(EditWidth->Text());
    height = StrToInt(EditHeight->Text());
  } catch (const EConvertError& e) {
    ShowMessage(e.Message());
    return false;
  }
  // Kept for comparison at the end, so that merely tabbing through the fields does not repaint the
  // preview.
  const moxRect before = FClipRect;
  const struct {
    TEdit* field;
    ClipField which;
    std::int32_t value;
  } fields[] = {
      {EditLeft, ClipField::Left, left},    {EditTop, ClipField::Top, top},
      {EditRight, ClipField::Right, right}, {EditBottom, ClipField::Bottom, bottom},
      {EditWidth, ClipField::Width, width}, {EditHeight, ClipField::Height, height},
  };
  for (const auto& f : fields) {
    if (sender != f.field) continue;
    // A rectangle the fields could not show is refused as a text that is
    // no number is: nothing changes.
    if (!ApplyClipField(FClipRect, f.which, f.value)) {
      ShowMessage("'" + f.field->Text() + "' は範囲外の値です");
      return false;
    }
  }
  // The button's request bypasses ApplyClipField. Right and Bottom are exclusive, so the picture's
  // width and height serve directly as those edges.
  if (sender == ButtonImageInfo)
    FClipRect = moxRect(0, 0, Image->Picture().Width(), Image->Picture().Height());
  ShowClipRect();
  if (FClipRect != before) Image->Invalidate();
  return true;
}

// Right and Bottom lie one past the last pixel, while their fields show that last pixel. A
// rectangle of 100, 50, 420, 290 appears as 100, 50, 419 and 289, with Width 320 and Height 240.
void TForm1::ShowClipRect() {
  const moxRect& r = FClipRect;
  EditLeft->SetText(IntToStr(r.Left));
  EditTop->SetText(IntToStr(r.Top));
  // The rectangle's rule keeps every one of these within 32 bits.
  EditRight->SetText(IntToStr(r.Right - 1));
  EditBottom->SetText(IntToStr(r.Bottom - 1));
  EditWidth->SetText(IntToStr(r.Right - r.Left));
  EditHeight->SetText(IntToStr(r.Bottom - r.Top));
}

// The result is dropped here; only the Enter key needs it, to decide whether to move on.
void TForm1::EditClipExit(TComponent* sender) { ClipChange(sender); }

void TForm1::EditClipKeyPress(TComponent* sender, wchar_t& key) {
  if (key != 13) return;
  key = 0;  // the edit would only beep at it
  // The focus moves to the next control only when the value was taken, so a refused one can be
  // retyped in place.
  if (ClipChange(sender)) SelectNext(static_cast<TWinControl*>(sender));
}

void TForm1::ImagePaint(moxImage* /*sender*/, TCanvas& canvas) {
  // Picture coordinates become canvas coordinates by multiplying with the zoom and adding the
  // corner of the drawn picture. At zoom 0.25 with that corner at 4, a left edge of 10 lands on
  // 6.5 and is cut to 6.
  const double z = Image->Zoom();
  const TRect& drawn = Image->DrawRect();
  canvas.Pen = ShapeClip->Pen;
  canvas.Brush = ShapeClip->Brush;
  for (const moxRect& r : ShownClipAreas()) {
    const std::int64_t x0 = Trunc32(drawn.Left + r.Left * z);
    const std::int64_t y0 = Trunc32(drawn.Top + r.Top * z);
    // The size is truncated apart from the position, so a frame keeps its size wherever it lies:
    // 101 pixels at zoom 0.5 are 50 from any left edge, whereas truncating both edges would give
    // 50 or 51. Subtracting as doubles avoids overflow between far-apart 32-bit edges.
    const std::int64_t w = Trunc32((double(r.Right) - r.Left) * z);
    const std::int64_t h = Trunc32((double(r.Bottom) - r.Top) * z);
    // The sums are made in 64 bits because two values at the 32-bit limit would overflow, and
    // Trunc32 then brings them back into range.
    canvas.Rectangle(TRect(std::int32_t(x0), std::int32_t(y0), Trunc32(double(x0 + w)),
                           Trunc32(double(y0 + h))));
  }
}
