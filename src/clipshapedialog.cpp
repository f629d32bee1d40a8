/*
 * Builds the dialog in its constructor and runs it modally over a working copy of the shape. Edit
 * fills the controls through Show; OK goes through Read, which must accept every field before the
 * copy, and then the caller's shape, is replaced. In between, the memo's text is the only record
 * of the rectangles, so the picker takes one line from it and writes the result back into it.
 */
#include "clipshapedialog.h"

#include <sstream>
#include <vector>

#include "clippicker.h"

#include "platform/control.h"
#include "platform/sysutils.h"
#include "platform/win32/msgdlg.h"
#include "talpavcl/clipstep/cliptext.h"

namespace {
// Indexed by the value of ClipAnchor, row by row from the top left; Show and Read cast between
// index and value, so the order must match the enum's.
const char* const kAnchorCaptions[kClipAnchorCount] = {"左上", "上",   "右上", "左",  "中央",
                                                       "右",   "左下", "下",   "右下"};
const char* const kOutsideCaptions[] = {"黒で埋める", "画像の中だけ", "切り出さない"};
const char* const kMarginCaptions[] = {"左", "上", "右", "下"};

template <class Control>
Control* Captioned(Control* control, int left, int top, int width, int height,
                   const char* caption) {
  control->SetCaption(caption);
  return Placed(control, left, top, width, height);
}
}  // namespace

TClipShapeDialog::TClipShapeDialog(TComponent* owner) : TForm(owner) {
  SetCaption("クリップ範囲の設定");
  SetDialogBorder();
  SetFont("ＭＳ Ｐゴシック", -12, SHIFTJIS_CHARSET);
  SetCenteredClientSize(330, 326);

  GroupAnchor = Captioned(new TGroupBox(this), 8, 8, 150, 95, "基準の位置");
  // Three to a row: i = 5 lands in column 2, row 1, at left 8 + 92 = 100 and top 18 + 24 = 42.
  for (int i = 0; i < kClipAnchorCount; ++i)
    RadioAnchor[i] = Captioned(new TRadioButton(GroupAnchor), 8 + i % 3 * 46, 18 + i / 3 * 24, 44,
                               20, kAnchorCaptions[i]);
  GroupOutside = Captioned(new TGroupBox(this), 166, 8, 156, 95, "画像からはみ出す部分");
  for (int i = 0; i < 3; ++i)
    RadioOutside[i] =
        Captioned(new TRadioButton(GroupOutside), 8, 18 + i * 24, 140, 20, kOutsideCaptions[i]);
  LabelRects = Captioned(new TLabel(this), 8, 110, 314, 14,
                         "範囲（1 行に 1 つ: [名前=]Left,Top,Right,Bottom）");
  MemoRects = Placed(new TEdit(this, true), 8, 126, 314, 100);
  CheckMargins =
      Captioned(new TCheckBox(this), 8, 234, 314, 20, "範囲と基準の位置の代わりに余白で指定する");
  // Left, top, right, bottom, the order in which Show fills the fields and Read joins them.
  for (int i = 0; i < 4; ++i) {
    LabelMargins[i] = Captioned(new TLabel(this), 8 + i * 80, 262, 16, 14, kMarginCaptions[i]);
    EditMargins[i] = Placed(new TEdit(this), 26 + i * 80, 258, 52, 20);
  }
  ButtonPick = Captioned(new TButton(this), 8, 293, 120, 25, "画像で指定...");
  ButtonPick->OnClick = [this] { ButtonPickClick(); };
  OKBtn = Captioned(new TButton(this), 166, 293, 75, 25, "OK");
  OKBtn->OnClick = [this] { OKBtnClick(); };
  OKBtn->SetDefault();
  CancelBtn = Captioned(new TButton(this), 247, 293, 75, 25, "ｷｬﾝｾﾙ");
  CancelBtn->ModalResult = mrCancel;
  CancelButton = CancelBtn;
  int order = 0;
  for (TWinControl* control :
       {static_cast<TWinControl*>(GroupAnchor), static_cast<TWinControl*>(GroupOutside),
        static_cast<TWinControl*>(MemoRects), static_cast<TWinControl*>(CheckMargins),
        static_cast<TWinControl*>(EditMargins[0]), static_cast<TWinControl*>(EditMargins[1]),
        static_cast<TWinControl*>(EditMargins[2]), static_cast<TWinControl*>(EditMargins[3]),
        static_cast<TWinControl*>(ButtonPick), static_cast<TWinControl*>(OKBtn),
        static_cast<TWinControl*>(CancelBtn)})
    control->SetTabOrder(order++);
  SetActiveControl(MemoRects);
  ScaleToScreen();
}

void TClipShapeDialog::Show(const ClipShape& shape) {
  for (int i = 0; i < kClipAnchorCount; ++i) RadioAnchor[i]->SetChecked(int(shape.Anchor) == i);
  for (int i = 0; i < 3; ++i) RadioOutside[i]->SetChecked(int(shape.Outside) == i);
  std::string lines;
  for (const NamedRect& rect : shape.Rects)
    lines += (lines.empty() ? "" : "\r\n") + NamedRectText(rect);
  MemoRects->SetText(lines);
  CheckMargins->SetChecked(shape.Margins.has_value());
  const ClipMargins m = shape.Margins.value_or(ClipMargins{});
  const std::int32_t values[] = {m.Left, m.Top, m.Right, m.Bottom};
  for (int i = 0; i < 4; ++i) EditMargins[i]->SetText(IntToStr(values[i]));
}

// Collects into a fresh ClipShape and assigns it only at the end, so a refused entry leaves
// `shape` as it was. A setting not read from a control here comes back as its default.
bool TClipShapeDialog::Read(ClipShape& shape) {
  ClipShape read;
  for (int i = 0; i < kClipAnchorCount; ++i)
    if (RadioAnchor[i]->Checked()) read.Anchor = ClipAnchor(i);
  for (int i = 0; i < 3; ++i)
    if (RadioOutside[i]->Checked()) read.Outside = ClipOutside(i);
  // Only the memo's lines count, whatever a default ClipShape starts with.
  read.Rects.clear();
  std::istringstream lines(MemoRects->Text());
  std::string error;
  for (std::string line; std::getline(lines, line);) {
    // The memo ends lines with CR LF and getline cuts at the LF, so the CR is still on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    NamedRect rect;
    if (!ParseNamedRect(line, rect, error)) {
      MessageDlg(
          "範囲「" + line + "」が正しくありません。名前=Left,Top,Right,Bottom と書いてください",
          mtError, mbOK);
      MemoRects->SetFocus();
      return false;
    }
    read.Rects.push_back(rect);
  }
  if (read.Rects.empty()) {
    MessageDlg("範囲を 1 つ以上書いてください", mtError, mbOK);
    MemoRects->SetFocus();
    return false;
  }
  // With the box clear the margin fields are not looked at, so bad text in them does not block OK.
  if (CheckMargins->Checked()) {
    std::string text;
    // Joined as one text, such as "8,0,8,16", and parsed in one go; which field failed is not
    // known, so the focus goes to the first.
    for (int i = 0; i < 4; ++i) text += (i ? "," : "") + EditMargins[i]->Text();
    ClipMargins margins;
    if (!ParseMargins(text, margins, error)) {
      MessageDlg("余白は 0 以上の整数で指定してください", mtError, mbOK);
      EditMargins[0]->SetFocus();
      return false;
    }
    read.Margins = margins;
  }
  if (!ClipLabelsDistinct(read, error)) {
    MessageDlg("同じ名前（または番号）の範囲が 2 つあります。名前を変えてください", mtError, mbOK);
    MemoRects->SetFocus();
    return false;
  }
  shape = read;
  return true;
}

void TClipShapeDialog::OKBtnClick() {
  // Without a ModalResult the dialog stays open, for the user to correct what Read complained of.
  if (Read(FShape)) ModalResult = mrOk;
}

// The line the caret is on, drawn anew in the picker where it falls with
// the anchor chosen, and written back measured from that anchor.
void TClipShapeDialog::ButtonPickClick() {
  if (!FPicture || FPicture->Empty()) return;
  // Blank lines are kept here, unlike in Read, so that an index into `lines` is also the memo's
  // line number.
  std::vector<std::string> lines;
  std::istringstream text(MemoRects->Text());
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // -1 asks for the caret's line. After a final line break this is one past the last line getline
  // gives, hence the range check below.
  const std::size_t at =
      std::size_t(SendMessageW(MemoRects->Handle(), EM_LINEFROMCHAR, WPARAM(-1), 0));
  NamedRect rect;
  std::string error;
  if (at >= lines.size() || !ParseNamedRect(lines[at], rect, error)) {
    MessageDlg("指定する範囲の行にカーソルを置いてください", mtError, mbOK);
    return;
  }
  // A shape of this one rectangle and the anchor now checked, which may differ from the one the
  // dialog opened with.
  ClipShape placed;
  placed.Rects = {rect};
  for (int i = 0; i < kClipAnchorCount; ++i)
    if (RadioAnchor[i]->Checked()) placed.Anchor = ClipAnchor(i);
  Failure why;
  // If the rectangle yields no area on this picture, the picker starts from the line's own
  // numbers.
  moxRect area =
      ClipAreaOn(placed, 0, FPicture->Width(), FPicture->Height(), why).value_or(rect.Rect);
  TClipPicker picker(this, *FPicture);
  if (!picker.Pick(area)) return;
  // Only the numbers change; the line keeps its name.
  rect.Rect = ClipRectFor(placed.Anchor, area, FPicture->Width(), FPicture->Height());
  lines[at] = NamedRectText(rect);
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\r\n") + line;
  MemoRects->SetText(joined);
}

// `picture` is borrowed, not copied, and must live until ShowModal returns. On cancel `shape` is
// left untouched.
bool TClipShapeDialog::Edit(ClipShape& shape, const TBitmap* picture) {
  FPicture = picture;
  ButtonPick->SetEnabled(picture && !picture->Empty());
  Show(shape);
  FShape = shape;
  if (ShowModal() != mrOk) return false;
  shape = FShape;
  return true;
}
