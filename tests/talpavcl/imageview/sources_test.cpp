// The picture control's sources together: a real plug-in DLL and a GV
// stand-in, each file reaching the source the fixed order gives.
#include "talpavcl/imageview/moxsuperimage.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gv_standin.h"
#include "platform/filename.h"
#include "platform/streams.h"

namespace {

const std::string kPpm =
    "P6\n2 2\n255\n" + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x0A\x14\x1E", 12);
constexpr char kAll[] = "すべてのﾌｧｲﾙ(*.*)|*.*";
constexpr char kBitmap[] = "ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.RGB;*.DIB";

std::string ReadText(const std::string& name) {
  std::vector<std::uint8_t> data;
  ReadWholeFile(name, data);
  return std::string(data.begin(), data.end());
}

class Sources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const StandInHome made =
        MakeStandInHome(KIVOTRA_GV_HOME, KIVOTRA_GV_STANDIN, KIVOTRA_TEST_PLUGIN);
    FHome = made.home;
    FGv = made.gv;
    FPlugins = made.plugins;
  }
  void SetUp() override {
    CloseStandIns();
    DeleteFileW(WideFileName(Home("received.txt")).c_str());
    DeleteFileW(WideFileName(Home("command-line.txt")).c_str());
    image.Gif().UseDelay = false;
    image.SetGVEnable(true);
    image.SetSusieEnable(true);
  }
  void TearDown() override { CloseStandIns(); }

  static std::string Home(const std::string& name) { return FHome + "\\" + name; }
  static std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Home(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Fixture(const char* name) {
    return FullPath(KIVOTRA_FIXTURE_DIR) + "\\batch\\" + name;
  }
  // What GV was asked to open since the last call.
  static std::string TakeReceived() {
    const std::string text = ReadText(Home("received.txt"));
    DeleteFileW(WideFileName(Home("received.txt")).c_str());
    return text;
  }

  moxSuperImage image{nullptr};
  static std::string FHome, FGv, FPlugins;
};
std::string Sources::FHome, Sources::FGv, Sources::FPlugins;

}  // namespace

TEST_F(Sources, EachFileGoesToTheSourceTheOrderGives) {
  image.SetGVPath(FGv);
  image.SetPluginFolder(FPlugins);
  ASSERT_TRUE(image.GVEnable());
  ASSERT_TRUE(image.SusieEnable());
  const std::string ppm = Write("picture.ppm", kPpm);
  // A GIF under a bitmap's name.
  const std::string gif = Write("animation.bmp", ReadText(Fixture("anim.gif")));
  const std::string bmp = Fixture("bits4.bmp");

  ASSERT_TRUE(image.LoadFile(gif));
  EXPECT_EQ(image.BitCount, 8);
  ASSERT_TRUE(image.LoadFile(ppm));
  EXPECT_EQ(image.BitCount, 24);
  EXPECT_EQ(image.GetColorTable(), nullptr);
  EXPECT_EQ(image.Picture().Width(), 2);
  EXPECT_EQ(image.Picture().ScanLine(0)[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(TakeReceived(), "") << "neither the GIF nor the plug-in's file reached GV";
  // Asked on their own, the outside readers leave a GIF file alone.
  EXPECT_EQ(image.LoadThroughOutside(gif), moxLoadEnd::NotTaken);
  EXPECT_EQ(TakeReceived(), "");

  // With GV on, a plain bitmap file goes through GV first.
  ASSERT_TRUE(image.LoadFile(bmp));
  EXPECT_EQ(image.BitCount, 4);
  ASSERT_NE(image.GetColorTable(), nullptr);
  EXPECT_EQ(image.GetColorTable()->Count(), 16u);
  EXPECT_EQ(TakeReceived(), "FileOpen(" + bmp + ")\nExitGV()\n");

  // Switched off, the bitmap reader reads it; the plug-in's file is read by no one.
  image.SetGVEnable(false);
  image.SetSusieEnable(false);
  ASSERT_TRUE(image.LoadFile(bmp));
  EXPECT_EQ(image.BitCount, 4);
  EXPECT_EQ(image.GetColorTable()->Count(), 16u);
  EXPECT_FALSE(image.LoadFile(ppm));
  ASSERT_TRUE(image.LoadFile(gif));
  EXPECT_EQ(TakeReceived(), "");
  EXPECT_EQ(image.LoadThroughOutside(bmp), moxLoadEnd::NotTaken);
  EXPECT_EQ(image.LoadThroughOutside(Home("missing.ppm")), moxLoadEnd::Failed);
}

// A load that GV might have done but for not answering says so; one that GV
// never had a part in does not. Ticked again, GV is asked again.
TEST_F(Sources, ALoadTellsWhenGVDidNotAnswer) {
  Write("behaviour.txt", "no-service");
  image.SetGVPath(FGv);
  image.SetSusieEnable(false);
  const std::string ppm = Write("picture.ppm", kPpm);
  // A whole screen descriptor, then an image cut short: the GIF decoder's.
  const char gif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x2C\x00";
  const std::string broken = Write("broken.gif", std::string(gif, sizeof gif - 1));
  EXPECT_FALSE(image.LoadFile(ppm));
  EXPECT_TRUE(image.LastLoadUnanswered());
  EXPECT_NE(ReadText(Home("command-line.txt")), "");
  DeleteFileW(WideFileName(Home("command-line.txt")).c_str());
  EXPECT_TRUE(image.LoadFile(Fixture("bits4.bmp")));
  EXPECT_FALSE(image.LastLoadUnanswered());
  EXPECT_FALSE(image.LoadFile(broken));
  EXPECT_FALSE(image.LastLoadUnanswered());
  EXPECT_FALSE(image.LoadFile(ppm));
  EXPECT_TRUE(image.LastLoadUnanswered());
  EXPECT_EQ(ReadText(Home("command-line.txt")), "") << "not started again";

  image.SetGVEnable(false);
  image.SetGVEnable(true);
  EXPECT_FALSE(image.LoadFile(ppm));
  EXPECT_NE(ReadText(Home("command-line.txt")), "") << "asked again";
  DeleteFileW(WideFileName(Home("behaviour.txt")).c_str());
}

TEST_F(Sources, TheSwitchesKeepTheirValueWhileTheSourcesDecide) {
  image.SetGVPath(Home("missing.exe"));
  image.SetGVEnable(true);
  EXPECT_TRUE(image.GVEnable());
  EXPECT_EQ(image.GetFilter().find("JPEG"), std::string::npos) << "no GV list";
  ASSERT_TRUE(image.LoadFile(Fixture("bits8.bmp")));
  EXPECT_EQ(ReadText(Home("command-line.txt")), "") << "GV was never started";

  image.SetGVEnable(false);
  image.SetGVPath(FGv);
  EXPECT_TRUE(image.GVEnable()) << "an existing program makes GV usable again";
  EXPECT_EQ(image.GetGVPath(), FGv);

  image.SetPluginFolder(FPlugins);
  EXPECT_EQ(image.GetPluginFolder(), FPlugins);
  EXPECT_TRUE(image.SusieEnable());
}

TEST_F(Sources, TheFilterOffersOneOfGVsListThePluginsListAndGif) {
  image.SetGVPath(FGv);
  image.SetPluginFolder(FPlugins);
  const std::string plugins = "PBM|*.pbm|PGM and PPM|*.pgm;*.ppm";
  const std::string gvList = image.GetFilter().substr(std::string(kAll).size() + 1);
  EXPECT_EQ(gvList.rfind(kBitmap, 0), 0u) << "GV's list starts with its own bitmap entry";
  EXPECT_NE(gvList.find("|JPEG|"), std::string::npos);

  image.SetGVEnable(false);
  EXPECT_EQ(image.GetFilter(), std::string(kAll) + "|" + kBitmap + "|" + plugins);
  image.SetSusieEnable(false);
  EXPECT_EQ(image.GetFilter(), std::string(kAll) + "|" + kBitmap + "|GIF|*.GIF");
  // The properties do not count, the sources' own switches do.
  image.SetGVPath(Home("missing.exe"));
  image.SetGVEnable(true);
  EXPECT_EQ(image.GetFilter(), std::string(kAll) + "|" + kBitmap + "|GIF|*.GIF");
}

TEST(SourcesWithout, OwnReadersOnlyHasNoOutsideSource) {
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  image.SetGVEnable(true);
  image.SetSusieEnable(true);
  image.SetPluginFolder("C:\\");
  EXPECT_FALSE(image.OutsideSourceOn());
  EXPECT_EQ(image.GetGVPath(), "");
  EXPECT_EQ(image.GetFilter(), std::string(kAll) + "|" + kBitmap + "|GIF|*.GIF");
}
