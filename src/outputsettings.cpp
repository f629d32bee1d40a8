/*
 * Builds the dialog's controls in code and carries a CutOutStyle into them and back. Edit calls
 * Load once, then shows the form again until Store accepts the entries or the form closes with
 * another result than OK. The caller's style is written in Store alone.
 */
#include "outputsettings.h"

#include "platform/control.h"
#include "platform/win32/msgdlg.h"

namespace {
template <class Control>
Control* Captioned(Control* control, int left, int top, int width, int height,
                   const std::string& caption) {
  Placed(control, left, top, width, height)->SetCaption(caption);
  return control;
}
}  // namespace

TOutputSettingsDialog::TOutputSettingsDialog(TComponent* owner) : TForm(owner) {
  SetCaption("出力の設定");
  SetDialogBorder();
  SetFont("ＭＳ Ｐゴシック", -12, SHIFTJIS_CHARSET);
  SetCenteredClientSize(257, 153);
  CheckSkipExisting =
      Captioned(new TCheckBox(this), 8, 8, 241, 17, "出力ファイルがあれば書かずに残す");
  CheckKeepDates =
      Captioned(new TCheckBox(this), 8, 30, 241, 17, "更新日時を元のファイルと同じにする");
  CheckPng = Captioned(new TCheckBox(this), 8, 52, 241, 17, "PNG で保存する");
  LabelName = Captioned(new TLabel(this), 8, 80, 241, 13,
                        "ファイル名（{name}、{rect}、{n} が使えます）");
  EditName = Placed(new TEdit(this), 8, 96, 241, 20);
  OKBtn = Captioned(new TButton(this), 93, 122, 75, 25, "OK");
  OKBtn->ModalResult = mrOk;
  OKBtn->SetDefault();
  CancelBtn = Captioned(new TButton(this), 174, 122, 75, 25, "ｷｬﾝｾﾙ");
  CancelBtn->ModalResult = mrCancel;
  CancelButton = CancelBtn;
  // The list's order is the order the Tab key follows. The casts give its elements one common
  // type, which the braced list needs. The label is left out, as it takes no input.
  int order = 0;
  for (TWinControl* control :
       {static_cast<TWinControl*>(CheckSkipExisting), static_cast<TWinControl*>(CheckKeepDates),
        static_cast<TWinControl*>(CheckPng), static_cast<TWinControl*>(EditName),
        static_cast<TWinControl*>(OKBtn), static_cast<TWinControl*>(CancelBtn)})
    control->SetTabOrder(order++);
  SetActiveControl(CheckSkipExisting);
  ScaleToScreen();
}

void TOutputSettingsDialog::Load(const CutOutStyle& style) {
  CheckSkipExisting->SetChecked(style.SkipExisting);
  CheckKeepDates->SetChecked(style.KeepDates);
  CheckPng->SetChecked(style.Format == CutOutFormat::Png);
  EditName->SetText(style.Pattern);
}

bool TOutputSettingsDialog::Store(CutOutStyle& style, std::string& error) const {
  const std::string pattern = EditName->Text();
  // Tested before the first assignment to `style`, so a refused pattern changes none of its
  // fields.
  if (!NamePatternError(pattern).empty()) {
    error = "ファイル名の指定が正しくありません: " + pattern;
    return false;
  }
  style.SkipExisting = CheckSkipExisting->Checked();
  style.KeepDates = CheckKeepDates->Checked();
  // Load ticks the box for Png alone, and an unticked box comes back as Bmp.
  style.Format = CheckPng->Checked() ? CutOutFormat::Png : CutOutFormat::Bmp;
  style.Pattern = pattern;
  return true;
}

bool TOutputSettingsDialog::Edit(CutOutStyle& style) {
  Load(style);
  // Load stays outside the loop, so the text just refused is still there to be corrected.
  for (;;) {
    if (ShowModal() != mrOk) return false;
    std::string error;
    if (Store(style, error)) return true;
    MessageDlg(error, mtError, mbOK);
  }
}
