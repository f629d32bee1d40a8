// The rectangles as users think of them, in the main window: anchored
// elsewhere than top-left, margins, several named rectangles, the rule for
// a part past the picture; the pop-up menu and dialog that reach them, the
// Clipping group's caption that tells when they are not the plain
// rectangle, and the settings remembered between starts.
#include "mainform.h"

#include <shlobj.h>
#include <windowsx.h>

#include "clippicker.h"
#include "clipshapedialog.h"
#include "platform/filename.h"
#include "platform/win32/msgdlg.h"
#include "talpavcl/clipstep/cliptext.h"
#include "windowsettings.h"

namespace {

const char* const kAnchorWords[kClipAnchorCount] = {"",   "上",   "右上", "左",  "中央",
                                                    "右", "左下", "下",   "右下"};

// KIVOTRA_SETTINGS when set (a settings file of one's own), else the
// user's application data folder.
std::string SettingsFileName(bool makeFolder) {
  wchar_t given[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"KIVOTRA_SETTINGS", given, MAX_PATH);
  if (length > 0 && length < MAX_PATH) return WideToUtf8(std::wstring(given, length));
  wchar_t data[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, data)))
    return {};
  const std::string folder = JoinPath(WideToUtf8(data), "Kivotra");
  if (makeFolder) CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
  return JoinPath(folder, "kivotra.ini");
}

}  // namespace

void TForm1::CreateClipShapeMenu() {
  PopupMenuClip = new TPopupMenu(this);
  KClipShape = PopupMenuClip->Add("クリップ範囲の設定...", scCtrl | 'K');
  KClipShape->OnClick = [this] { KClipShapeClick(); };
  KClipPick = PopupMenuClip->Add("画像で範囲を指定...", scCtrl | 'P');
  KClipPick->OnClick = [this] { KClipPickClick(); };
  ImageWindow->OnDblClick = [this] { KClipPickClick(); };
  for (TEdit* field : {EditLeft, EditTop, EditRight, EditBottom, EditWidth, EditHeight})
    field->ShortCutMenu = PopupMenuClip;
}

// Over the Clipping group and over the preview.
bool TForm1::ClipShapeMenuAt(HWND window, LPARAM at) {
  // The group's labels pass the click on; its fields keep their own menu.
  const bool group = window == GroupBox1->Handle() || GetParent(window) == GroupBox1->Handle();
  if (!group && window != PanelImage->Handle() && window != Panel1->Handle() &&
      window != ImageWindow->Handle())
    return false;
  POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) {
    RECT r;
    GetWindowRect(window, &r);
    p = {r.left, r.top};
  }
  PopupMenuClip->Popup(Handle(), p.x, p.y);
  return true;
}

ClipShape TForm1::Shape() const {
  ClipShape shape = FShape;
  shape.Rects.front().Rect = FClipRect;
  return shape;
}

void TForm1::SetShape(const ClipShape& shape) {
  FShape = shape;
  if (FShape.Rects.empty()) FShape.Rects = ClipShape().Rects;
  FClipRect = FShape.Rects.front().Rect;
  ShowClipRect();
  ShowShape();
}

// "Clipping" for the plain rectangle; else what differs, at a glance.
void TForm1::ShowShape() {
  std::string caption = "Clipping";
  std::string told;
  auto add = [&told](const std::string& word) { told += (told.empty() ? "" : " ") + word; };
  if (FShape.Margins) {
    add("余白 " + MarginsText(*FShape.Margins));
  } else {
    if (FShape.Anchor != ClipAnchor::TopLeft)
      add(std::string(kAnchorWords[int(FShape.Anchor)]) + "から");
    if (FShape.Rects.size() > 1)
      add(std::to_string(FShape.Rects.size()) + " 範囲");
    else if (!FShape.Rects.front().Name.empty())
      add(FShape.Rects.front().Name);
  }
  if (FShape.Outside == ClipOutside::Clip) add("はみ出し除く");
  if (FShape.Outside == ClipOutside::Skip) add("はみ出し不可");
  if (!told.empty()) caption += " (" + told + ")";
  if (GroupBox1->Caption() != caption) GroupBox1->SetCaption(caption);
  Image->Invalidate();
}

// Where each rectangle falls on the picture shown; one the rule skips is
// shown where it would be.
std::vector<moxRect> TForm1::ShownClipAreas() const {
  ClipShape shape = Shape();
  if (shape.Outside == ClipOutside::Skip) shape.Outside = ClipOutside::Fill;
  std::vector<moxRect> areas;
  const TBitmap& picture = Image->Picture();
  for (std::size_t i = 0; i < shape.Count(); ++i) {
    Failure why;
    if (const auto area = ClipAreaOn(shape, i, picture.Width(), picture.Height(), why))
      areas.push_back(*area);
  }
  return areas;
}

void TForm1::KClipShapeClick() {
  ClipShape shape = Shape();
  TClipShapeDialog dialog(this);
  // No picture to draw on while a run loads picture after picture.
  if (dialog.Edit(shape, FRunning ? nullptr : &Image->Picture())) SetShape(shape);
}

// The first rectangle (or the margins) as it falls on the picture shown,
// drawn anew there, and put back measured as before.
void TForm1::KClipPickClick() {
  // A run loads picture after picture into the preview.
  if (FRunning) return;
  const TBitmap& picture = Image->Picture();
  if (picture.Empty()) {
    MessageDlg("範囲を指定する画像を、一覧でダブルクリックして表示してください", mtError, mbOK);
    return;
  }
  const std::int32_t width = picture.Width(), height = picture.Height();
  ClipShape shape = Shape();
  ClipShape placed = shape;
  placed.Outside = ClipOutside::Fill;
  Failure why;
  moxRect area = ClipAreaOn(placed, 0, width, height, why).value_or(FClipRect);
  TClipPicker picker(this, picture);
  if (!picker.Pick(area)) return;
  if (shape.Margins)
    shape.Margins = ClipMargins{area.Left, area.Top, width - area.Right, height - area.Bottom};
  else
    shape.Rects.front().Rect = ClipRectFor(shape.Anchor, area, width, height);
  SetShape(shape);
}

void TForm1::LoadSettings() {
  const WindowSettings settings = LoadWindowSettings(SettingsFileName(false));
  SetShape(settings.Shape);
  EditSavePath->SetText(settings.Folder);
  CheckGV->SetChecked(settings.GV);
  CheckSusie->SetChecked(settings.Susie);
}

void TForm1::SaveSettings() const {
  WindowSettings settings;
  settings.Shape = Shape();
  settings.Folder = EditSavePath->Text();
  settings.GV = CheckGV->Checked();
  settings.Susie = CheckSusie->Checked();
  const std::string file = SettingsFileName(true);
  if (!file.empty()) SaveWindowSettings(file, settings);
}
