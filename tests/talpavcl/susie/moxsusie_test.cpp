// The plug-in host with real plug-in DLLs: loading, order, filter, decoding,
// and plug-ins that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/memorybudget.h"
#include "talpavcl/susie/moxsusie.h"
#include "talpavcl/susie/spifilter.h"

namespace {

const std::string kPbm = "P4\n3 2\n" + std::string("\xA0\x40", 2);
const std::string kPgm = "P5\n2 2\n255\n" + std::string("\x00\x80\xFF\x07", 4);
const std::string kPpm =
    "P6\n2 2\n255\n" + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x0A\x14\x1E", 12);
const char kFilter[] = "PBM|*.pbm|PGM and PPM|*.pgm;*.ppm";

class SusieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    FRoot = std::string(temp) + "susie-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    // Wine hands out process ids again: a folder left by an earlier run
    // must not lend this one its plug-ins.
    RemoveAll(FRoot);
    CreateDirectoryW(WideFileName(FRoot).c_str(), nullptr);
    FFolder = Folder("a");
  }
  void TearDown() override { RemoveAll(FRoot); }

  std::string Folder(const std::string& name) {
    const std::string path = FRoot + "\\" + name;
    CreateDirectoryW(WideFileName(path).c_str(), nullptr);
    return path;
  }
  static void Plugin(const std::string& folder, const std::string& name,
                     const char* build = KIVOTRA_TEST_PLUGIN) {
    ASSERT_TRUE(
        CopyFileW(WideFileName(build).c_str(), WideFileName(folder + "\\" + name).c_str(), FALSE))
        << name;
  }
  static std::string File(const std::string& folder, const std::string& name,
                          const std::string& bytes) {
    const std::string path = folder + "\\" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static void RemoveAll(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveAll(path);
        else
          DeleteFileW(WideFileName(path).c_str());
      } while (FindNextFileA(h, &data));
      FindClose(h);
    }
    RemoveDirectoryW(WideFileName(folder).c_str());
  }

  static std::vector<std::string> ListedNames(const moxSusie& susie) {
    std::vector<std::string> names;
    for (int i = 0; moxSPI* p = susie.GetPlugin(i); ++i) names.push_back(p->FileName);
    return names;
  }

  std::string FRoot, FFolder;
};

using Names = std::vector<std::string>;

TEST_F(SusieTest, KeepsTheUsablePluginsSortedByUnsignedBytes) {
  for (const char* name : {"ifnetpbm.spi", "ifbmp.spi", "IFJPEG.SPI", "noversion.spi"})
    Plugin(FFolder, name);
  Plugin(FFolder, "noinfo.spi", KIVOTRA_TEST_NOINFO_PLUGIN);
  File(FFolder, "BROKEN.SPI", "not a library");
  File(FFolder, "other.dll", "");
  Plugin(FFolder, "notaplugin.dll");  // only *.SPI files are plug-ins

  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  EXPECT_EQ(susie.PluginFolder(), FFolder);
  EXPECT_EQ(ListedNames(susie), (Names{"IFJPEG.SPI", "ifbmp.spi", "ifnetpbm.spi"}));
  EXPECT_EQ(susie.PluginCount(), 3);
  EXPECT_TRUE(susie.Enable());
  EXPECT_EQ(susie.GetPlugin(-1), nullptr);
  EXPECT_EQ(susie.GetPlugin(3), nullptr);
  EXPECT_EQ(susie.FindPlugin("ifbmp.spi"), susie.GetPlugin(1));
  EXPECT_EQ(susie.FindPlugin("IFBMP.SPI"), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(susie.GetPlugin(i)->Filter, kFilter);
  const std::string one = kFilter;
  EXPECT_EQ(susie.GetFilter(), one + "|" + one + "|" + one);
}

TEST_F(SusieTest, APluginFindsItsOwnDllsBesideItAndFailsQuietlyWithout) {
  Plugin(FFolder, "needsdep.spi", KIVOTRA_TEST_NEEDSDEP_PLUGIN);
  moxSusie without;
  without.SetPluginFolder(FFolder);
  EXPECT_EQ(without.PluginCount(), 0);
  EXPECT_FALSE(without.Enable());

  const std::string with = Folder("with");
  Plugin(with, "needsdep.spi", KIVOTRA_TEST_NEEDSDEP_PLUGIN);
  Plugin(with, "spidep.dll", KIVOTRA_TEST_DEP_DLL);
  moxSusie susie;
  susie.SetPluginFolder(with);
  EXPECT_EQ(ListedNames(susie), (Names{"needsdep.spi"}));
}

TEST_F(SusieTest, AnotherFolderOnlyAddsNamesNotYetLoaded) {
  Plugin(FFolder, "ifbmp.spi");
  const std::string second = Folder("b") + "\\";  // a final backslash gets no second one
  Plugin(second, "ifbmp.spi");
  Plugin(second, "nopattern.spi");

  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  moxSPI* first = susie.FindPlugin("ifbmp.spi");
  ASSERT_NE(first, nullptr);
  susie.SetPluginFolder(second);
  EXPECT_EQ(susie.FindPlugin("ifbmp.spi"), first);
  EXPECT_EQ(ListedNames(susie), (Names{"ifbmp.spi", "nopattern.spi"}));
  EXPECT_EQ(susie.FindPlugin("nopattern.spi")->Filter, "PBM|*.pbm|PGM and PPM");
  EXPECT_TRUE(susie.AddPlugin(second + "ifbmp.spi"));  // found again: nothing loaded
  EXPECT_FALSE(susie.AddPlugin(second + "missing.spi"));
  EXPECT_EQ(susie.PluginCount(), 2);
}

TEST_F(SusieTest, EnablingNeedsAPlugin) {
  moxSusie susie;
  susie.SetPluginFolder(Folder("empty"));
  EXPECT_EQ(susie.PluginCount(), 0);
  EXPECT_EQ(susie.GetFilter(), "");
  susie.SetEnable(true);
  EXPECT_FALSE(susie.Enable());

  Plugin(FFolder, "ifnetpbm.spi");
  const std::string pgm = File(FFolder, "a.pgm", kPgm);
  susie.SetPluginFolder(FFolder);
  EXPECT_TRUE(susie.Enable());
  susie.SetEnable(false);
  TBitmap bitmap;
  EXPECT_FALSE(susie.LoadPicture(pgm, bitmap));
  EXPECT_TRUE(susie.FileName().empty());  // no plug-in was asked
  susie.SetPluginFolder(FFolder);         // choosing a folder switches decoding on again
  EXPECT_TRUE(susie.Enable());
  EXPECT_FALSE(susie.LoadPicture(FFolder + "\\missing.pgm", bitmap));
  EXPECT_TRUE(susie.LoadPicture(pgm, bitmap));
}

TEST_F(SusieTest, AnEmptyFolderMeansTheCurrentOne) {
  Plugin(FFolder, "ifnetpbm.spi");
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(FFolder.c_str()));
  moxSusie susie;
  susie.SetPluginFolder("");
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(ListedNames(susie), (Names{"ifnetpbm.spi"}));
}

TEST_F(SusieTest, TheDefaultFolderIsTheRegistrysSystemFolder) {
  Plugin(FFolder, "ifnetpbm.spi");
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", 0,
                      nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  char old[MAX_PATH] = {};
  DWORD oldSize = sizeof old;
  const bool hadOld = RegQueryValueExA(key, "SysDir", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(old), &oldSize) == ERROR_SUCCESS;
  RegSetValueExA(key, "SysDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(FFolder.c_str()),
                 DWORD(FFolder.size() + 1));
  {
    moxSusie susie;
    EXPECT_EQ(susie.PluginFolder(), FFolder);
    EXPECT_EQ(ListedNames(susie), (Names{"ifnetpbm.spi"}));
    EXPECT_TRUE(susie.Enable());
  }
  RegDeleteValueA(key, "SysDir");
  {
    moxSusie susie;
    EXPECT_EQ(susie.PluginFolder(), "");
    EXPECT_EQ(susie.PluginCount(), 0);
    EXPECT_FALSE(susie.Enable());
  }
  if (hadOld) RegSetValueExA(key, "SysDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(old), oldSize);
  RegCloseKey(key);
}

struct Expected {
  const char* file;
  int bitCount;
  int colors;  // entries of the colour table, 0 for none
  int width, height;
  std::vector<std::uint32_t> pixels;  // rows from the top
};

const Expected kPictures[] = {
    {"a.pbm", 1, 2, 3, 2, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}},
    {"a.pgm", 8, 256, 2, 2, {0x000000, 0x808080, 0xFFFFFF, 0x070707}},
    {"a.ppm", 24, 0, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x0A141E}},
};

void ExpectPicture(const moxSusie& susie, const TBitmap& bitmap, const Expected& e) {
  EXPECT_EQ(susie.BitCount(), e.bitCount);
  const ColorTable* table = susie.GetColorTable();
  EXPECT_EQ(table ? int(table->Count()) : 0, e.colors);
  ASSERT_EQ(bitmap.Width(), e.width);
  ASSERT_EQ(bitmap.Height(), e.height);
  std::vector<std::uint32_t> got;
  for (int y = 0; y < e.height; ++y)
    got.insert(got.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + e.width);
  EXPECT_EQ(got, e.pixels);
}

class SusieDecodeTest : public SusieTest {
 protected:
  void SetUp() override {
    SusieTest::SetUp();
    File(FFolder, "a.pbm", kPbm);
    File(FFolder, "a.pgm", kPgm);
    File(FFolder, "a.ppm", kPpm);
  }
};

TEST_F(SusieDecodeTest, DecodesWithTheDepthAndColoursThePluginReports) {
  Plugin(FFolder, "ifnetpbm.spi");
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.file);
    TBitmap bitmap;
    ASSERT_TRUE(susie.LoadPicture(FFolder + "\\" + e.file, bitmap));
    EXPECT_TRUE(susie.Found());
    EXPECT_EQ(susie.Current(), susie.GetPlugin(0));
    ExpectPicture(susie, bitmap, e);
    if (e.colors == 2) {  // PBM's 0 is white
      EXPECT_EQ(susie.GetColorTable()->Entries[0].Red, 255);
      EXPECT_EQ(susie.GetColorTable()->Entries[1].Red, 0);
    }
    susie.SetColorTable(nullptr);  // the hand-over leaves the manager without one
    EXPECT_EQ(susie.GetColorTable(), nullptr);
  }
  // The preview goes through GetPreview, which this plug-in does not offer.
  susie.SetFileName(FFolder + "\\a.pgm");
  TBitmap preview;
  EXPECT_FALSE(susie.DecodePreview(preview));
  EXPECT_EQ(susie.Current()->LastError, -1);
  EXPECT_TRUE(preview.Empty());

  TBitmap bitmap;
  EXPECT_FALSE(susie.LoadPicture(File(FFolder, "a.txt", "hello"), bitmap));
  EXPECT_FALSE(susie.Found());
  EXPECT_EQ(susie.Current(), nullptr);
}

TEST_F(SusieDecodeTest, TheFirstPluginThatAcceptsDecidesEvenWhenItFails) {
  Plugin(FFolder, "ifnetpbm.spi");
  Plugin(FFolder, "IFFAIL.SPI");
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  TBitmap bitmap;
  EXPECT_FALSE(susie.LoadPicture(FFolder + "\\a.pgm", bitmap));
  EXPECT_TRUE(susie.Found());
  ASSERT_NE(susie.Current(), nullptr);
  EXPECT_EQ(susie.Current()->FileName, "IFFAIL.SPI");
  EXPECT_EQ(susie.Current()->LastError, 2);
  EXPECT_EQ(susie.GetColorTable(), nullptr);
  EXPECT_TRUE(bitmap.Empty());
}

TEST_F(SusieDecodeTest, AFileThatCannotBeOpenedIsAnOpenError) {
  Plugin(FFolder, "ifnetpbm.spi");
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  const std::string pgm = FFolder + "\\a.pgm";
  HANDLE locked =
      CreateFileW(WideFileName(pgm).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  TBitmap bitmap;
  EXPECT_THROW(susie.LoadPicture(pgm, bitmap), EFOpenError);
  CloseHandle(locked);
}

// One plug-in each, misbehaving as its name says.
TEST_F(SusieDecodeTest, PluginsThatBendTheRulesReadCorrectlyOrAreRefused) {
  struct Case {
    const char* plugin;
    const char* file;
    bool loads;
    int bitCount = 0;  // when the picture handed over is not of its file's depth
  } cases[] = {
      {"sizezero.spi", "a.ppm", true},
      {"sizezero.spi", "a.pbm", true},
      {"sizebeyond.spi", "a.ppm", false},
      {"sizebeyond.spi", "a.pgm", false},
      {"bitfields.spi", "a.ppm", true, 32},
      {"manycolors.spi", "a.pgm", true},
      {"manycolors.spi", "a.pbm", true},
      {"topdown.spi", "a.ppm", true},
      {"topdown.spi", "a.pbm", true},
      {"v5.spi", "a.pgm", true},
      {"v5bitfields.spi", "a.ppm", true, 32},
      {"core.spi", "a.pgm", true},
      {"core.spi", "a.ppm", true},
      {"nolockheader.spi", "a.pgm", false},
      {"nolockpixels.spi", "a.pgm", false},
      {"infotext.spi", "a.pbm", true},
      {"nolocktext.spi", "a.pbm", true},
      {"oneblock.spi", "a.pgm", false},
      {"noblocks.spi", "a.pgm", false},
      // The picture handed over decides its depth, whatever the info said.
      {"infodepth16.spi", "a.ppm", true},
      {"infodepth32767.spi", "a.ppm", true},
      {"infodepth32.spi", "a.ppm", true},
      {"infodepth24.spi", "a.pgm", true},
      {"infodepth1.spi", "a.ppm", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " " + c.file);
    const std::string folder = Folder(c.plugin + std::string(".d"));
    Plugin(folder, c.plugin);
    moxSusie susie;
    susie.SetPluginFolder(folder);
    ASSERT_EQ(susie.PluginCount(), 1);
    TBitmap bitmap;
    if (!c.loads) {
      // Said to be read, but broken: the file is NG with a reason that says so.
      try {
        susie.LoadPicture(FFolder + "\\" + c.file, bitmap);
        ADD_FAILURE() << "not refused";
      } catch (const ESourceFailed& e) {
        EXPECT_EQ(e.what(), "plug-in " + std::string(c.plugin) + " handed back a broken picture");
        EXPECT_NE(e.Reason().Japanese.find("壊れた画像"), std::string::npos);
      }
      EXPECT_EQ(susie.GetColorTable(), nullptr);
      continue;
    }
    ASSERT_TRUE(susie.LoadPicture(FFolder + "\\" + c.file, bitmap));
    for (Expected e : kPictures) {
      if (c.bitCount) e.bitCount = c.bitCount;
      if (std::string(e.file) == c.file) ExpectPicture(susie, bitmap, e);
    }
  }
}

TEST_F(SusieDecodeTest, PictureTextIsCopiedAndItsHandleFreed) {
  Plugin(FFolder, "infotext.spi");
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  susie.SetFileName(FFolder + "\\a.pbm");
  ASSERT_TRUE(susie.Found());
  moxSPI* plugin = susie.Current();
  ASSERT_TRUE(plugin->InfoText.has_value());
  EXPECT_EQ(*plugin->InfoText, "made by the test plug-in");
  EXPECT_EQ(plugin->Info.TextHandle, nullptr);
  EXPECT_EQ(plugin->Info.Width, 3);
  EXPECT_EQ(plugin->Info.ColorDepth, 1);

  // A text block that cannot be locked leaves no text, and is freed all the same.
  const std::string other = Folder("other");
  Plugin(other, "nolocktext.spi");
  moxSusie second;
  second.SetPluginFolder(other);
  ASSERT_EQ(second.PluginCount(), 1);
  second.GetPlugin(0)->InfoText = "from an earlier picture";
  second.SetFileName(FFolder + "\\a.pbm");
  ASSERT_TRUE(second.Found());
  EXPECT_FALSE(second.Current()->InfoText.has_value());
  EXPECT_EQ(second.Current()->Info.TextHandle, nullptr);
}

// A plug-in that faults, hangs or ends its process on one picture costs
// that picture alone: the next is read by the same plug-in in a fresh helper.
TEST_F(SusieDecodeTest, AFaultingPluginCostsOnlyTheFileItFaultedOn) {
  const std::string chosen = File(FFolder, "chosen.pgm", kPgm);
  struct Case {
    const char* plugin;
    const char* reason;
  } cases[] = {
      {"ifcrash.spi", "plug-in ifcrash.spi failed: access violation"},
      {"ifheapsmash.spi", "plug-in ifheapsmash.spi failed: heap corruption"},
      {"ifexitprocess.spi", "plug-in ifexitprocess.spi failed: ended the process (exit code 7)"},
      {"ifstackoverflow.spi", "plug-in ifstackoverflow.spi failed: stack overflow"},
      {"ifthrow.spi", "plug-in ifthrow.spi failed: aborted (an uncaught C++ exception or abort)"},
      {"ifillegal.spi", "plug-in ifillegal.spi failed: illegal instruction"},
      {"ifdivzero.spi", "plug-in ifdivzero.spi failed: division by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string folder = Folder(c.plugin + std::string(".d"));
    Plugin(folder, c.plugin);
    moxSusie susie;
    susie.SetPluginFolder(folder);
    ASSERT_EQ(susie.PluginCount(), 1);
    susie.Host().AnswerTimeout = 1500;
    TBitmap bitmap;
    EXPECT_TRUE(susie.LoadPicture(FFolder + "\\a.ppm", bitmap));
    try {
      susie.LoadPicture(chosen, bitmap);
      ADD_FAILURE() << "no failure";
    } catch (const ESourceFailed& e) {
      EXPECT_STREQ(e.what(), c.reason);
      EXPECT_NE(e.Reason().Japanese.find(c.plugin), std::string::npos) << e.Reason().Japanese;
    }
    EXPECT_EQ(susie.GetColorTable(), nullptr);
    for (const Expected& e : kPictures) {
      TBitmap next;
      ASSERT_TRUE(susie.LoadPicture(FFolder + "\\" + e.file, next)) << e.file;
      ExpectPicture(susie, next, e);
    }
  }
}

// A plug-in that does not answer costs one wait, not one a file: it is not
// asked again until the plug-ins are chosen again. One that reports
// progress for ever is ended all the same once a call takes CallLimit.
TEST_F(SusieDecodeTest, APluginThatDoesNotAnswerIsNotAskedAgain) {
  const std::string chosen = File(FFolder, "chosen.pgm", kPgm);
  for (const char* plugin : {"ifloop.spi", "ifsleepsupported.spi", "ifendlessprogress.spi"}) {
    SCOPED_TRACE(plugin);
    const std::string folder = Folder(plugin + std::string(".d"));
    Plugin(folder, plugin);
    moxSusie susie;
    susie.SetPluginFolder(folder);
    ASSERT_EQ(susie.PluginCount(), 1);
    susie.Host().AnswerTimeout = 1000;
    susie.Host().CallLimit = 2500;
    TBitmap bitmap;
    const DWORD start = GetTickCount();
    try {
      susie.LoadPicture(chosen, bitmap);
      ADD_FAILURE() << "no failure";
    } catch (const ESourceFailed& e) {
      EXPECT_EQ(e.what(),
                "plug-in " + std::string(plugin) + " did not answer (not asked again in this run)");
    }
    // Ended within its time, progress or none.
    EXPECT_LT(GetTickCount() - start, 4000u);
    const DWORD after = GetTickCount();
    for (const Expected& e : kPictures) {
      TBitmap next;
      EXPECT_FALSE(susie.LoadPicture(FFolder + "\\" + e.file, next)) << e.file;
      EXPECT_FALSE(susie.Found());
    }
    EXPECT_LT(GetTickCount() - after, 1000u);  // none of them waited
    susie.AskAgain();                          // the user chose the plug-ins again
    EXPECT_TRUE(susie.LoadPicture(FFolder + "\\a.pgm", bitmap));
  }
}

// Whatever a plug-in does in the helper, it finds no id of the program
// handed to it, and it cannot forge the program's answers: a thread that
// signals every event the helper holds makes no answer come early or
// twice. (That the helper cannot open the program is the system's to hold:
// Wine has no integrity levels.)
TEST_F(SusieDecodeTest, APluginCannotReachTheProgramOrForgeItsAnswers) {
  const std::string chosen = File(FFolder, "chosen.pgm", kPgm);
  Plugin(FFolder, "ifopenhost.spi");
  {
    moxSusie susie;
    susie.SetPluginFolder(FFolder);
    TBitmap bitmap;
    EXPECT_FALSE(susie.LoadPicture(chosen, bitmap));  // failed, not faulted
    EXPECT_EQ(susie.Current()->LastError, 2);
  }
  const std::string other = Folder("forge");
  Plugin(other, "forgeevents.spi");
  moxSusie susie;
  susie.SetPluginFolder(other);
  for (int round = 0; round < 4; ++round)
    for (const Expected& e : kPictures) {
      SCOPED_TRACE(e.file);
      TBitmap bitmap;
      ASSERT_TRUE(susie.LoadPicture(FFolder + "\\" + e.file, bitmap));
      ExpectPicture(susie, bitmap, e);
    }
}

TEST_F(SusieDecodeTest, AStopRequestEndsAPluginThatNeverReturnsWithinASecond) {
  Plugin(FFolder, "ifloop.spi");
  const std::string chosen = File(FFolder, "chosen.pgm", kPgm);
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  const DWORD start = GetTickCount();
  std::atomic<bool> stop{false};
  std::thread asker([&] {
    Sleep(300);
    stop = true;
  });
  TBitmap bitmap;
  EXPECT_THROW(susie.LoadPicture(chosen, bitmap, nullptr, {nullptr, &stop}), Exception);
  EXPECT_LT(GetTickCount() - start, 1300u);
  asker.join();
  EXPECT_TRUE(susie.LoadPicture(FFolder + "\\a.pgm", bitmap));
}

TEST_F(SusieDecodeTest, APluginThatFaultsAtStartIsLeftOutAndOverrunsCostNothing) {
  Plugin(FFolder, "ifinfofault.spi");
  Plugin(FFolder, "ifoverrun.spi");
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  EXPECT_EQ(ListedNames(susie), (Names{"ifoverrun.spi"}));
  EXPECT_EQ(susie.GetFilter(), kFilter);  // only the 80 bytes asked for are read
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.file);
    TBitmap bitmap;
    ASSERT_TRUE(susie.LoadPicture(FFolder + "\\" + e.file, bitmap));
    ExpectPicture(susie, bitmap, e);
    EXPECT_EQ(susie.Current()->Info.Width, e.width);
  }
}

// Under a memory budget a plug-in's picture counts as our own readers' do:
// one told to be larger than the budget is never asked for, and a helper
// that takes more than it may is ended.
TEST_F(SusieDecodeTest, APluginsPictureStaysWithinTheMemoryBudget) {
  const std::string chosen = File(FFolder, "chosen.pgm", kPgm);
  struct Case {
    const char* plugin;
    std::uint64_t atLeast;  // what the file is told to need
  } cases[] = {{"ifhuge.spi", std::uint64_t(20000) * 20000 * 4}, {"ifhog.spi", 64u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string folder = Folder(c.plugin + std::string(".d"));
    Plugin(folder, c.plugin);
    moxSusie susie;
    susie.SetPluginFolder(folder);
    TMemoryBudget budget(64u << 20);
    TMemoryAccount account{&budget};
    susie.Host().SetMemoryBudget(budget.Limit());
    TBitmap bitmap;
    try {
      susie.LoadPicture(chosen, bitmap, nullptr, {&account, nullptr});
      ADD_FAILURE() << "not refused";
    } catch (const EOutOfResources& e) {
      // "needs more memory than the memory budget (N MiB of 64 MiB)"
      EXPECT_EQ(e.Reason().Kind, FailureKind::OverBudget);
      const std::size_t open = e.Reason().English.find('(');
      ASSERT_NE(open, std::string::npos) << e.Reason().English;
      EXPECT_GE(std::stoull(e.Reason().English.substr(open + 1)), c.atLeast >> 20)
          << e.Reason().English;
      EXPECT_NE(e.Reason().English.find("of 64 MiB)"), std::string::npos) << e.Reason().English;
    }
    if (std::string(c.plugin) == "ifhog.spi") {
      EXPECT_TRUE(susie.LoadPicture(FFolder + "\\a.pgm", bitmap));  // a fresh helper
    }
  }
}

TEST_F(SusieTest, APluginAnsweringEveryIndexIsAskedForABoundedFilter) {
  Plugin(FFolder, "allindexes.spi");
  moxSusie susie;
  susie.SetPluginFolder(FFolder);
  ASSERT_EQ(susie.PluginCount(), 1);
  const std::string filter = susie.GetFilter();
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 2 * kMaxPluginFormats - 1);
  EXPECT_EQ(filter.substr(0, 18), "format 3|format 2|");
}

}  // namespace
