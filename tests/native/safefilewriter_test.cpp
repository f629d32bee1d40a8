// The writer behind every output: what a plain write would keep, it keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/safefilewriter.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Gives both platforms' process ids one type, so that SetUp can build the folder name without a
// switch of its own.
long ProcessId() {
#ifdef _WIN32
  return long(_getpid());
#else
  return long(getpid());
#endif
}

// Gives each test an empty folder of its own and removes it afterwards. Tests write through
// WriteFile, compare contents with Read, and use EntryCount to show that no temporary file stayed
// behind.
class SafeFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id too: other builds on this machine run the same tests.
    dir_ = fs::temp_directory_path() /
           (std::string("kivotra-writer-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
            std::to_string(ProcessId()));
    // Leftovers of an earlier run under the same name would upset EntryCount, so they go before
    // the folder is made.
    Clean();
    fs::create_directories(dir_);
  }
  void TearDown() override { Clean(); }
  // Windows removes no read-only file.
  void Clean() const {
    // With an error code, a folder that does not exist yet gives an empty loop instead of an
    // exception, which SetUp relies on.
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ignored))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  // True only when both steps succeed. After a failed Write, Commit is not called and the writer
  // is destroyed uncommitted.
  static bool WriteFile(const std::string& name, const std::string& text) {
    TSafeFileWriter file(name);
    return file.Write(text.data(), text.size()) && file.Commit();
  }
  // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
  // empty string.
  static std::string Read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  std::size_t EntryCount() const {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir_); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  fs::path dir_;
};

}  // namespace

TEST_F(SafeFileWriterTest, AWriteProtectedFileIsNotReplaced) {
  const std::string name = In("kept.bmp");
  std::ofstream(name) << "old";
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(IsWriteProtected(name));
  EXPECT_FALSE(WriteFile(name, "new"));
  EXPECT_EQ(Read(name), "old");
  // One entry means the refused write left no temporary file next to the original.
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_FALSE(IsWriteProtected(In("missing.bmp")));
}

#ifndef _WIN32
TEST_F(SafeFileWriterTest, TheReplacingFileKeepsTheMode) {
  const std::string name = In("shared.bmp");
  std::ofstream(name) << "old";
  // Group write is the telling bit: a usual umask of 022 takes it from a newly created file, so a
  // replacement with default permissions would fail here.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read;
  fs::permissions(name, mode);
  ASSERT_TRUE(WriteFile(name, "new"));
  EXPECT_EQ(Read(name), "new");
  EXPECT_EQ(fs::status(name).permissions(), mode);
}

// The link stays a link; what it points at is replaced.
TEST_F(SafeFileWriterTest, ASymbolicLinkIsWrittenThrough) {
  fs::create_directories(dir_ / "real");
  std::ofstream(In("real/target.bmp")) << "old";
  // A relative link target counts from the link's own folder, not from the current directory.
  fs::create_symlink("real/target.bmp", dir_ / "link.bmp");
  // This target does not exist yet, so writing through the link has to create it.
  fs::create_symlink("real/new.bmp", dir_ / "dangling.bmp");
  ASSERT_TRUE(WriteFile(In("link.bmp"), "new"));
  ASSERT_TRUE(WriteFile(In("dangling.bmp"), "made"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.bmp"));
  EXPECT_EQ(Read(In("real/target.bmp")), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.bmp"));
  EXPECT_EQ(Read(In("real/new.bmp")), "made");
}
#endif

// The longest name a folder takes is writable: the temporary one is no longer.
TEST_F(SafeFileWriterTest, EveryLegalNameCanBeWritten) {
  // With the common limit of 255 bytes for a name, adding six characters to one of 250 would
  // already be too long.
  for (std::size_t length : {1u, 8u, 200u, 250u}) {
    const std::string name = In(std::string(length - 1, 'n') + "x");
    ASSERT_TRUE(WriteFile(name, "data")) << length;
    EXPECT_EQ(Read(name), "data") << length;
    // The first write creates the file; this one replaces it, which is a separate path to check.
    ASSERT_TRUE(WriteFile(name, "again")) << length;
    EXPECT_EQ(Read(name), "again") << length;
    fs::remove(name);
  }
}

TEST_F(SafeFileWriterTest, NothingIsLeftBesideTheTarget) {
  {
    TSafeFileWriter abandoned(In("abandoned.bmp"));
    ASSERT_TRUE(abandoned.IsOpen());
    ASSERT_TRUE(abandoned.Write("x", 1));
  }
  // The writer's scope ended without Commit, so neither the target nor a temporary file may
  // remain.
  EXPECT_EQ(EntryCount(), 0u);
  ASSERT_TRUE(WriteFile(In("a.bmp"), "a"));
  ASSERT_TRUE(WriteFile(In("a.bmp"), "b"));
  EXPECT_EQ(EntryCount(), 1u);
}
