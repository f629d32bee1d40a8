// The run of the main window over a list of generated picture files:
// checks and their messages, outputs, results, Cancel and Escape, and the
// list changing under a run.
#include "mainform.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "outputsettings.h"
#include "platform/application.h"
#include "platform/filename.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/settings.h"
#include "talpavcl/clipstep/clipreason.h"
#include "window_testing.h"

namespace {

using Names = std::vector<std::string>;
using Icon = DialogAnswerer::Icon;

const char kRunStatus[] = "ESCキーかキャンセルボタンで中止します";
const char kIdleStatus[] = "ファイルをドラッグ＆ドロップして下さい";

// A folder of its own, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int serial = 0;
    FRoot = std::string(base) + "kivotra-run-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial);
    CreateDirectoryW(WideFileName(FRoot).c_str(), nullptr);
  }
  ~Scratch() { Remove(FRoot); }
  std::string Path(const std::string& name) const { return FRoot + "\\" + name; }

 private:
  static void Remove(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Remove(folder + "\\" + name);
        else
          DeleteFileW(WideFileName(folder + "\\" + name).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(WideFileName(folder).c_str());
  }
  std::string FRoot;
};

bool Exists(const std::string& path) {
  return GetFileAttributesW(WideFileName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Get32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// An uncompressed bitmap file, bottom-up. Indexed depths take the palette
// (0x00RRGGBB) and pixel gives indexes; 24 bits take pixel as 0x00RRGGBB.
void WriteBitmap(const std::string& path, int width, int height, int bits,
                 const std::vector<std::uint32_t>& palette, std::uint32_t (*pixel)(int x, int y)) {
  const std::uint32_t stride = ((std::uint32_t(width) * std::uint32_t(bits) + 31) / 32) * 4;
  const std::uint32_t offset = 54 + 4 * std::uint32_t(palette.size());
  std::string file(offset + stride * std::uint32_t(height), '\0');
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = char(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, std::uint32_t(file.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, std::uint32_t(bits), 2);
  put(46, std::uint32_t(palette.size()), 4);
  for (std::size_t i = 0; i < palette.size(); ++i) put(54 + 4 * i, palette[i], 4);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + std::size_t(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, y);
      if (bits == 24) {
        put(row + std::size_t(x) * 3, p, 3);
      } else {
        const std::size_t bit = std::size_t(x) * std::size_t(bits);
        file[row + bit / 8] = char(std::uint8_t(file[row + bit / 8]) | (p << (8 - bits - bit % 8)));
      }
    }
  }
  std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
}

// What a written bitmap file holds, read on its own terms.
struct Written {
  int width = 0, height = 0, bits = 0;
  std::vector<std::uint32_t> palette;
  std::string file;
  std::uint32_t offset = 0;

  explicit Written(const std::string& path) : file(ReadFile(path)) {
    if (file.size() < 54 || file.compare(0, 2, "BM") != 0) return;
    offset = Get32(file, 10);
    width = int(Get32(file, 18));
    height = int(Get32(file, 22));
    bits = int(Get32(file, 28) & 0xFFFF);
    const std::uint32_t used = Get32(file, 46);
    const std::uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    for (std::uint32_t i = 0; i < colours; ++i)
      palette.push_back(Get32(file, 54 + 4 * i) & 0xFFFFFF);
  }
  // 0x00RRGGBB of the pixel.
  std::uint32_t Pixel(int x, int y) const {
    const std::uint32_t stride = ((std::uint32_t(width) * std::uint32_t(bits) + 31) / 32) * 4;
    const std::size_t row = offset + std::size_t(height - 1 - y) * stride;
    if (bits == 24) return Get32(file, row + std::size_t(x) * 3) & 0xFFFFFF;
    const std::size_t bit = std::size_t(x) * std::size_t(bits);
    const unsigned index =
        (std::uint8_t(file[row + bit / 8]) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    return palette.at(index);
  }
};

std::uint32_t Gradient(int x, int y) {
  return std::uint32_t(x * 2) << 16 | std::uint32_t(y * 4) << 8 | 0x40;
}
std::uint32_t Diagonal(int x, int y) { return std::uint32_t((x + y) % 256); }
std::uint32_t Checker(int x, int y) { return std::uint32_t((x + y) & 1); }

std::vector<std::uint32_t> GreyPalette() {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i << 16 | (255 - i) << 8 | i / 2);
  return palette;
}

// Watches one window's messages on top of its own handling; one spy to a
// window at a time.
class MessageSpy {
 public:
  using Watch = std::function<void(UINT message, WPARAM, LPARAM)>;
  MessageSpy(HWND window, Watch watch) : FWindow(window), FWatch(std::move(watch)) {
    SetPropW(FWindow, L"Kivotra.Spy", this);
    FPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~MessageSpy() {
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FPrevious));
    RemovePropW(FWindow, L"Kivotra.Spy");
  }
  MessageSpy(const MessageSpy&) = delete;
  MessageSpy& operator=(const MessageSpy&) = delete;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<MessageSpy*>(GetPropW(window, L"Kivotra.Spy"));
    self->FWatch(message, wParam, lParam);
    return CallWindowProcW(self->FPrevious, window, message, wParam, lParam);
  }
  HWND FWindow;
  Watch FWatch;
  WNDPROC FPrevious = nullptr;
};

class Run : public MainWindowFixture {
 protected:
  Run() { quitIsAFault = true; }

  // The rectangle as the user types it: Left, Top, Right, Bottom.
  void SetRect(int left, int top, int right, int bottom) {
    const std::pair<TEdit*, int> fields[] = {{form->EditLeft, left},
                                             {form->EditTop, top},
                                             {form->EditRight, right},
                                             {form->EditBottom, bottom}};
    for (const auto& [edit, value] : fields) {
      edit->SetText(std::to_string(value));
      form->ClipChange(edit);
    }
  }
  void SetFolder(const std::string& folder) { form->EditSavePath->SetText(folder); }
  void Click(TButton* button) { SendMessageW(button->Handle(), BM_CLICK, 0, 0); }
  void ClickRun() { Click(form->ButtonRun); }

  void SetResults(const std::string& text) {
    for (int i = 0; i < list->Count(); ++i) list->SetSubItem(i, 0, text);
  }
  // Runs action when the preview starts loading the file: ShowFile titles
  // the image box with its name first.
  std::unique_ptr<MessageSpy> OnLoad(const std::string& name, std::function<void()> action) {
    return std::make_unique<MessageSpy>(
        form->GroupBoxImageInfo->Handle(), [=](UINT message, WPARAM, LPARAM lParam) {
          if (message == WM_SETTEXT && WideToUtf8(reinterpret_cast<const wchar_t*>(lParam)) == name)
            action();
        });
  }

  Scratch scratch;
};

TEST_F(Run, EveryFileIsCutAtItsDepthAndItsRowSaysHowItWent) {
  const std::string p24 = scratch.Path("p24.bmp"), p8 = scratch.Path("p8.bmp"),
                    p1 = scratch.Path("p1.bmp");
  WriteBitmap(p24, 100, 50, 24, {}, Gradient);
  WriteBitmap(p8, 40, 30, 8, GreyPalette(), Diagonal);
  WriteBitmap(p1, 16, 8, 1, {0x000000, 0xFFFFFF}, Checker);
  std::ofstream(scratch.Path("junk.bmp")) << "no picture";
  const std::string out = scratch.Path("out");
  CreateDirectoryW(WideFileName(out).c_str(), nullptr);
  form->AddFiles({p24, scratch.Path("junk.bmp"), p8, scratch.Path("missing.bmp"), p1});
  SetRect(10, 5, 29, 24);  // 20 by 20
  SetFolder(out);
  list->SetItemSelected(1, true);

  // What the window shows while a file is under way.
  bool running = false, othersUnselected = false, rowMarked = false, hourglass = false;
  std::string status;
  auto spy = OnLoad(p8, [&] {
    running = form->Running();
    hourglass = Screen->Cursor() == crHourGlass;
    status = form->StatusBar->SimpleText();
    const int row = list->FindCaption(p8);
    rowMarked = list->ItemFocused(row) && list->ItemSelected(row) && list->SubItem(row, 0).empty();
    othersUnselected = !list->ItemSelected(1) && !list->ItemSelected(3);
  });
  DialogAnswerer answers;
  ClickRun();

  EXPECT_TRUE(running);
  EXPECT_TRUE(hourglass);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(status, kRunStatus);
  EXPECT_TRUE(rowMarked);
  EXPECT_TRUE(othersUnselected);
  EXPECT_TRUE(answers.Boxes().empty());
  // Rows: junk, missing, p1, p24, p8.
  EXPECT_EQ(Results(), (Names{"NG", "NG", "OK", "OK", "OK"}));
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(form->StatusBar->SimpleText(), kIdleStatus);
  EXPECT_EQ(list->NextSelected(), -1);
  EXPECT_EQ(list->FocusedIndex(), -1);
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), p8);  // the last file stays shown
  EXPECT_FALSE(Exists(out + "\\junk.bmp"));
  EXPECT_FALSE(Exists(out + "\\missing.bmp"));

  const Written w24(out + "\\p24.bmp"), w8(out + "\\p8.bmp"), w1(out + "\\p1.bmp");
  const std::vector<std::uint32_t> grey = GreyPalette();
  struct Expect {
    const Written& written;
    int bits;
    std::function<std::uint32_t(int, int)> source;  // 0x00RRGGBB at the source's x, y
    int sourceWidth, sourceHeight;
  };
  const Expect expected[] = {
      {w24, 24, Gradient, 100, 50},
      {w8, 8, [&](int x, int y) { return grey[Diagonal(x, y)]; }, 40, 30},
      {w1, 1, [](int x, int y) { return Checker(x, y) ? 0xFFFFFFu : 0u; }, 16, 8},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.bits);
    ASSERT_EQ(e.written.width, 20);
    ASSERT_EQ(e.written.height, 20);
    ASSERT_EQ(e.written.bits, e.bits);
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int sx = x + 10, sy = y + 5;
        // Beyond the picture the cut-out is black.
        const std::uint32_t want = sx < e.sourceWidth && sy < e.sourceHeight ? e.source(sx, sy) : 0;
        wrong += e.written.Pixel(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(w8.palette, grey);
}

TEST_F(Run, OutputsGoBesideTheSourceOrIntoTheFolderUnderTheSourcesName) {
  CreateDirectoryW(WideFileName(scratch.Path("src")).c_str(), nullptr);
  CreateDirectoryW(WideFileName(scratch.Path("out")).c_str(), nullptr);
  struct Case {
    const char* source;  // in src
    std::string folder;
    std::string output;
  };
  const Case cases[] = {
      {"a.x.dib", "", "src\\a.x.bmp"},
      {"README", "", "src\\README.bmp"},
      {"photo.jpeg", scratch.Path("out"), "out\\photo.bmp"},
      {"b.dib", scratch.Path("out") + "\\", "out\\b.bmp"},  // two backslashes in a row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = scratch.Path("src\\") + c.source;
    WriteBitmap(source, 3, 2, 24, {}, Gradient);
    list->SetAllSelected(true);
    form->KDeleteClick();
    form->AddFiles({source});
    SetRect(0, 0, 2, 1);
    SetFolder(c.folder);
    ClickRun();
    EXPECT_EQ(Results(), Names{"OK"});
    EXPECT_EQ(Written(scratch.Path(c.output)).width, 3);
  }
}

TEST_F(Run, ASourceIsNeverOverwrittenByItsOwnCutOut) {
  const std::string source = scratch.Path("same.BMP");
  WriteBitmap(source, 30, 20, 24, {}, Gradient);
  const std::string before = ReadFile(source);
  form->AddFiles({source});
  SetRect(0, 0, 9, 9);
  DialogAnswerer answers;
  ClickRun();
  EXPECT_EQ(Results(), Names{"NG"});
  EXPECT_EQ(ReadFile(source), before);
  EXPECT_TRUE(answers.Boxes().empty());
}

TEST_F(Run, NoCutOutReplacesAnotherListedFile) {
  // pic.dib's cut-out would be pic.bmp, itself a listed source.
  const std::string bmp = scratch.Path("pic.bmp"), dib = scratch.Path("pic.dib");
  WriteBitmap(bmp, 30, 20, 24, {}, Gradient);
  WriteBitmap(dib, 12, 10, 24, {}, Gradient);
  const std::string before = ReadFile(bmp);
  form->AddFiles({bmp, dib});
  SetRect(0, 0, 9, 9);
  DialogAnswerer answers;
  ClickRun();
  EXPECT_EQ(Results(), (Names{"NG", "NG"}));
  EXPECT_EQ(ReadFile(bmp), before);
  EXPECT_TRUE(answers.Boxes().empty());
}

TEST_F(Run, ARectangleOfNoPixelsIsRefusedBeforeAnyFileIsRead) {
  const std::string source = scratch.Path("p.dib");
  WriteBitmap(source, 30, 20, 24, {}, Gradient);
  form->AddFiles({source});
  struct Case {
    int left, top, right, bottom;  // as typed
  };
  const Case cases[] = {{10, 0, 9, 5}, {10, 0, 8, 5}, {0, 10, 5, 9}, {0, 10, 5, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    SetRect(c.left, c.top, c.right, c.bottom);
    const std::string shownBefore = form->ButtonImageInfo->Caption();
    DialogAnswerer answers;
    ClickRun();
    EXPECT_EQ(answers.Texts(), Names{"クリップ範囲の指定が正しくありません"});
    EXPECT_EQ(Results(), Names{" "});
    EXPECT_EQ(form->ButtonImageInfo->Caption(), shownBefore);  // nothing was loaded
    EXPECT_FALSE(Exists(scratch.Path("p.bmp")));
  }
  // The full default rectangle on a smaller picture keeps its size.
  SetRect(0, 0, 639, 479);
  ClickRun();
  EXPECT_EQ(Results(), Names{"OK"});
  const Written w(scratch.Path("p.bmp"));
  EXPECT_EQ(w.width, 640);
  EXPECT_EQ(w.height, 480);
  EXPECT_EQ(w.Pixel(29, 19), Gradient(29, 19));
  EXPECT_EQ(w.Pixel(30, 19), 0u);
  EXPECT_EQ(w.Pixel(639, 479), 0u);
}

// An RLE8 bitmap of `width` x `height` whose pixels are only an end mark:
// a small file behind a picture larger than the memory a 32-bit process has.
void WriteHugeRunLength(const std::string& name, std::uint32_t width, std::uint32_t height) {
  std::vector<unsigned char> bytes(14 + 40 + 4 + 2, 0);
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, std::uint32_t(bytes.size()), 4);
  put(10, 14 + 40 + 4, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(30, 1, 4);               // RLE8
  put(46, 1, 4);               // one colour entry
  bytes[14 + 40 + 4 + 1] = 1;  // end of bitmap
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(Run, ASelectedNGRowSaysWhyInTheStatusLineAndItsTooltip) {
  // No output folder: a bitmap source would be written over by its own cut-out.
  const std::string bmp = scratch.Path("p.bmp"), junk = scratch.Path("junk.dib"),
                    good = scratch.Path("ok.dib"), huge = scratch.Path("huge.dib");
  WriteBitmap(bmp, 8, 8, 24, {}, Gradient);
  WriteBitmap(good, 8, 8, 24, {}, Gradient);
  std::ofstream(junk) << "no picture";
  WriteHugeRunLength(huge, 30000, 17000);
  form->AddFiles({bmp, junk, good, huge});
  SetRect(0, 0, 3, 3);
  DialogAnswerer answers;
  ClickRun();
  ASSERT_EQ(Results(), (Names{"NG", "NG", "OK", "NG"}));  // huge, junk, ok, p
  EXPECT_EQ(list->SubItem(1, 0), "NG");                   // the column keeps its text

  // Each says what the reader or the memory said, as kivotra-batch does.
  const std::string memory = "NG: 30000 x 17000 の画像のメモリが確保できません";
  const std::string unreadable = "NG: どの読み込み方法でも読めない画像です";
  const std::string replaced = "NG: 出力ファイルが元のファイルを上書きしてしまいます";
  const std::string why[] = {memory, unreadable, "", replaced};
  for (int row : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(row);
    list->SetAllSelected(false);
    if (row >= 0) list->SetItemSelected(row, true);
    EXPECT_EQ(form->StatusBar->SimpleText(),
              row >= 0 && !why[row].empty() ? why[row] : std::string(kIdleStatus));
  }

  // The row's tooltip: its name, and why it is NG.
  RECT rect{};
  for (int i : {0, 1, 2, 3}) {
    SCOPED_TRACE(i);
    ListView_GetItemRect(list->Handle(), i, &rect, LVIR_LABEL);
    EXPECT_EQ(ToolTipAt(list->Handle(), {rect.left + 10, (rect.top + rect.bottom) / 2}),
              list->ItemCaption(i) + (why[i].empty() ? "" : "\n" + why[i]));
  }
}

TEST_F(Run, AnyNameWindowsAllowsIsListedShownAndCutUnderItsOwnName) {
  // Ü and ï have no place in code page 932; 像 ends in one of its lead bytes.
  const std::string folder = scratch.Path("画像Ü"), out = scratch.Path("出力ï");
  ASSERT_TRUE(CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Utf8ToWide(out).c_str(), nullptr));
  const std::string source = folder + "\\Ünï.dib";
  WriteBitmap(scratch.Path("plain.dib"), 12, 10, 24, {}, Gradient);
  ASSERT_TRUE(MoveFileW(Utf8ToWide(scratch.Path("plain.dib")).c_str(), Utf8ToWide(source).c_str()));

  // Pasted as Unicode text, as another program puts a name there.
  const std::wstring text = Utf8ToWide(source) + L"\r\n";
  ASSERT_TRUE(OpenClipboard(form->Handle()));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  form->KPasteClick();
  ASSERT_EQ(Rows(), Names{source});

  list->SetItemSelected(0, true);
  form->KViewClick();
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), source);
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "12x10x24");

  SetRect(2, 2, 5, 4);
  SetFolder(out);
  DialogAnswerer answers;
  ClickRun();
  EXPECT_TRUE(answers.Boxes().empty());
  EXPECT_EQ(Results(), Names{"OK"});
  const std::wstring written = Utf8ToWide(out + "\\Ünï.bmp");
  EXPECT_NE(GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(written.c_str());
  DeleteFileW(Utf8ToWide(source).c_str());
  RemoveDirectoryW(Utf8ToWide(folder).c_str());
  RemoveDirectoryW(Utf8ToWide(out).c_str());
}

TEST_F(Run, ChecksComeFirstAndStopTheRunWithTheirMessage) {
  // Also run on a western system, where the texts must read the same.
  if (const char* acp = std::getenv("KIVOTRA_EXPECT_ACP")) {
    ASSERT_EQ(GetACP(), UINT(std::atoi(acp)));
  }
  const std::string source = scratch.Path("p.dib");
  WriteBitmap(source, 4, 4, 24, {}, Gradient);
  std::ofstream(scratch.Path("file")) << "x";
  const std::vector<std::string> yesNoCancel = {"はい(&Y)", "いいえ(&N)", "ｷｬﾝｾﾙ"};
  struct Case {
    const char* name;
    bool emptyList;
    int right;  // typed, with Left 10
    std::string folder;
    std::vector<int> answers;
    std::vector<std::string> texts;  // the boxes shown, in order
    bool runs;
    bool folderAfter;
  };
  const std::string missing = scratch.Path("new");
  const Case cases[] = {
      {"width -2", false, 7, "", {}, {"クリップ範囲の指定が正しくありません"}, false, false},
      {"width 0", false, 9, "", {}, {"クリップ範囲の指定が正しくありません"}, false, false},
      {"empty list", true, 20, "", {}, {"ファイルが指定されていません"}, false, false},
      {"rectangle before list",
       true,
       7,
       "",
       {},
       {"クリップ範囲の指定が正しくありません"},
       false,
       false},
      {"missing folder, No",
       false,
       20,
       missing,
       {IDNO},
       {"出力先のディレクトリを作成していいですか？"},
       false,
       false},
      {"missing folder, Cancel",
       false,
       20,
       missing,
       {IDCANCEL},
       {"出力先のディレクトリを作成していいですか？"},
       false,
       false},
      {"missing folder, Yes",
       false,
       20,
       missing,
       {IDYES},
       {"出力先のディレクトリを作成していいですか？"},
       true,
       true},
      {"missing parent",
       false,
       20,
       scratch.Path("none\\new"),
       {IDYES},
       {"出力先のディレクトリを作成していいですか？", "出力先ディレクトリが作成できません"},
       false,
       false},
      {"a file of that name",
       false,
       20,
       scratch.Path("file"),
       {},
       {"出力先と同じ名前のファイルがあります"},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->SetAllSelected(true);
    form->KDeleteClick();
    if (!c.emptyList) form->AddFiles({source});
    SetRect(10, 0, c.right, 3);
    SetFolder(c.folder);
    RemoveDirectoryW(WideFileName(missing).c_str());
    std::vector<DialogAnswerer::Action> actions;
    for (int id : c.answers) actions.push_back(DialogAnswerer::Press(id));
    DialogAnswerer answers(actions);
    ClickRun();
    EXPECT_EQ(answers.Texts(), c.texts);
    for (const DialogAnswerer::Box& box : answers.Boxes()) {
      const bool question = box.text == "出力先のディレクトリを作成していいですか？";
      EXPECT_EQ(box.caption, question ? "確認" : "ｴﾗｰ");
      EXPECT_EQ(box.icon, question ? Icon::Question : Icon::Stop);
      EXPECT_EQ(box.buttons, question ? yesNoCancel : std::vector<std::string>{"OK"});
    }
    EXPECT_EQ(Results(), c.emptyList ? Names{} : Names{c.runs ? "OK" : " "});
    if (!c.folder.empty()) {
      EXPECT_EQ(Exists(c.folder), c.folderAfter);
    }
    EXPECT_EQ(form->StatusBar->SimpleText(), kIdleStatus);
  }
  EXPECT_TRUE(Exists(missing + "\\p.bmp"));
}

// A folder at the output's name is left alone without a word; a write that
// fails names the file and why, and the user goes on or stops the run.
// The box of a failed write fits the screen whatever the name's length:
// a long name is broken into lines, after its folder separators.
TEST_F(Run, TheSaveErrorBoxOfALongNameFitsTheScreen) {
  const std::string out = scratch.Path("out");
  CreateDirectoryW(WideFileName(out).c_str(), nullptr);
  const std::string stem = std::string(252 - out.size() - 5, 'n');
  const std::string source = scratch.Path(stem + ".dib"), output = out + "\\" + stem + ".bmp";
  ASSERT_EQ(output.size(), 252u);
  WriteBitmap(source, 4, 4, 24, {}, Gradient);
  WriteBitmap(output, 2, 2, 24, {}, Gradient);
  HANDLE held = CreateFileW(WideFileName(output).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  form->AddFiles({source});
  SetRect(0, 0, 3, 3);
  SetFolder(out);
  RECT shown{};
  DialogAnswerer answers({[&](HWND box) {
    GetWindowRect(box, &shown);
    DialogAnswerer::Press(IDOK)(box);
  }});
  ClickRun();
  CloseHandle(held);
  ASSERT_EQ(answers.Boxes().size(), 1u);
  const std::string& text = answers.Boxes()[0].text;
  EXPECT_LE(shown.right - shown.left, GetSystemMetrics(SM_CXSCREEN) * 3 / 4) << text;
  // Every character of the name is there, in order.
  std::string joined;
  for (char c :
       text.substr(0, text.find("\n" + std::string(ClipReasonJapanese(ClipOutcome::WriteFailed)))))
    if (c != '\n') joined += c;
  EXPECT_EQ(joined, "Save Error!" + output) << text;
  EXPECT_EQ(Results(), Names{"NG"});
}

TEST_F(Run, AFailedWriteNamesTheFileAndWhyAndTheUserGoesOnOrStops) {
  const std::string a = scratch.Path("a.dib"), b = scratch.Path("b.dib"), c = scratch.Path("c.dib");
  const std::string out = scratch.Path("out");
  for (const std::string& name : {a, b, c}) WriteBitmap(name, 4, 4, 24, {}, Gradient);
  CreateDirectoryW(WideFileName(out).c_str(), nullptr);
  CreateDirectoryW(WideFileName(out + "\\a.bmp").c_str(), nullptr);  // takes the output's name
  WriteBitmap(out + "\\b.bmp", 2, 2, 24, {}, Gradient);
  // Held open without sharing: it cannot be replaced.
  HANDLE held = CreateFileW(WideFileName(out + "\\b.bmp").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  form->AddFiles({a, b, c});
  SetRect(0, 0, 3, 3);
  SetFolder(out);
  struct Case {
    const char* name;
    DialogAnswerer::Action answer;
    Names results;
  };
  // The box is answered with the arrow, the run's hourglass put away.
  int cursorAtBox = crHourGlass;
  const auto pressOK = DialogAnswerer::Press(IDOK);
  const Case cases[] = {
      {"OK goes on",
       [&](HWND box) {
         cursorAtBox = Screen->Cursor();
         pressOK(box);
       },
       {"NG", "NG", "OK"}},
      {"Cancel stops", DialogAnswerer::Press(IDCANCEL), {"NG", "NG", " "}},
      {"Escape stops",
       [](HWND box) {
         PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
         PostMessageW(box, WM_KEYUP, VK_ESCAPE, 0xC0000001);
       },
       {"NG", "NG", " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(WideFileName(out + "\\c.bmp").c_str());
    DialogAnswerer answers({c.answer});
    ClickRun();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    const DialogAnswerer::Box& box = answers.Boxes()[0];
    EXPECT_EQ(box.caption, "ｴﾗｰ");
    EXPECT_EQ(box.icon, Icon::Stop);
    EXPECT_EQ(box.buttons, (Names{"OK", "ｷｬﾝｾﾙ"}));
    EXPECT_EQ(box.text.rfind("Save Error!\n\n" + out + "\\b.bmp\n", 0), 0u) << box.text;
    // The system's reason, not only that it failed.
    const std::string why = box.text.substr(box.text.find("b.bmp\n") + 6);
    const std::string reason = why.substr(0, why.find('\n'));
    EXPECT_EQ(reason.rfind(std::string(ClipReasonJapanese(ClipOutcome::WriteFailed)) + " (", 0), 0u)
        << box.text;
    EXPECT_GT(reason.size(), std::strlen(ClipReasonJapanese(ClipOutcome::WriteFailed)) + 3)
        << box.text;
    EXPECT_EQ(form->RowReason(1), reason);
    EXPECT_EQ(Results(), c.results);
    EXPECT_EQ(form->RowReason(0), "出力先は通常のファイルではありません");
    EXPECT_EQ(Exists(out + "\\c.bmp"), c.results[2] == "OK");
    EXPECT_FALSE(form->Running());
  }
  CloseHandle(held);
  EXPECT_EQ(cursorAtBox, crDefault);
  EXPECT_EQ(Written(out + "\\b.bmp").width, 2);  // the file that could not be replaced
}

class RunOfFive : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    for (const char* name : {"1.dib", "2.dib", "3.dib", "4.dib", "5.dib"}) {
      WriteBitmap(scratch.Path(name), 4, 4, 24, {}, Gradient);
      names.push_back(scratch.Path(name));
    }
    form->AddFiles(names);
    SetRect(0, 0, 1, 1);
    SetResults("old");
  }
  std::vector<bool> Outputs() const {
    std::vector<bool> written;
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"})
      written.push_back(Exists(scratch.Path(name)));
    return written;
  }
  Names names;
};

TEST_F(RunOfFive, CancelOrEscapeStopsTheRunBeforeTheNextWrite) {
  struct Case {
    const char* name;
    bool escape;        // else the Cancel button
    bool betweenFiles;  // after the second row was marked, else while the third loads
  };
  const Case cases[] = {
      {"Escape while the third loads", true, false},
      {"Cancel while the third loads", false, false},
      {"Escape after the second", true, true},
      {"Cancel after the second", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"})
      DeleteFileW(WideFileName(scratch.Path(name)).c_str());
    SetResults("old");
    auto stop = [&] {
      if (c.escape)
        PostMessageW(list->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
      else
        PostMessageW(form->ButtonCancel->Handle(), BM_CLICK, 0, 0);
    };
    std::unique_ptr<MessageSpy> spy;
    if (c.betweenFiles) {
      // The second row's result is set once its file is written.
      spy = std::make_unique<MessageSpy>(
          list->Handle(), [&](UINT message, WPARAM row, LPARAM lParam) {
            const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (message == LVM_SETITEMTEXTW && row == 1 && item->iSubItem == 1 &&
                std::wstring(item->pszText) == L"OK")
              stop();
          });
    } else {
      spy = OnLoad(names[2], stop);
    }
    ClickRun();
    spy.reset();
    // The rows the stop left unread show no result, not the earlier run's.
    EXPECT_EQ(Results(), (Names{"OK", "OK", "NG", " ", " "}));
    EXPECT_EQ(Outputs(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_TRUE(form->CancelRequested());
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(form->StatusBar->SimpleText(), kIdleStatus);
  }
  // The next run starts afresh.
  ClickRun();
  EXPECT_EQ(Results(), (Names{"OK", "OK", "OK", "OK", "OK"}));
  EXPECT_FALSE(form->CancelRequested());
}

TEST_F(RunOfFive, RowsChangedDuringARunAreFollowedByName) {
  const std::string before = scratch.Path("2a.dib"), behind = scratch.Path("3a.dib");
  WriteBitmap(before, 4, 4, 24, {}, Gradient);
  WriteBitmap(behind, 4, 4, 24, {}, Gradient);
  struct Case {
    const char* name;
    std::function<void(TForm1&)> change;  // while the third file loads
    Names rows;
    Names results;
  };
  auto remove = [](std::initializer_list<int> rows) {
    return [rows](TForm1& f) {
      f.ListViewClip->SetAllSelected(false);
      for (int row : rows) f.ListViewClip->SetItemSelected(row, true);
      f.KDeleteClick();
    };
  };
  const Case cases[] = {
      {"the row under way and one before", remove({1, 2}), {"1", "4", "5"}, {"OK", "OK", "OK"}},
      {"rows after it", remove({3, 4}), {"1", "2", "3"}, {"OK", "OK", "OK"}},
      {"every row", remove({0, 1, 2, 3, 4}), {}, {}},
      {"rows added before and behind it",
       [&](TForm1& f) {
         f.AddFiles({before, behind});
       },
       {"1", "2", "2a", "3", "3a", "4", "5"},
       {"OK", "OK", " ", "OK", "OK", "OK", "OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->SetAllSelected(true);
    form->KDeleteClick();
    form->AddFiles(names);
    SetResults("old");
    auto spy = OnLoad(names[2], [&] { c.change(*form); });
    ClickRun();
    Names rows;
    for (const std::string& row : Rows())
      rows.push_back(row.substr(row.rfind('\\') + 1, row.rfind('.') - row.rfind('\\') - 1));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(Results(), c.results);
  }
}

TEST_F(RunOfFive, RunPressedDuringARunIsIgnored) {
  int loads = 0;
  {
    MessageSpy spy(form->GroupBoxImageInfo->Handle(), [&](UINT message, WPARAM, LPARAM) {
      if (message != WM_SETTEXT) return;
      if (++loads == 2) PostMessageW(form->ButtonRun->Handle(), BM_CLICK, 0, 0);
    });
    ClickRun();
  }
  EXPECT_EQ(loads, 5);
  EXPECT_EQ(Results(), (Names{"OK", "OK", "OK", "OK", "OK"}));
}

// A GIF that would take minutes: 10000 frames as large as its 3000 x 3000
// screen, each restoring what lay under it.
void WriteSlowGif(const std::string& path) {
  std::string file =
      std::string("GIF89a\xB8\x0B\xB8\x0B\x80\x00\x00", 13) + std::string("\0\0\0\xFF\xFF\xFF", 6);
  const std::string frame = std::string("!\xF9\x04\x0C\x00\x00\x00\x00", 8) +  // disposal 3
                            std::string(",\0\0\0\0\xB8\x0B\xB8\x0B\0", 10) +   // the whole screen
                            std::string("\x02\x02\x4C\x01\x00", 5);            // one pixel, end
  for (int i = 0; i < 10000; ++i) file += frame;
  file += ';';
  std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
}

TEST_F(Run, CancelStopsEvenOneLongFileAtOnce) {
  const std::string slow = scratch.Path("slow.gif"), next = scratch.Path("next.dib");
  WriteSlowGif(slow);
  WriteBitmap(next, 4, 4, 24, {}, Gradient);
  form->AddFiles({slow, next});
  SetRect(0, 0, 1, 1);
  SetResults("old");
  const auto spy =
      OnLoad(slow, [&] { PostMessageW(form->ButtonCancel->Handle(), BM_CLICK, 0, 0); });
  const DWORD start = GetTickCount();
  ClickRun();
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_EQ(Results(), (Names{"OK", "NG"}));  // rows sort by name: next.dib, slow.gif
  EXPECT_FALSE(Exists(scratch.Path("slow.bmp")));
}

// A plug-in that faults on one file costs that row alone; one that never
// returns is ended by Cancel within a second. The window goes on with its
// list.
class RunThroughPlugin : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    const std::string ppm =
        "P6\n2 2\n255\n" + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x0A\x14\x1E", 12);
    for (const char* name : {"a.ppm", "chosen.ppm", "d.ppm"})
      std::ofstream(scratch.Path(name), std::ios::binary) << ppm;
    WriteBitmap(scratch.Path("e.dib"), 4, 4, 24, {}, Gradient);
    form->AddFiles({scratch.Path("a.ppm"), scratch.Path("chosen.ppm"), scratch.Path("d.ppm"),
                    scratch.Path("e.dib")});
    SetRect(0, 0, 1, 1);
    SetFolder(scratch.Path("out"));
    CreateDirectoryW(WideFileName(scratch.Path("out")).c_str(), nullptr);
  }
  void UsePlugin(const std::string& name) {
    const std::string folder = scratch.Path(name + ".d");
    CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(WideFileName(KIVOTRA_TEST_PLUGIN).c_str(),
                          WideFileName(folder + "\\" + name).c_str(), FALSE));
    form->Image->SetPluginFolder(folder);
  }
};

TEST_F(RunThroughPlugin, AFaultCostsOnlyItsRowAndTheRowSaysWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"crash.spi", " が異常終了しました: アクセス違反"},
      {"heapsmash.spi", " が異常終了しました: ヒープの破壊"},
      {"exitprocess.spi", " がプロセスを終了しました (終了コード 7)"},
      {"stackoverflow.spi", " が異常終了しました: スタックオーバーフロー"},
      {"throw.spi", " が異常終了しました: 強制終了 (C++ の例外または abort)"},
  };
  DialogAnswerer answers;
  char first = 'z';
  for (const auto& [word, reason] : cases) {
    // Plug-ins are only ever added: each new one sorts first and takes the files.
    const std::string plugin = std::string(1, first--) + word;
    SCOPED_TRACE(plugin);
    UsePlugin(plugin);
    SetResults("old");
    ClickRun();
    EXPECT_EQ(Results(), (Names{"OK", "NG", "OK", "OK"}));
    EXPECT_EQ(form->RowReason(1), "プラグイン " + plugin + reason);
    EXPECT_TRUE(Exists(scratch.Path("out\\d.bmp")));
    DeleteFileW(WideFileName(scratch.Path("out\\d.bmp")).c_str());
  }
  EXPECT_TRUE(IsWindow(form->Handle()));
  EXPECT_EQ(list->Count(), 4);
}

TEST_F(RunThroughPlugin, APictureLargerThanTheBudgetSaysSo) {
  UsePlugin("ifhuge.spi");  // tells of 20000 by 20000 pixels: 1.5 GiB
  DialogAnswerer answers;
  ClickRun();
  EXPECT_EQ(Results(), (Names{"NG", "NG", "NG", "OK"}));
  // With both sizes, as kivotra-batch says it; the budget is the machine's.
  const std::string why = form->RowReason(0);
  EXPECT_EQ(why.rfind("使用できるメモリを超えます (", 0), 0u) << why;
  EXPECT_NE(why.find(" MiB のうち 1526 MiB が必要)"), std::string::npos) << why;
}

TEST_F(RunThroughPlugin, CancelEndsAPluginThatNeverReturns) {
  UsePlugin("ifloop.spi");
  const auto spy = OnLoad(scratch.Path("chosen.ppm"),
                          [&] { PostMessageW(form->ButtonCancel->Handle(), BM_CLICK, 0, 0); });
  const DWORD start = GetTickCount();
  ClickRun();
  EXPECT_LT(GetTickCount() - start, 2500u);
  EXPECT_EQ(Results(), (Names{"OK", "NG", " ", " "}));  // the rows not read stay cleared
}

// A file viewed between a load and its cut would be cut under the other's name.
// Progress shows in the title as the run goes, and what became of the run
// after it, until the list changes; the status line keeps its texts.
TEST_F(RunOfFive, TheTitleTellsTheProgressAndThenWhatBecameOfTheRun) {
  std::string during, status;
  auto spy = OnLoad(names[2], [&] {
    during = form->Caption();
    status = form->StatusBar->SimpleText();
  });
  ClickRun();
  EXPECT_EQ(during, "40% (2/5) - Kivotra");
  EXPECT_EQ(status, kRunStatus);
  EXPECT_EQ(form->Caption(), "OK 5, NG 0 - Kivotra");
  EXPECT_EQ(form->StatusBar->SimpleText(), kIdleStatus);

  DeleteFileW(WideFileName(names[1]).c_str());
  spy.reset();
  auto stop = OnLoad(names[3], [&] { PostMessageW(list->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); });
  ClickRun();
  EXPECT_EQ(form->Caption(), "OK 2, NG 2, 中止 - Kivotra");
  form->AddFiles({scratch.Path("6.dib")});
  EXPECT_EQ(form->Caption(), "Kivotra");
}

// In a long list the NG rows are found: Ctrl+N selects them, Ctrl+Shift+C
// copies rows with their results (and pasted back gives the names), and
// where the user turned it on the result's header sorts them first.
TEST_F(RunOfFive, NGRowsAreSelectedCopiedWithTheirResultsAndSortedFirst) {
  DeleteFileW(WideFileName(names[1]).c_str());
  DeleteFileW(WideFileName(names[3]).c_str());
  ClickRun();
  ASSERT_EQ(Results(), (Names{"OK", "NG", "OK", "NG", "OK"}));

  PostMessageW(list->Handle(), WM_CHAR, 14, 1);  // Ctrl+N
  Pump();
  std::vector<int> selected;
  for (int row = list->NextSelected(); row >= 0; row = list->NextSelected(row))
    selected.push_back(row);
  EXPECT_EQ(selected, (std::vector<int>{1, 3}));
  EXPECT_EQ(list->FocusedIndex(), 1);

  list->SetItemSelected(0, true);
  BYTE saved[256], keys[256];
  GetKeyboardState(saved);
  std::copy(saved, saved + 256, keys);
  keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(list->Handle(), WM_CHAR, 3, 1);  // Ctrl+Shift+C
  Pump();
  SetKeyboardState(saved);
  std::string text;
  ASSERT_TRUE(GetClipboardText(form->Handle(), text));
  const std::string reason = form->RowReason(1);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(text, names[0] + "\tOK\r\n" + names[1] + "\tNG\t" + reason + "\r\n" + names[3] +
                      "\tNG\t" + form->RowReason(3) + "\r\n");
  {
    TForm1 other(nullptr);
    other.KPasteClick();
    ASSERT_EQ(other.ListViewClip->Count(), 3);
    EXPECT_EQ(other.ListViewClip->ItemCaption(1), names[1]);
  }

  // The headers sort only once the user turned that on, in the system menu.
  HWND header = ListView_GetHeader(list->Handle());
  const auto clickResultHeader = [&] {
    RECT r{};
    Header_GetItemRect(header, 1, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
    Pump();
  };
  clickResultHeader();
  EXPECT_EQ(Rows(), names);
  struct Restore {
    TForm1& f;
    ~Restore() { f.SetSortByHeader(false); }
  } restore{*form};
  SendMessageW(form->Handle(), WM_SYSCOMMAND, 0x0020, 0);
  ASSERT_TRUE(form->SortByHeader());
  clickResultHeader();
  EXPECT_EQ(Rows(), (Names{names[1], names[3], names[0], names[2], names[4]}));
  EXPECT_EQ(Results(), (Names{"NG", "NG", "OK", "OK", "OK"}));
  // Rows added, or a run, go back to the order of the names.
  form->AddFiles({scratch.Path("0.dib")});
  EXPECT_EQ(Rows(),
            (Names{scratch.Path("0.dib"), names[0], names[1], names[2], names[3], names[4]}));
}

TEST_F(RunOfFive, ViewDuringARunIsIgnored) {
  int loads = 0;
  {
    MessageSpy spy(form->GroupBoxImageInfo->Handle(), [&](UINT message, WPARAM, LPARAM) {
      if (message != WM_SETTEXT) return;
      if (++loads == 2)
        PostMessageW(form->ListViewClip->Handle(), WM_CHAR, VK_RETURN, 0);  // Enter on the row
    });
    ClickRun();
  }
  EXPECT_EQ(loads, 5);
  EXPECT_EQ(Results(), (Names{"OK", "OK", "OK", "OK", "OK"}));
}

// The close box during a run asks whether to stop: OK stops the run at
// once and ends the program, Cancel lets the run go on as if nothing was
// pressed.
TEST_F(RunOfFive, TheCloseBoxDuringARunAsksWhetherToStopAndClose) {
  auto spy = OnLoad(names[2], [&] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); });
  {
    DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
    ClickRun();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, "実行中です。中止して終了しますか？");
    EXPECT_EQ(answers.Boxes()[0].icon, Icon::Question);
  }
  EXPECT_EQ(Results(), (Names{"OK", "OK", "OK", "OK", "OK"}));
  EXPECT_FALSE(QuitRequested());
  DialogAnswerer answers({DialogAnswerer::Press(IDOK)});
  ClickRun();
  EXPECT_EQ(answers.Boxes().size(), 1u);
  EXPECT_EQ(Results(), (Names{"OK", "OK", "NG", " ", " "}));
  EXPECT_TRUE(QuitRequested());
  DiscardQuit();
}

// A second Escape, pressed to be sure a run stops, arrives after the stop:
// it does not close the window (even with the question turned off); one a
// moment later does.
TEST_F(RunOfFive, AnEscapeJustAfterAStopDoesNotClose) {
  form->SetAskBeforeClosing(false);
  struct Restore {
    TForm1& f;
    ~Restore() { f.SetAskBeforeClosing(true); }
  } restore{*form};
  auto spy = OnLoad(names[2], [&] { PostMessageW(list->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); });
  ClickRun();
  EXPECT_EQ(Results(), (Names{"OK", "OK", "NG", " ", " "}));
  PostMessageW(list->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(RunUntilTerminated(1100));
  PostMessageW(list->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(RunUntilTerminated());
}

// A run long enough for a user to act in. The user's input comes from a
// thread of its own through the system's input queue, as a person's
// would, while the window's thread is busy with the run.
class LongRun : public Run {
 protected:
  // Enough that a run outlasts a click held for 300 ms on a fast machine.
  static constexpr int kFiles = 240;
  void SetUp() override {
    Run::SetUp();
    const std::string first = scratch.Path("000.dib");
    WriteBitmap(first, 1000, 800, 24, {}, Gradient);
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = scratch.Path((i < 10    ? "00"
                                             : i < 100 ? "0"
                                                       : "") +
                                            std::to_string(i) + ".dib");
      if (i) CopyFileW(WideFileName(first).c_str(), WideFileName(name).c_str(), FALSE);
      names.push_back(name);
    }
    form->AddFiles(names);
    SetRect(0, 0, 9, 9);
  }
  int Done() const {
    int ok = 0;
    for (const std::string& result : Results()) ok += result == "OK";
    return ok;
  }
  // Runs action on the user's thread once the preview starts loading the
  // file with this index, and actions on the window's thread for others.
  void RunWith(std::map<int, std::function<void()>> onWindow, int userAt,
               std::function<void()> user) {
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    onWindow[userAt] = [reached] { SetEvent(reached); };
    MessageSpy spy(form->GroupBoxImageInfo->Handle(), [&](UINT message, WPARAM, LPARAM lParam) {
      if (message != WM_SETTEXT) return;
      const std::string name = WideToUtf8(reinterpret_cast<const wchar_t*>(lParam));
      for (const auto& [index, action] : onWindow)
        if (name == names[std::size_t(index)]) action();
    });
    std::thread thread([&] {
      if (WaitForSingleObject(reached, 20000) == WAIT_OBJECT_0) user();
    });
    ClickRun();
    thread.join();
    CloseHandle(reached);
  }
  Names names;
};

TEST_F(LongRun, CancelClickedAtHumanSpeedStopsTheRun) {
  for (unsigned holdMs : {60u, 150u, 300u}) {
    SCOPED_TRACE(holdMs);
    SetResults(" ");
    RunWith({}, 2, [&] { ClickWithMouse(form->ButtonCancel->Handle(), holdMs); });
    EXPECT_TRUE(form->CancelRequested());
    EXPECT_GE(Done(), 2);
    EXPECT_LT(Done(), kFiles - 5);
    EXPECT_FALSE(form->Running());
  }
}

TEST_F(LongRun, AClosedWindowsRunStillPaintsAndStopsOnEscape) {
  int paintsAfterClose = 0;
  bool closed = false;
  MessageSpy paints(form->ButtonHelp->Handle(), [&](UINT message, WPARAM, LPARAM) {
    if (message == WM_PAINT && closed) ++paintsAfterClose;
  });
  // The close box's question, answered "go on", while the run goes on.
  DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
  RunWith({{2, [&] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); }},
           {4,
            [&] {
              closed = true;
              InvalidateRect(form->ButtonHelp->Handle(), nullptr, TRUE);
            }}},
          8, [] { PressOnKeyboard(VK_ESCAPE); });
  EXPECT_TRUE(form->CancelRequested());
  EXPECT_LT(Done(), kFiles - 5);
  EXPECT_GT(paintsAfterClose, 0);
  EXPECT_EQ(answers.Boxes().size(), 1u);
  EXPECT_FALSE(QuitRequested());  // the user chose to go on
}

}  // namespace

namespace {

// A run's cost per row must not grow with the row's index: the last
// thousand rows of a long list take about as long as the first thousand.
TEST_F(Run, ALongListRunsAtASteadyRate) {
  constexpr int kRows = 5000, kBlock = 1000;
  const std::string first = scratch.Path("p00000.bmp");
  WriteBitmap(first, 8, 8, 24, {}, Gradient);
  Names names;
  for (int i = 0; i < kRows; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%05d.bmp", i);
    names.push_back(scratch.Path(name));
    if (i) CopyFileW(WideFileName(first).c_str(), WideFileName(names.back()).c_str(), FALSE);
  }
  form->AddFiles(names);
  SetRect(0, 0, 3, 3);
  SetFolder(scratch.Path("out"));
  CreateDirectoryW(WideFileName(scratch.Path("out")).c_str(), nullptr);
  std::vector<LARGE_INTEGER> at;
  at.reserve(kRows + 1);
  LARGE_INTEGER now;
  MessageSpy spy(form->GroupBoxImageInfo->Handle(), [&](UINT message, WPARAM, LPARAM) {
    if (message != WM_SETTEXT) return;
    QueryPerformanceCounter(&now);
    at.push_back(now);
  });
  LARGE_INTEGER clicked, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&clicked);
  ClickRun();
  QueryPerformanceCounter(&now);
  at.push_back(now);
  ASSERT_EQ(at.size(), std::size_t(kRows + 1));
  auto seconds = [&](const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
    return double(b.QuadPart - a.QuadPart) / double(frequency.QuadPart);
  };
  const double toFirst = seconds(clicked, at[0]);
  const double firstBlock = seconds(at[0], at[kBlock]);
  const double lastBlock = seconds(at[kRows - kBlock], at[kRows]);
  for (int b = 0; b < kRows; b += kBlock)
    std::printf("rows %d-%d: %.3f s\n", b, b + kBlock,
                seconds(at[std::size_t(b)], at[std::size_t(b + kBlock)]));
  std::printf("to the first file %.3f s\n", toFirst);
  EXPECT_LT(lastBlock, 1.25 * firstBlock);
  const Names results = Results();
  EXPECT_EQ(std::count(results.begin(), results.end(), "OK"), kRows);
}

}  // namespace

namespace {
// Gives an ASCII-named file any name.
void Rename(const std::string& from, const std::string& to) {
  MoveFileW(WideFileName(from).c_str(), WideFileName(to).c_str());
}

void SetFileTimeOf(const std::string& path, const FILETIME& time) {
  const HANDLE file = CreateFileW(WideFileName(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

FILETIME WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(WideFileName(path).c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}
}  // namespace

// A folder dropped adds the pictures in it and below, and the run keeps
// their tree under the output folder.
TEST_F(Run, AFolderAddsItsPicturesAndTheRunKeepsTheirTree) {
  for (const char* folder : {"pics", "pics\\sub", "out"})
    CreateDirectoryW(WideFileName(scratch.Path(folder)).c_str(), nullptr);
  WriteBitmap(scratch.Path("pics\\a.bmp"), 3, 2, 24, {}, Gradient);
  WriteBitmap(scratch.Path("pics\\sub\\b.dib"), 3, 2, 8, GreyPalette(), Diagonal);
  WriteBitmap(scratch.Path("pics\\sub\\c.bmp"), 3, 2, 1, {0, 0xFFFFFF}, Checker);
  Rename(scratch.Path("pics\\sub\\c.bmp"), scratch.Path("pics\\sub\\日本語 ü.bmp"));
  std::ofstream(scratch.Path("pics\\sub\\notes.txt")) << "no picture";
  form->AddFiles({scratch.Path("pics")});
  EXPECT_EQ(Rows(), (Names{scratch.Path("pics\\a.bmp"), scratch.Path("pics\\sub\\b.dib"),
                           scratch.Path("pics\\sub\\日本語 ü.bmp")}));
  SetRect(0, 0, 2, 1);
  SetFolder(scratch.Path("out"));
  ClickRun();
  EXPECT_EQ(Results(), (Names{"OK", "OK", "OK"}));
  EXPECT_EQ(Written(scratch.Path("out\\a.bmp")).bits, 24);
  EXPECT_EQ(Written(scratch.Path("out\\sub\\b.bmp")).bits, 8);
  EXPECT_TRUE(Exists(scratch.Path("out\\sub\\日本語 ü.bmp")));
  EXPECT_FALSE(Exists(scratch.Path("out\\b.bmp")));
}

// The output settings are the system menu's: they keep what is there,
// the sources' dates, write PNG and name the outputs by a pattern.
TEST_F(Run, TheOutputSettingsShapeTheRun) {
  wchar_t caption[64] = {};
  GetMenuStringW(GetSystemMenu(form->Handle(), FALSE), TForm1::kOutputSettingsCommand, caption, 64,
                 MF_BYCOMMAND);
  EXPECT_EQ(WideToUtf8(caption), "出力の設定...");

  CreateDirectoryW(WideFileName(scratch.Path("out")).c_str(), nullptr);
  const std::string a = scratch.Path("a.bmp"), b = scratch.Path("b.bmp");
  WriteBitmap(a, 3, 2, 8, GreyPalette(), Diagonal);
  WriteBitmap(b, 3, 2, 24, {}, Gradient);
  const FILETIME past = {0x12345670, 0x01C00000};
  SetFileTimeOf(a, past);
  std::ofstream(scratch.Path("out\\2-b.png"), std::ios::binary) << "already there";

  TOutputSettingsDialog dialog(form.get());
  dialog.Load(form->OutputStyle());
  EXPECT_EQ(dialog.EditName->Text(), "{name}");
  CutOutStyle style = form->OutputStyle();
  std::string error;
  dialog.EditName->SetText("{x}");
  EXPECT_FALSE(dialog.Store(style, error));
  EXPECT_FALSE(error.empty());
  dialog.CheckSkipExisting->SetChecked(true);
  dialog.CheckKeepDates->SetChecked(true);
  dialog.CheckPng->SetChecked(true);
  dialog.EditName->SetText("{n}-{name}");
  ASSERT_TRUE(dialog.Store(style, error)) << error;
  struct Restore {
    TForm1& f;
    ~Restore() { f.SetOutputStyle(CutOutStyle()); }
  } restore{*form};
  form->SetOutputStyle(style);
  // Kept with the user's settings, for the next start.
  EXPECT_TRUE(ReadSetting("WritePng", false));
  EXPECT_TRUE(ReadSetting("SkipExistingOutputs", false));
  EXPECT_EQ(ReadSetting("OutputNamePattern", std::string()), "{n}-{name}");

  form->AddFiles({a, b});
  SetRect(0, 0, 2, 1);
  SetFolder(scratch.Path("out"));
  ClickRun();
  EXPECT_EQ(Results(), (Names{"OK", "OK"}));
  const std::string png = ReadFile(scratch.Path("out\\1-a.png"));
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(int(png[24]), 8);  // indexed, with the palette's 8 bits
  EXPECT_EQ(int(png[25]), 3);
  const FILETIME written = WriteTime(scratch.Path("out\\1-a.png"));
  EXPECT_EQ(CompareFileTime(&written, &past), 0);
  EXPECT_EQ(ReadFile(scratch.Path("out\\2-b.png")), "already there");
}
