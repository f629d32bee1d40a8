// What the user reads when a plug-in's call does not come back.
#include <gtest/gtest.h>

#include "talpavcl/susie/pluginfault.h"

TEST(PluginFault, TheCodeAHelperEndedWithNamesTheFault) {
  struct Case {
    std::uint32_t code;
    PluginFault fault;
    const char* english;
    const char* japanese;
  } cases[] = {
      {0xC0000005, PluginFault::AccessViolation, "plug-in ifpng.spi failed: access violation",
       "プラグイン ifpng.spi が異常終了しました: アクセス違反"},
      {0xC0000374, PluginFault::HeapCorrupted, "plug-in ifpng.spi failed: heap corruption",
       "プラグイン ifpng.spi が異常終了しました: ヒープの破壊"},
      {0xE06D7363, PluginFault::CppException, "plug-in ifpng.spi failed: C++ exception",
       "プラグイン ifpng.spi が異常終了しました: C++ の例外"},
      {0xC0000135, PluginFault::OtherException, "plug-in ifpng.spi failed: exception 0xC0000135",
       "プラグイン ifpng.spi が異常終了しました: 例外 0xC0000135"},
      {0, PluginFault::Exited, "plug-in ifpng.spi failed: ended the process (exit code 0)",
       "プラグイン ifpng.spi がプロセスを終了しました (終了コード 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(FaultOfCode(c.code), c.fault);
    const PluginFailure failure{"ifpng.spi", FaultOfCode(c.code), c.code};
    EXPECT_EQ(PluginFailureText(failure), c.english);
    EXPECT_EQ(PluginFailureTextJapanese(failure), c.japanese);
  }
  const PluginFailure hung{"ifpng.spi", PluginFault::NoAnswer};
  EXPECT_EQ(PluginFailureText(hung),
            "plug-in ifpng.spi did not answer (not asked again in this run)");
  EXPECT_EQ(PluginFailureTextJapanese(hung),
            "プラグイン ifpng.spi が応答しません（以後は使いません）");
  const PluginFailure broken{"ifpng.spi", PluginFault::BrokenPicture};
  EXPECT_EQ(PluginFailureText(broken), "plug-in ifpng.spi handed back a broken picture");
  EXPECT_EQ(PluginFailureTextJapanese(broken), "プラグイン ifpng.spi が壊れた画像を返しました");
}
