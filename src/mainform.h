// The main window: preview, clip rectangle, clip file list, output folder,
// loader switches and the Run and Cancel buttons.
#pragma once
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "outputsettings.h"
#include "platform/win32/comctrls.h"
#include "platform/win32/dropfiles.h"
#include "platform/win32/extctrls.h"
#include "platform/win32/forms.h"
#include "platform/win32/menus.h"
#include "platform/win32/opendialog.h"
#include "platform/win32/stdctrls.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/clipstep/moxrect.h"
#include "talpavcl/imageview/moxsuperimage.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);
  // Remembers the settings for the next start.
  ~TForm1() override;

  TPanel* PanelImage;
  TPanel* Panel1;
  moxSuperImage* Image;
  TControlWindow* ImageWindow;  // shows Image inside Panel1
  TShape* ShapeClip;
  TGroupBox* GroupBoxImageInfo;
  TButton* ButtonImageInfo;
  TGroupBox* GroupBox1;
  TLabel* Label2;
  TEdit* EditLeft;
  TLabel* Label1;
  TEdit* EditTop;
  TLabel* Label4;
  TEdit* EditRight;
  TLabel* Label3;
  TEdit* EditBottom;
  TLabel* Label6;
  TEdit* EditWidth;
  TLabel* Label8;
  TEdit* EditHeight;
  TListView* ListViewClip;
  TLabel* Label5;
  TEdit* EditSavePath;
  TButton* ButtonBrowse;
  TCheckBox* CheckGV;
  TButton* ButtonGV;
  TCheckBox* CheckSusie;
  TButton* ButtonSusie;
  TButton* ButtonRun;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TStatusBar* StatusBar;
  TPopupMenu* PopupMenuClipList;
  TMenuItem* KAdd;
  TMenuItem* KCut;
  TMenuItem* KCopy;
  TMenuItem* KPaste;
  TMenuItem* KDelete;
  TMenuItem* KAllSelect;
  TMenuItem* N1;
  TMenuItem* KView;
  TOpenDialog* OpenDialog;
  TPopupMenu* PopupMenuClip;  // of the Clipping group and the preview
  TMenuItem* KClipShape;
  TMenuItem* KClipPick;

  // Shows the file in the preview and its size and depth on ButtonImageInfo.
  bool ShowFile(const std::string& name);  // name UTF-8
  void SetAcceptFiles(bool flag);

  void ButtonCancelClick();
  void FormKeyPress(wchar_t& key);
  // Whether the window may close now: a list that closing would drop is
  // asked about first, unless the user turned the question off.
  bool CanClose();
  bool AskBeforeClosing() const { return FAskBeforeClosing; }
  // Kept with the user's settings; the window's system menu turns it too.
  void SetAskBeforeClosing(bool ask);
  // Settings: the loader switches, the output folder picker, help, and
  // the output settings of the system menu.
  void CheckGVClick();
  void CheckSusieClick();
  void ButtonGVClick();
  void ButtonSusieClick();
  void ButtonBrowseClick();
  void ButtonHelpClick();
  void OutputSettingsClick();
  const CutOutStyle& OutputStyle() const { return FStyle; }
  // Kept with the user's settings.
  void SetOutputStyle(const CutOutStyle& style);
  // The system menu's command that opens the output settings.
  static constexpr UINT kOutputSettingsCommand = 0x0110;

  // Applies the field (or ButtonImageInfo) named by sender to the clip
  // rectangle and rewrites all six fields from it.
  bool ClipChange(TComponent* sender);
  void EditClipExit(TComponent* sender);
  void EditClipKeyPress(TComponent* sender, wchar_t& key);
  void ImagePaint(moxImage* sender, TCanvas& canvas);

  // The clip file list. Names are UTF-8. A folder adds the pictures in it
  // and below it, whose cut-outs keep their tree under the output folder.
  void AddFiles(const std::vector<std::string>& names);
  void DropFiles(HDROP drop);
  void KAddClick();
  void KCopyClick();
  void KDeleteClick();
  void KCutClick();
  void KPasteClick();
  void KAllSelectClick();
  void KViewClick();
  void ListViewClipKeyPress(wchar_t& key);
  // Finding the NG rows of a long list: the rows sorted by their result
  // (NG first) through the header, where the user turned that on; the NG
  // rows selected (Ctrl+N); rows copied with their results (Ctrl+Shift+C),
  // one a line: name, tab, result, and for NG a tab and why.
  void ListViewClipColumnClick(int column);
  void SelectNGRows();
  void KCopyWithResultsClick();
  bool SortByHeader() const { return FSortByHeader; }
  void SetSortByHeader(bool sort);
  void PopupMenuClipListPopup();

  // The run: checks, then every row of the list in turn.
  void ButtonRunClick();
  void ClipAll();
  // Why the row is NG, in Japanese; empty when it is not.
  std::string RowReason(int row) const;
  void ListViewClipSelectItem(int row, bool selected);
  std::string ListViewClipInfoTip(int row) const;

  // The rectangles as users think of them (mainformshape.cpp); the six
  // fields show the first.
  ClipShape Shape() const;
  void SetShape(const ClipShape& shape);
  void KClipShapeClick();
  // The picker (clippicker.h) on the picture shown; OK puts its rectangle
  // into the fields.
  void KClipPickClick();

  const moxRect& ClipRect() const { return FClipRect; }
  bool Running() const { return FRunning; }
  bool CancelRequested() const { return FCancel; }

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr char kIdleStatus[] = "ファイルをドラッグ＆ドロップして下さい";
  static constexpr char kTitle[] = "Kivotra";
  static constexpr char kStoppedWord[] = "中止";
  static constexpr UINT kAskBeforeClosingCommand = 0x0010;  // in the system menu
  static constexpr UINT kSortByHeaderCommand = 0x0020;

  void CreateComponents();
  void CreateClipListMenu();
  void FitToFont();
  TEdit* CreateClipField(const char* text, int left, int top);
  void ShowClipRect();
  void CreateSystemMenuItems();
  void ListChanged();
  // The rows in caption order again, which adding rows and a run need.
  void SortByCaption();
  // The close box pressed during a run.
  void AskToStopAndClose();
  ClipResult ClipFileOutcome(const std::string& name, int row);
  void CreateClipShapeMenu();
  bool ClipShapeMenuAt(HWND window, LPARAM at);
  void ShowShape();
  std::vector<moxRect> ShownClipAreas() const;
  void LoadSettings();
  void SaveSettings() const;

  moxRect FClipRect;
  ClipShape FShape;  // its first rectangle is FClipRect's
  bool FRunning = false;
  std::atomic<bool> FCancel{false};
  bool FAskBeforeClosing = true;
  bool FSortByHeader = false;
  bool FSortedByResult = false;
  bool FCloseAfterRun = false;  // the user chose to stop the run and close
  bool FRunEnded = false;
  DWORD FRunEndedAt = 0;          // GetTickCount when the last run ended
  const ClipRun* FRun = nullptr;  // while a run lasts
  TBitmap* FCut = nullptr;  // the run's cut-outs are taken here, made anew only for a new size
  std::string FAddFolder;   // of the files the Add dialog gave last
  // The reason of each file's last result, by its row's caption.
  std::map<std::string, std::string> FRowReasons;
  // Of a file added with a folder, by its row's caption: the folder it is
  // in below the one added.
  std::map<std::string, std::string> FRowSubfolders;
  CutOutStyle FStyle;
  TOutputSettingsDialog* FOutputSettings = nullptr;  // made when first opened
};

extern TForm1* Form1;
