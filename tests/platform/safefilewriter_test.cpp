// The writer behind every output: what a plain write would keep, it keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/safefilewriter.h"

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

long ProcessId() {
#ifdef _WIN32
  return long(_getpid());
#else
  return long(getpid());
#endif
}

class SafeFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id too: other builds on this machine run the same tests.
    FDir = fs::temp_directory_path() /
           (std::string("kivotra-writer-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
            std::to_string(ProcessId()));
    Clean();
    fs::create_directories(FDir);
  }
  void TearDown() override { Clean(); }
  // Windows removes no read-only file.
  void Clean() const {
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(FDir, ignored))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(FDir, ignored);
  }
  std::string In(const std::string& name) const { return (FDir / name).string(); }
  static bool WriteFile(const std::string& name, const std::string& text) {
    TSafeFileWriter file(name);
    return file.Write(text.data(), text.size()) && file.Commit();
  }
  static std::string Read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  std::size_t EntryCount() const {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(FDir); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  fs::path FDir;
};

}  // namespace

TEST_F(SafeFileWriterTest, AWriteProtectedFileIsNotReplaced) {
  const std::string name = In("kept.bmp");
  std::ofstream(name) << "old";
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(CheckOutput(name), OutputCheck::WriteProtected);
  EXPECT_FALSE(WriteFile(name, "new"));
  EXPECT_EQ(Read(name), "old");
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_EQ(CheckOutput(In("missing.bmp")), OutputCheck::Writable);
}

#ifndef _WIN32
TEST_F(SafeFileWriterTest, TheReplacingFileKeepsTheMode) {
  const std::string name = In("shared.bmp");
  std::ofstream(name) << "old";
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read;
  fs::permissions(name, mode);
  ASSERT_TRUE(WriteFile(name, "new"));
  EXPECT_EQ(Read(name), "new");
  EXPECT_EQ(fs::status(name).permissions(), mode);
}

// The user's own link stays a link; what it points at is replaced.
TEST_F(SafeFileWriterTest, AnOwnLinkIsWrittenThrough) {
  fs::create_directories(FDir / "real");
  std::ofstream(In("real/target.bmp")) << "old";
  fs::create_symlink("real/target.bmp", FDir / "link.bmp");
  fs::create_symlink("link.bmp", FDir / "chain.bmp");
  ASSERT_TRUE(WriteFile(In("link.bmp"), "new"));
  EXPECT_TRUE(fs::is_symlink(FDir / "link.bmp"));
  EXPECT_EQ(Read(In("real/target.bmp")), "new");
  ASSERT_TRUE(WriteFile(In("chain.bmp"), "again"));
  EXPECT_EQ(Read(In("real/target.bmp")), "again");
  EXPECT_EQ(EntryCount(), 3u);
}

// What is no regular file is left as it is, also at the end of a link;
// a dangling link makes nothing, nor does one that loops.
TEST_F(SafeFileWriterTest, WhatIsNoRegularFileOrDanglesIsRefusedUntouched) {
  fs::create_directories(FDir / "folder.bmp");
  ASSERT_EQ(mkfifo(In("pipe.bmp").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", FDir / "null.bmp");
  fs::create_symlink("folder.bmp", FDir / "tofolder.bmp");
  fs::create_symlink("folder.bmp/", FDir / "slash.bmp");
  fs::create_symlink("nowhere/new.bmp", FDir / "dangling.bmp");
  fs::create_symlink("new.bmp", FDir / "dangling2.bmp");
  fs::create_symlink("loop.bmp", FDir / "loop.bmp");
  const struct {
    const char* name;
    OutputCheck check;
  } cases[] = {
      {"folder.bmp", OutputCheck::NotRegularFile},
      {"pipe.bmp", OutputCheck::NotRegularFile},
      {"null.bmp", OutputCheck::NotRegularFile},
      {"tofolder.bmp", OutputCheck::NotRegularFile},
      {"slash.bmp", OutputCheck::NotRegularFile},
      {"dangling.bmp", OutputCheck::LinkNotFollowed},
      {"dangling2.bmp", OutputCheck::LinkNotFollowed},
      {"loop.bmp", OutputCheck::LinkNotFollowed},
  };
  const std::size_t entries = EntryCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckOutput(In(c.name)), c.check);
    TSafeFileWriter file(In(c.name));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Write("x", 1) && file.Commit());
  }
  EXPECT_EQ(EntryCount(), entries);
  EXPECT_FALSE(fs::exists(FDir / "new.bmp"));
  EXPECT_TRUE(fs::is_fifo(FDir / "pipe.bmp"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A link that takes the name while the file is written is replaced itself.
TEST_F(SafeFileWriterTest, ALinkSwappedInMeanwhileIsNotWrittenThrough) {
  std::ofstream(In("victim.txt")) << "victim";
  std::ofstream(In("a.bmp")) << "old";
  TSafeFileWriter file(In("a.bmp"));
  ASSERT_TRUE(file.Write("new", 3));
  fs::remove(FDir / "a.bmp");
  fs::create_symlink("victim.txt", FDir / "a.bmp");
  ASSERT_TRUE(file.Commit());
  EXPECT_FALSE(fs::is_symlink(FDir / "a.bmp"));
  EXPECT_EQ(Read(In("a.bmp")), "new");
  EXPECT_EQ(Read(In("victim.txt")), "victim");
}

// In a sticky folder anyone may write to, a link is followed only when it
// is our own or the folder owner's, as the system's own protection rules.
TEST_F(SafeFileWriterTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  fs::create_directories(FDir / "shared");
  ASSERT_EQ(chmod(In("shared").c_str(), 01777), 0);
  std::ofstream(In("victim.txt")) << "victim";
  const std::string planted = In("shared/planted.bmp"), own = In("shared/own.bmp");
  fs::create_symlink("../victim.txt", planted);
  ASSERT_EQ(lchown(planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::create_symlink("../victim.txt", own);
  EXPECT_EQ(CheckOutput(planted), OutputCheck::LinkNotFollowed);
  EXPECT_FALSE(WriteFile(planted, "new"));
  EXPECT_EQ(Read(In("victim.txt")), "victim");
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(CheckOutput(own), OutputCheck::Writable);
  ASSERT_TRUE(WriteFile(own, "ours"));
  EXPECT_EQ(Read(In("victim.txt")), "ours");

  // The folder's owner's links are trusted there too.
  ASSERT_EQ(chown(In("shared").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(CheckOutput(planted), OutputCheck::Writable);
  // Not sticky: a link there is as good as the folder it is in.
  ASSERT_EQ(chown(In("shared").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(In("shared").c_str(), 0777), 0);
  EXPECT_EQ(CheckOutput(planted), OutputCheck::Writable);
}
#endif

// The longest name a folder takes is writable: the temporary one is no longer.
TEST_F(SafeFileWriterTest, EveryLegalNameCanBeWritten) {
  for (std::size_t length : {1u, 8u, 200u, 250u}) {
    const std::string name = In(std::string(length - 1, 'n') + "x");
    ASSERT_TRUE(WriteFile(name, "data")) << length;
    EXPECT_EQ(Read(name), "data") << length;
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
  EXPECT_EQ(EntryCount(), 0u);
  ASSERT_TRUE(WriteFile(In("a.bmp"), "a"));
  ASSERT_TRUE(WriteFile(In("a.bmp"), "b"));
  EXPECT_EQ(EntryCount(), 1u);
}

// A program killed while it put a file in place leaves its temporary file
// under a name; the next write into that folder removes it, and only it:
// what another writer still holds, what is no bitmap, what has another
// name shape stays.
TEST_F(SafeFileWriterTest, ATemporaryFileAKilledWriterLeftGoesAtTheNextWriteThere) {
  const std::string stale = In(".a.bmp.k3j9x0"), empty = In(".b.bmp.000000");
  const std::string held = In(".c.bmp.zzzzzz");
  const std::vector<std::string> kept = {held, In(".notes.abcdef"), In(".a.bmp.k3j9x"),
                                         In("x.bmp.abcdef"), In(".a.bmp.k3j9x0.bmp")};
  for (const std::string& name : {stale, held, kept[2], kept[3], kept[4]})
    std::ofstream(name, std::ios::binary) << "BM\x36\x00";
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(kept[1], std::ios::binary) << "my own notes";
#ifdef _WIN32
  // Held as a writer of ours holds it.
  const HANDLE holder =
      CreateFileW(fs::path(held).wstring().c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
#else
  const int holder = open(held.c_str(), O_WRONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
#endif
  ASSERT_TRUE(WriteFile(In("d.bmp"), "BMd"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(empty));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_EQ(Read(In("d.bmp")), "BMd");
#ifdef _WIN32
  CloseHandle(holder);
#else
  close(holder);
#endif
}
