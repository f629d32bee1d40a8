// The rectangles as users think of them, in one small dialog: the point
// they are measured from, what becomes of a part past the picture, the
// rectangles (named or numbered) one a line, or margins in their place.
#pragma once
#include "platform/bitmap.h"
#include "platform/win32/forms.h"
#include "platform/win32/stdctrls.h"
#include "talpavcl/clipstep/cliparea.h"

class TClipShapeDialog : public TForm {
 public:
  explicit TClipShapeDialog(TComponent* owner);

  // Shows `shape`; true with the user's choice in `shape` on OK. With a
  // picture, ButtonPick draws the rectangle of the line the caret is on
  // over it in the picker.
  bool Edit(ClipShape& shape, const TBitmap* picture = nullptr);

  TGroupBox* GroupAnchor;
  TRadioButton* RadioAnchor[kClipAnchorCount];
  TGroupBox* GroupOutside;
  TRadioButton* RadioOutside[3];
  TLabel* LabelRects;
  TEdit* MemoRects;  // one rectangle a line: [NAME=]LEFT,TOP,RIGHT,BOTTOM
  TCheckBox* CheckMargins;
  TLabel* LabelMargins[4];
  TEdit* EditMargins[4];
  TButton* ButtonPick;
  TButton* OKBtn;
  TButton* CancelBtn;

 private:
  void Show(const ClipShape& shape);
  // The dialog's choice, or false after telling what is wrong.
  bool Read(ClipShape& shape);
  void OKBtnClick();
  void ButtonPickClick();

  ClipShape FShape;
  const TBitmap* FPicture = nullptr;
};
