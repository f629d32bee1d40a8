// The registry reader against keys this test writes, under both roots.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/registry.h"

namespace {

// SetUp creates this key under the root being tested, and TearDown deletes it again.
constexpr char kTestKey[] = "Software\\Kivotra tests\\registry";

struct Value {
  const char* name;
  DWORD type;
  std::string bytes;  // as stored, terminating NUL included or not
};

class RegistryTest : public testing::TestWithParam<HKEY> {
 protected:
  // Writing under HKEY_LOCAL_MACHINE usually needs elevated rights, so a refused key skips the
  // test for that root instead of failing it.
  void SetUp() override {
    if (RegCreateKeyExA(GetParam(), kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey,
                        nullptr) != ERROR_SUCCESS)
      GTEST_SKIP() << "cannot write test key " << kTestKey << " under this root";
  }
  // googletest runs TearDown after a skipped SetUp too; a null FKey then means there is nothing to
  // close or delete.
  void TearDown() override {
    if (!FKey) return;
    RegCloseKey(FKey);
    // RegDeleteKeyA refuses a key that has subkeys. The tests add only values, and these go with
    // the key.
    RegDeleteKeyA(GetParam(), kTestKey);
  }
  // A failed ASSERT here leaves Store but not the calling test, which carries on with its next
  // statement.
  void Store(const Value& v) {
    ASSERT_EQ(RegSetValueExA(FKey, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                             DWORD(v.bytes.size())),
              ERROR_SUCCESS);
  }
  HKEY FKey = nullptr;
};

TEST_P(RegistryTest, ReadsStringValuesAndRefusesOthers) {
  // Set in this process so that the REG_EXPAND_SZ value has a known expansion, C:\Tools\gv.exe.
  SetEnvironmentVariableA("KIVOTRA_REG_TEST", "C:\\Tools");
  const std::string nul(1, '\0');
  const std::string path = "C:\\Program Files\\GV\\gv.exe";
  // The pairs 83 65, 83 58 and 83 67 are テ, ス and ト; the reader has to give them back as UTF-8.
  const std::string katakana = "\x83\x65\x83\x58\x83\x67\\gv.exe";  // code page 932
  const std::vector<Value> stored = {
      {"", REG_SZ, path + nul},  // the default value
      {"unterminated", REG_SZ, "abc"},
      {"empty", REG_SZ, nul},
      {"expand", REG_EXPAND_SZ, "%KIVOTRA_REG_TEST%\\gv.exe" + nul},
      {"code page 932", REG_SZ, katakana + nul},
      {"number", REG_DWORD, std::string("\1\0\0\0", 4)},
      {"binary", REG_BINARY, "ab"},
  };
  // Runs parallel to stored, so both need the same order and length. A nullptr marks a value
  // ReadString must refuse because its type is no string.
  const char* const expected[] = {path.c_str(),     "abc",   "",     "C:\\Tools\\gv.exe",
                                  "テスト\\gv.exe", nullptr, nullptr};
  for (const Value& v : stored) Store(v);
  // Letters of no ANSI code page come through whole, as UTF-8.
  const wchar_t unfit[] = L"C:\\ツール-ü-한\\gv.exe";
  // The size is in bytes, not characters, and sizeof counts the terminating wide NUL as well.
  ASSERT_EQ(
      RegSetValueExW(FKey, L"unfit", 0, REG_SZ, reinterpret_cast<const BYTE*>(unfit), sizeof unfit),
      ERROR_SUCCESS);

  TRegistry registry(GetParam());
  // The key was created without a leading backslash, so this also checks that OpenKeyReadOnly
  // accepts one.
  ASSERT_TRUE(registry.OpenKeyReadOnly(std::string("\\") + kTestKey));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // The marker text shows that a refused read leaves the caller's string as it was.
    std::string value = "untouched";
    EXPECT_EQ(registry.ReadString(stored[i].name, value), expected[i] != nullptr) << stored[i].name;
    EXPECT_EQ(value, expected[i] ? expected[i] : "untouched") << stored[i].name;
  }
  std::string value;
  EXPECT_TRUE(registry.ReadString("unfit", value));
  EXPECT_EQ(value, "C:\\ツール-ü-한\\gv.exe");
  EXPECT_FALSE(registry.ReadString("missing", value));
  registry.CloseKey();
  // The default value was readable above, so this failure can come only from the closed key.
  EXPECT_FALSE(registry.ReadString("", value));
}

TEST_P(RegistryTest, AMissingKeyIsNotCreated) {
  const std::string missing = std::string(kTestKey) + "\\missing";
  TRegistry registry(GetParam());
  EXPECT_FALSE(registry.OpenKeyReadOnly(missing));
  std::string value;
  EXPECT_FALSE(registry.ReadString("", value));
  HKEY probe = nullptr;
  // Asks the API directly, since a key created by the failed open would not show through
  // TRegistry.
  EXPECT_NE(RegOpenKeyExA(GetParam(), missing.c_str(), 0, KEY_READ, &probe), ERROR_SUCCESS);
  if (probe) RegCloseKey(probe);
}

INSTANTIATE_TEST_SUITE_P(Roots, RegistryTest,
                         testing::Values(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE),
                         [](const testing::TestParamInfo<HKEY>& info) {
                           return info.param == HKEY_CURRENT_USER ? "CurrentUser" : "LocalMachine";
                         });

}  // namespace
