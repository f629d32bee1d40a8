// The GV bridge against a stand-in for GV, registered and started as GV is.
#include "talpavcl/gv/moxgv.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gv_standin.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmplayout.h"
#include "platform/filename.h"
#include "platform/streams.h"

namespace {

// Below HKEY_CURRENT_USER. The program's path is the default value of this key, and the tests
// overwrite and delete it for the user who runs them.
constexpr char kRegistryKey[] = "Software\\Zentaf\\GV\\Path";

// The result of reading is ignored on purpose of comparison: a file that does not exist gives an
// empty text, which the tests take to mean that nothing was started or received.
std::string ReadText(const std::string& name) {
  std::vector<std::uint8_t> data;
  ReadWholeFile(name, data);
  return std::string(data.begin(), data.end());
}

// The assertion leaves only this function, not the test that called it, and it needs the function
// to return void.
void WriteText(const std::string& name, const std::string& text) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_TRUE(f) << name;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

std::string Fixture(const char* name) { return FullPath(KIVOTRA_FIXTURE_DIR) + "\\batch\\" + name; }

// Waits for the stand-in to end of itself.
bool StandInGone(DWORD milliseconds = 5000) {
  // The difference of two unsigned tick counts stays right when the counter wraps round to 0.
  const DWORD start = GetTickCount();
  while (FindWindowA("KivotraGVStandIn", nullptr)) {
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(20);
  }
  return true;
}

class GVTest : public testing::Test {
 protected:
  // Runs once for all the tests, so the folder and the program are shared, and whatever a test
  // puts there is still there for the next.
  static void SetUpTestSuite() {
    const StandInHome made = MakeStandInHome(KIVOTRA_GV_HOME, KIVOTRA_GV_STANDIN);
    FHome = made.home;
    FProgram = made.gv;
  }

  void SetUp() override {
    CloseStandIns();
    DeleteFileW(WideFileName(File("behaviour.txt")).c_str());
    DeleteFileW(WideFileName(File("received.txt")).c_str());
    DeleteFileW(WideFileName(File("command-line.txt")).c_str());
    Register(FProgram);
  }

  void TearDown() override {
    CloseStandIns();
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey);
  }

  static void Register(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The path is UTF-8 and is stored through the wide call, which keeps letters outside the ANSI
    // code page. The empty name addresses the key's default value, and the size is in bytes with
    // the closing NUL included: a path of 10 characters takes 22.
    const std::wstring wide = Utf8ToWide(path);
    RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  static std::string File(const char* name) { return FHome + "\\" + name; }
  static void Behave(const std::string& text) { WriteText(File("behaviour.txt"), text); }
  static std::string Received() { return ReadText(File("received.txt")); }

  static std::string FHome, FProgram;
};

std::string GVTest::FHome, GVTest::FProgram;

TEST_F(GVTest, LoadsPicturesWithTheirDepthAndColours) {
  moxGV gv(nullptr);
  ASSERT_TRUE(gv.Enable());
  for (const char* name : {"bits1.bmp", "bits4.bmp", "bits8.bmp", "bits24.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(Fixture(name), file));
    TBitmap expected, bitmap;
    // The reference is the same file decoded without GV, so the two ways of loading are held
    // against each other pixel by pixel.
    ASSERT_TRUE(DecodeBitmapFile(file.data(), file.size(), expected).Ok());
    const DWORD start = GetTickCount();
    ASSERT_TRUE(gv.LoadPicture(Fixture(name), bitmap));
    std::printf("%s through GV in %lu ms\n", name, GetTickCount() - start);
    ASSERT_EQ(bitmap.Width(), expected.Width());
    ASSERT_EQ(bitmap.Height(), expected.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        ASSERT_EQ(bitmap.ScanLine(y)[x], expected.ScanLine(y)[x]) << x << "," << y;
    // In a bitmap file the depth is the 16-bit value at offset 28: 14 bytes of file header, then
    // 14 into the info header.
    EXPECT_EQ(gv.BitCount(), LoadLE16(file.data() + 28));
    // Skips the 14 bytes of the file header, as the colour table is found from the info header on.
    const ColorTablePtr table = CreateColorTable(file.data() + 14, file.size() - 14);
    // Either both have a table or neither has one. This has to hold before the entries are
    // compared, as the bridge's pointer is used there.
    ASSERT_EQ(gv.GetColorTable() != nullptr, table != nullptr);
    if (table) {
      ASSERT_EQ(gv.GetColorTable()->Count(), table->Count());
      for (std::size_t i = 0; i < table->Count(); ++i) {
        const ColorEntry &a = gv.GetColorTable()->Entries[i], &b = table->Entries[i];
        EXPECT_TRUE(a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Flags == 0) << i;
      }
    }
    // One load is a whole conversation: the file is opened, the picture fetched and GV told to
    // exit.
    EXPECT_EQ(Received(), "FileOpen(" + Fixture(name) + ")\nExitGV()\n");
    // Otherwise the next picture's lines would be compared together with these.
    DeleteFileW(WideFileName(File("received.txt")).c_str());
  }
  // Started each time from a folder with a blank in its path.
  EXPECT_EQ(ReadText(File("command-line.txt")), "\"" + FProgram + "\" /DDE ");
}

TEST_F(GVTest, FindsGVThroughTheRegistryAndOnlyUsesAProgramThatExists) {
  {
    moxGV gv(nullptr);
    EXPECT_EQ(gv.GVPath(), FProgram);
    EXPECT_TRUE(gv.Enable());
    EXPECT_FALSE(gv.GetFilter().empty());
    gv.SetEnable(false);
    EXPECT_FALSE(gv.Enable());
    EXPECT_EQ(gv.GetFilter(), "");  // even though the path is known
    // Setting a path switches the bridge on again, even after SetEnable(false).
    gv.SetGVPath(FProgram);
    EXPECT_TRUE(gv.Enable());
    gv.SetGVPath(File("missing.exe"));
    EXPECT_FALSE(gv.Enable());
    // SetEnable(true) cannot make up for a program that is not there.
    gv.SetEnable(true);
    EXPECT_FALSE(gv.Enable());
    gv.SetGVPath(FHome);  // a folder is no program
    EXPECT_FALSE(gv.Enable());
  }
  // The bridge above was made while the key existed. The one below finds none and has to do
  // without a path, which makes loading and connecting fail without a process being started.
  RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKey);
  moxGV gv(nullptr);
  EXPECT_EQ(gv.GVPath(), "");
  EXPECT_FALSE(gv.Enable());
  TBitmap bitmap;
  EXPECT_FALSE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
  EXPECT_FALSE(gv.Connect());
  EXPECT_EQ(ReadText(File("command-line.txt")), "");  // nothing was started
}

// Inside the program the path is UTF-8, as every file name, also when it
// is set; GV is started through the wide call and is handed ANSI names of
// the pictures, the short one where the long one does not fit.
TEST_F(GVTest, APathOfAnyLettersFindsAndStartsGV) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  // Code page 932 has the katakana but neither the ü nor the Hangul letter, so this folder's long
  // name cannot be written in ANSI. Under another code page the test would check something else.
  const std::string folder = FHome + "\\ビューア-ü-한";
  const std::string program = folder + "\\gv.exe";
  // The result is not checked: the folder may be left from an earlier run. If it could not be
  // made, the copy below fails.
  CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(Utf8ToWide(FProgram).c_str(), Utf8ToWide(program).c_str(), FALSE));
  const std::string picture = folder + "\\画像-ü.bmp";
  ASSERT_TRUE(
      CopyFileW(Utf8ToWide(Fixture("bits8.bmp")).c_str(), Utf8ToWide(picture).c_str(), FALSE));
  Register(program);
  moxGV gv(nullptr);
  EXPECT_EQ(gv.GVPath(), program);
  EXPECT_TRUE(gv.Enable());
  TBitmap bitmap;
  // First a picture with a plain name, so that this checks the start of the program alone; the
  // picture with the ü in its name follows.
  EXPECT_TRUE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
  const int width = bitmap.Width();
  // Both files hold the same picture. Shrinking the bitmap first makes the width prove that the
  // second load filled it.
  bitmap.SetSize(1, 1);
  EXPECT_TRUE(gv.LoadPicture(picture, bitmap));
  EXPECT_EQ(bitmap.Width(), width);
  gv.SetEnable(false);
  gv.SetGVPath(program);
  EXPECT_TRUE(gv.Enable());
}

TEST_F(GVTest, FilterNamesTheFormatsGVReads) {
  moxGV gv(nullptr);
  // The sixteen pieces: a description and its patterns each.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ﾋﾞｯﾄﾏｯﾌﾟ", "*.BMP;*.RLE;*.RGB;*.DIB"},
      {"GIF", "*.GIF"},
      {"JEIDAﾃﾞｼﾞﾀﾙｶﾒﾗ", "*.J6I"},
      {"JPEG", "*.JPG;*.JPEG"},
      {"MAG,MAKI", "*.MAG"},
      {"PhotoCD", "*.PCD"},
      {"Pi,PIC,PIC2", "*.PI;*.PIC;*.P2"},
      {"Mac PICT", "*.PICT"},
      {"Cyber-Shot", "*.PMP"},
      {"QLD", "*.Q0;*.Q4"},
      {"QVﾃﾞｼﾞﾙﾀﾙｶﾒﾗ", "*.CAM"},
      {"SunRaster", "*.RAS"},
      {"TIFF", "*.TIF;*.TIFF"},
      {"XBM", "*.X;*.XBM"},
      {"LZH", "*.LZH"},
      {"ZIP", "*.ZIP"},
  };
  // Starts with one empty field, and each bar opens another. A bar too many at the end would
  // therefore give 33 fields instead of 32.
  std::vector<std::string> fields(1);
  // Going byte by byte works on UTF-8, where no byte of a longer character can equal the ASCII
  // bar.
  for (char c : gv.GetFilter()) {
    if (c == '|')
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  ASSERT_EQ(fields.size(), 2 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fields[2 * i], expected[i].first);
    EXPECT_EQ(fields[2 * i + 1], expected[i].second);
  }
  // Half-width katakana: one byte each in code page 932.
  if (GetACP() == 932) {
    // Eight characters, the voicing marks counted by themselves. In UTF-8 they take three bytes
    // each, 24 in all.
    EXPECT_EQ(AnsiText(fields[0]).size(), 8u);
  }
}

TEST_F(GVTest, SendsEachCommandsExactText) {
  // A command and the text that must reach GV for it. Where the text is null, the method has to
  // return false.
  struct Command {
    std::function<bool(moxGV&)> send;
    const char* text;  // none: nothing may be sent
  };
  const std::vector<Command> commands = {
      {[](moxGV& g) { return g.FileOpen("C:\\PIC\\A.MAG"); }, "FileOpen(C:\\PIC\\A.MAG)"},
      {[](moxGV& g) { return g.FileOpen(""); }, nullptr},
      {[](moxGV& g) { return g.FileOpenEx("a b.mag", gsLeft); }, "FileOpenEx(a b.mag,L)"},
      {[](moxGV& g) { return g.FileOpenEx("a.mag", gsRight); }, "FileOpenEx(a.mag,R)"},
      {[](moxGV& g) { return g.FileOpenEx("", gsLeft); }, nullptr},
      {[](moxGV& g) { return g.FileClose(); }, "FileClose()"},
      {[](moxGV& g) { return g.FileSaveEx("b.bmp", true, false); }, "FileSaveEx(b.bmp,ON,OFF)"},
      {[](moxGV& g) { return g.FileSaveEx("", false, true); }, "FileSaveEx(,OFF,ON)"},
      {[](moxGV& g) { return g.SetWindowPos(true, "1", "2", "3", "4", "5"); },
       "SetWindowPos(-11,2,3,4,5)"},
      {[](moxGV& g) { return g.SetWindowPos(false, "a", "b", "c", "d", "e"); },
       "SetWindowPos(1a,b,c,d,e)"},
      {[](moxGV& g) { return g.ClipCopy(); }, "ClipCopy()"},
      {[](moxGV& g) { return g.ClipCopyViewImage(); }, "ClipCopyViewImage()"},
      {[](moxGV& g) { return g.ClipPaste(); }, "ClipPaste()"},
      {[](moxGV& g) { return g.SetWallPaper(true); }, "SetWallPaper(TILE)"},
      {[](moxGV& g) { return g.SetWallPaper(false); }, "SetWallPaper(CENTER)"},
      {[](moxGV& g) { return g.Quantize(gqOn, "a", "b", true); }, "Quantize(ON,a,b,ON)"},
      {[](moxGV& g) { return g.Quantize(gqOff, "1", "2", false); }, "Quantize(OFF,1,2,OFF)"},
      {[](moxGV& g) { return g.Quantize(gqAuto, "a", "b", false); }, "Quantize(AUTO,a,b,OFF)"},
      {[](moxGV& g) { return g.Quantize(moxGVQuantize(7), "", "", true); }, "Quantize(AUTO,,,ON)"},
      {[](moxGV& g) { return g.ZoomRate("150"); }, "ZoomRate(150)"},
      {[](moxGV& g) { return g.Aspect("1.5", gaW); }, "Aspect(1.5,W)"},
      {[](moxGV& g) { return g.Aspect("2", gaH); }, "Aspect(2,H)"},
      {[](moxGV& g) { return g.Aspect("3", gaI); }, "Aspect(3,I)"},
      {[](moxGV& g) { return g.Aspect("4", gaD); }, "Aspect(4,D)"},
      {[](moxGV& g) { return g.Aspect("5", gaOther); }, "Aspect(5,Other)"},
      {[](moxGV& g) { return g.Aspect("6", moxGVAspect(9)); }, "Aspect(6,Other)"},
      {[](moxGV& g) { return g.Rotate(true); }, "Rotate(R)"},
      {[](moxGV& g) { return g.Rotate(false); }, "Rotate(L)"},
      {[](moxGV& g) { return g.ShowGV(true); }, "ShowGV(ON)"},
      {[](moxGV& g) { return g.ShowGV(false); }, "ShowGV(OFF)"},
      {[](moxGV& g) { return g.IconGV(true); }, "IconGV(ON)"},
      {[](moxGV& g) { return g.IconGV(false); }, "IconGV(OFF)"},
      {[](moxGV& g) { return g.AutoAspect(true); }, "AutoAspect(ON)"},
      {[](moxGV& g) { return g.AutoAspect(false); }, "AutoAspect(OFF)"},
      {[](moxGV& g) { return g.AutoResize(true); }, "AutoResize(ON)"},
      {[](moxGV& g) { return g.AutoResize(false); }, "AutoResize(OFF)"},
      {[](moxGV& g) { return g.PartMAGCheck(gmAuto); }, "PartMAGCheck(AUTO)"},
      {[](moxGV& g) { return g.PartMAGCheck(gmSemiAuto); }, "PartMAGCheck(SemiAUTO)"},
      {[](moxGV& g) { return g.PartMAGCheck(gmManual); }, "PartMAGCheck(Manual)"},
      {[](moxGV& g) { return g.PartMAGCheck(gmNoCheck); }, "PartMAGCheck(NoCheck)"},
      {[](moxGV& g) { return g.PartMAGCheck(moxGVMAGCheck(4)); }, nullptr},
      {[](moxGV& g) { return g.ViewDraft(); }, "ViewDraft()"},
      {[](moxGV& g) { return g.ExitGV(); }, "ExitGV()"},
  };
  moxGV gv(nullptr);
  // Sending does not open a conversation by itself; Connect has to come first.
  EXPECT_FALSE(gv.FileClose());  // no conversation yet
  ASSERT_TRUE(gv.Connect());
  // A second Connect is a success and not a second start.
  EXPECT_TRUE(gv.Connect());  // already open
  std::string expected;
  for (const Command& c : commands) {
    EXPECT_EQ(c.send(gv), c.text != nullptr) << (c.text ? c.text : "(nothing)");
    if (c.text) expected += std::string(c.text) + "\n";
  }
  EXPECT_FALSE(gv.Busy());
  ASSERT_TRUE(StandInGone());
  EXPECT_EQ(Received(), expected);
}

TEST_F(GVTest, RequestsComeBackWithOneNulAfterTheirBytes) {
  moxGV gv(nullptr);
  // Format 1 is CF_TEXT. Without a conversation a request fails, and it must not start GV either,
  // as the empty command line below shows.
  EXPECT_FALSE(gv.RequestItem("DIBRequest", 1));
  TRect rect;
  std::int32_t number = 0;
  EXPECT_FALSE(gv.RequestWindowRect(rect, number));
  EXPECT_EQ(ReadText(File("command-line.txt")), "");  // no DDE traffic started GV

  ASSERT_TRUE(gv.Connect());
  ASSERT_TRUE(gv.FileOpen(Fixture("bits8.bmp")));
  for (int i = 0; i < 100 && gv.DIBReadiness() != moxGVReadiness::Ready; ++i) Sleep(20);
  const moxGVReply ready = gv.RequestItem("DIBRequest", 1);
  ASSERT_TRUE(ready);
  // GV's own answer is "OK" and its NUL, and the bridge adds one more. Both strings are made with
  // a length, as a NUL would otherwise end them early.
  EXPECT_EQ(std::string(ready->data(), ready->size()), std::string("OK\0\0", 4));

  std::vector<std::uint8_t> file;
  ASSERT_TRUE(ReadWholeFile(Fixture("bits8.bmp"), file));
  const moxGVReply dib = gv.RequestItem("DIB", 18);
  ASSERT_TRUE(dib);
  // A DIB is the bitmap file without its 14 bytes of file header; the 1 is the NUL added by the
  // bridge.
  EXPECT_EQ(dib->size(), file.size() - 14 + 1);
  EXPECT_EQ(dib->back(), '\0');
  // The first 20 bytes of the info header run from its size to the compression.
  EXPECT_EQ(std::memcmp(dib->data(), file.data() + 14, 20), 0);
  EXPECT_FALSE(gv.RequestItem("DIB", 8));  // the system's CF_DIB is not GV's format
  EXPECT_FALSE(gv.RequestItem("Nothing", 1));

  ASSERT_TRUE(gv.RequestWindowRect(rect, number));
  EXPECT_EQ(std::vector<std::int32_t>({rect.Left, rect.Top, rect.Right, rect.Bottom}),
            std::vector<std::int32_t>({10, 20, 310, 420}));
  EXPECT_EQ(number, 1);

  // A command waited for holds off every other exchange until GV is done.
  ASSERT_TRUE(gv.SendCommand("FileClose()", true));
  // The command was sent with the wish to wait, so the bridge stays busy until GV has acknowledged
  // it, and the two calls below are turned away instead of being queued.
  EXPECT_TRUE(gv.Busy());
  EXPECT_FALSE(gv.SendCommand("ViewDraft()", false));
  EXPECT_FALSE(gv.RequestItem("WindowRect", 1));
  // DDE answers arrive as window messages, so the queue has to be worked off for Busy to end;
  // sleeping alone would not do. The limit is about two seconds.
  for (int i = 0; i < 200 && gv.Busy(); ++i) {
    Application->ProcessMessages();
    Sleep(10);
  }
  EXPECT_FALSE(gv.Busy());
  EXPECT_TRUE(gv.RequestWindowRect(rect, number));

  // Tells GV to exit before the conversation ends. That is why the list below closes with ExitGV()
  // although the test did not send it. The refused ViewDraft() is missing from it.
  gv.Disconnect();
  EXPECT_FALSE(gv.IsOpen());
  EXPECT_TRUE(StandInGone());
  EXPECT_EQ(Received(), "FileOpen(" + Fixture("bits8.bmp") + ")\nFileClose()\nExitGV()\n");
}

// A GV that misbehaves costs a false answer within the time limit, never a
// hang, and leaves the caller's bitmap alone. One that is gone or answers
// wrongly ends the wait long before the limit.
TEST_F(GVTest, MisbehavingGVGivesFalseWithinTheTimeLimit) {
  // loads says whether the picture must arrive in spite of the behaviour, waitsOutTheLimit whether
  // the bridge has nothing to go by but the time.
  struct Case {
    const char* behaviour;
    bool loads;
    bool waitsOutTheLimit;
  };
  const Case cases[] = {
      {"never-ready", false, true},      {"lower-case", false, true},
      {"trailing-blank", false, true},   {"core-header", false, false},
      {"oversized-image", false, false}, {"exit-mid-way", false, false},
      {"no-service", false, false},      {"slow-start 1500", true, false},
      {"slow-ready 800", true, false},   {"zero-image-size", true, false},
      {"unterminated", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Behave(c.behaviour);
    moxGV gv(nullptr);
    // Cases that should end early get a limit of a minute. If one of them did wait it out, it
    // would go far past the time allowed below.
    gv.PollLimit = c.waitsOutTheLimit ? 1500 : 60000;
    gv.RequestTimeout = 3000;
    TBitmap bitmap;
    // An odd size and one marked pixel, by which a bitmap touched by a failed load can be told.
    bitmap.SetSize(5, 4);
    bitmap.ScanLine(0)[0] = 0x123456;
    const DWORD start = GetTickCount();
    const bool loaded = gv.LoadPicture(Fixture("bits24.bmp"), bitmap);
    const DWORD elapsed = GetTickCount() - start;
    std::printf("%-16s %s in %lu ms\n", c.behaviour, loaded ? "loaded" : "refused", elapsed);
    EXPECT_EQ(loaded, c.loads);
    // Allows 1500 + 3000 + 2500 = 7000 ms where the limit is waited out, and 3000 + 2500 = 5500 ms
    // elsewhere.
    EXPECT_LT(elapsed, (c.waitsOutTheLimit ? gv.PollLimit : 0) + gv.RequestTimeout + 2500);
    if (c.loads) {
      EXPECT_EQ(gv.BitCount(), 24);
      EXPECT_NE(bitmap.Width(), 5);
    } else {
      EXPECT_EQ(bitmap.Width(), 5);
      EXPECT_EQ(bitmap.Height(), 4);
      EXPECT_EQ(bitmap.ScanLine(0)[0], 0x123456u);
    }
    EXPECT_FALSE(gv.IsOpen());
    CloseStandIns();
  }
}

// Looks once, where StandInGone waits.
bool StandInRunning() { return FindWindowA("KivotraGVStandIn", nullptr) != nullptr; }

// A GV that says "NG" to the picture's readiness could not read the file:
// it has answered. The file fails at once and GV stays in use.
TEST_F(GVTest, AGVThatSaysItFailedHasAnsweredAndStaysInUse) {
  Behave("fails");
  moxGV gv(nullptr);
  // Far above the five seconds allowed for a load, so that a refusal which is not taken as an
  // answer shows up as a failure.
  gv.PollLimit = 20000;
  TBitmap bitmap;
  for (int i = 0; i < 3; ++i) {
    const DWORD start = GetTickCount();
    EXPECT_FALSE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(gv.Unanswering());
  }
  DeleteFileW(WideFileName(File("behaviour.txt")).c_str());
  // The same bridge loads again without its path or its switch being set, since it was not marked
  // as unanswering.
  EXPECT_TRUE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
  CloseStandIns();
}

// A GV that does not answer in time costs its wait once: the files after
// it are refused at once, and a GV we started is not left running, also
// one hung for good. Setting GV again lets it be asked again.
TEST_F(GVTest, AGVThatDoesNotAnswerIsEndedAndNotAskedAgain) {
  const struct {
    const char* behaviour;
    // "no-service" has no lower bound: there the bridge learns without waiting that there is
    // nobody to talk to.
    DWORD costs;  // at least, the first time
  } cases[] = {{"never-ready", 1500}, {"no-service", 0}, {"hang-on-picture", 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Behave(c.behaviour);
    moxGV gv(nullptr);
    gv.PollLimit = 1500;
    gv.RequestTimeout = 1500;
    TBitmap bitmap;
    DWORD start = GetTickCount();
    EXPECT_FALSE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
    EXPECT_GE(GetTickCount() - start, c.costs);
    EXPECT_TRUE(gv.Unanswering());
    EXPECT_TRUE(StandInGone(1000));
    start = GetTickCount();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
    // Three files in less than 100 ms, where asking GV again could cost 1500 ms for each.
    EXPECT_LT(GetTickCount() - start, 100u);
    EXPECT_FALSE(StandInRunning());

    DeleteFileW(WideFileName(File("behaviour.txt")).c_str());
    // Setting the path it already has is enough to clear the mark.
    gv.SetGVPath(gv.GVPath());
    EXPECT_FALSE(gv.Unanswering());
    EXPECT_TRUE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
    Behave(c.behaviour);
    // Brings the mark back, so that the other way of clearing it, switching off and on, can be
    // tried as well.
    EXPECT_FALSE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
    gv.SetEnable(false);
    gv.SetEnable(true);
    EXPECT_FALSE(gv.Unanswering());
    CloseStandIns();
  }
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Filled from the create parameter at WM_CREATE and shared by all windows of the class, so one
  // counter can be in use at a time. Messages that come before WM_CREATE are not counted and do
  // not touch the null pointer.
  static int* ticks = nullptr;
  if (message == WM_CREATE)
    ticks = static_cast<int*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
  if (message == WM_TIMER || message == WM_APP) ++*ticks;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(GVTest, WindowsStayResponsiveWhileGVIsAwaited) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.lpszClassName = L"KivotraGVWaiter";
  RegisterClassW(&windowClass);
  // The window procedure writes to this variable, so it must outlive the window, which is
  // destroyed before the test ends.
  int handled = 0;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, &handled);
  ASSERT_TRUE(window);
  Behave("never-ready");
  moxGV gv(nullptr);
  gv.PollLimit = 1500;
  // WM_TIMER reaches the window when this thread handles its messages. A bridge that just slept
  // while polling would leave the count near 0.
  SetTimer(window, 1, 50, nullptr);
  TBitmap bitmap;
  EXPECT_FALSE(gv.LoadPicture(Fixture("bits8.bmp"), bitmap));
  KillTimer(window, 1);
  DestroyWindow(window);
  // Up to 30 ticks fit into 1.5 s; a third of them is asked for, to allow for a slow machine.
  EXPECT_GE(handled, 10);  // a tick every 50 ms for 1.5 s
}

// A top-level window of another program that answers no message (its
// thread is stuck) is not waited on for ever by the link to GV.
TEST_F(GVTest, AWindowThatAnswersNothingDoesNotHangTheLink) {
  // Both events are manual-reset and start unset: one says that the window exists, the other lets
  // its thread go on.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread stuck([release, made] {
    // A window belongs to the thread that made it, and messages sent to it from elsewhere wait for
    // that thread. It therefore has to be made and destroyed here.
    HWND window = CreateWindowExW(0, L"STATIC", L"stuck", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    SetEvent(made);
    // The minute is an upper bound, so that the thread ends even if it is not released.
    WaitForSingleObject(release, 60000);  // no message is handled meanwhile
    DestroyWindow(window);
  });
  // The window must exist before the load starts, or the link would not meet it.
  WaitForSingleObject(made, 5000);
  moxGV gv(nullptr);
  TBitmap bitmap;
  const DWORD start = GetTickCount();
  const bool loaded = gv.LoadPicture(Fixture("bits8.bmp"), bitmap);
  const DWORD elapsed = GetTickCount() - start;
  SetEvent(release);
  // The thread uses both handles, so they are closed after it has ended.
  stuck.join();
  CloseHandle(release);
  CloseHandle(made);
  std::printf("with a stuck window: %s in %lu ms\n", loaded ? "loaded" : "refused", elapsed);
  EXPECT_TRUE(loaded);
  EXPECT_LT(elapsed, 10000u);
}

// Workers of a run each have their own bridge; there is one GV for them all.
// This thread has had windows, so it answers messages while it waits: a DDE
// link starts by sending to every top-level window.
TEST_F(GVTest, BridgesOnSeveralThreadsTakeTurns) {
  // Counted from three threads and read by this one, hence atomic.
  std::atomic<int> loaded{0}, done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&loaded, &done, t] {
      moxGV gv(nullptr);
      for (const char* name : {"bits8.bmp", "bits24.bmp"}) {
        TBitmap bitmap;
        // The fifth letter of the name tells the depth expected: '8' in bits8.bmp, '2' in
        // bits24.bmp. A picture or a depth that came from another worker's conversation would not
        // be counted.
        if (gv.LoadPicture(Fixture(name), bitmap) && bitmap.Width() == 13 &&
            gv.BitCount() == (name[4] == '8' ? 8 : 24))
          ++loaded;
        else
          std::printf("thread %d: %s not loaded\n", t, name);
      }
      // Counts the worker as finished whether or not its pictures loaded, so a failure cannot keep
      // the loop below running.
      ++done;
    });
  }
  // Joining at once would block this thread, and its windows would stop answering the messages
  // with which the workers' links begin. The threads are joined when all three have reported.
  while (done < 3) {
    Application->ProcessMessages();
    Application->WaitForMessage(10);
  }
  for (std::thread& w : workers) w.join();
  // Three workers with two pictures each.
  EXPECT_EQ(loaded, 6);
}

}  // namespace
