// The output settings: keep outputs already there, keep the sources'
// dates, write PNG files, the output names' pattern. Opened from the
// window's system menu, so the designed layout stays as it is; the
// settings live in the running program, as the loader settings do.
#pragma once
#include <string>

#include "platform/win32/forms.h"
#include "platform/win32/stdctrls.h"
#include "talpavcl/clipstep/cutoutstyle.h"

class TOutputSettingsDialog : public TForm {
 public:
  explicit TOutputSettingsDialog(TComponent* owner);

  TCheckBox* CheckSkipExisting;
  TCheckBox* CheckKeepDates;
  TCheckBox* CheckPng;
  TLabel* LabelName;
  TEdit* EditName;
  TButton* OKBtn;
  TButton* CancelBtn;

  // The controls show `style`.
  void Load(const CutOutStyle& style);
  // The controls into `style`; false, with the reason in Japanese, when the
  // pattern names no outputs, and `style` stays as it was.
  bool Store(CutOutStyle& style, std::string& error) const;
  // Shown until OK with settings that hold, or Cancel; true when `style`
  // changed.
  bool Edit(CutOutStyle& style);
};
