#include "outputentry.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ScopedFolder& ScopedFolder::operator=(ScopedFolder&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) close(FFd);
    FFd = std::exchange(other.FFd, -1);
  }
  return *this;
}

ScopedFolder::~ScopedFolder() {
  if (FFd >= 0) close(FFd);
}

namespace {

// The system follows links as deep as this.
constexpr int kMaxLinks = 40;

ScopedFolder OpenFolder(int at, const std::string& name) {
  return ScopedFolder(openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// "a/b" gives "a" and "b", "b" gives "." and "b", "/b" gives "/" and "b";
// "a/" names the folder itself.
void SplitName(const std::string& name, std::string& folder, std::string& entry) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    entry = name;
  } else {
    folder = slash == 0 ? "/" : name.substr(0, slash);
    entry = name.substr(slash + 1);
  }
  if (entry.empty()) entry = ".";
}

// In a sticky folder anyone may write to, a link is followed only when it
// is the follower's own or the folder owner's: one planted by another user
// could send the write anywhere that user may not write.
bool MayFollow(int folder, const struct stat& link) {
  struct stat st;
  if (fstat(folder, &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

bool ReadLink(int folder, const std::string& name, std::string& target) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t n = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || std::size_t(n) >= buffer.size()) return false;
  target.assign(buffer.data(), std::size_t(n));
  return true;
}

}  // namespace

OutputCheck FindOutputEntry(const std::string& fileName, OutputEntry& entry) {
  entry = OutputEntry();
  std::string folder;
  SplitName(fileName, folder, entry.Name);
  entry.Folder = OpenFolder(AT_FDCWD, folder);
  if (!entry.Folder) return OutputCheck::Writable;  // the write itself will fail and say so
  for (int links = 0;; ++links) {
    struct stat st;
    if (fstatat(entry.Folder.get(), entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return links > 0 && errno == ENOENT ? OutputCheck::LinkNotFollowed : OutputCheck::Writable;
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode)) return OutputCheck::NotRegularFile;
      entry.Exists = true;
      entry.Key = FileKeyOfStat(st);
      entry.Mode = unsigned(st.st_mode & 07777);
      entry.Owner = unsigned(st.st_uid);
      entry.Group = unsigned(st.st_gid);
      // An administrator is stopped only by a file without any write permission.
      if ((st.st_mode & 0222) == 0) return OutputCheck::WriteProtected;
      if (faccessat(entry.Folder.get(), entry.Name.c_str(), W_OK, AT_EACCESS) != 0 &&
          errno == EACCES)
        return OutputCheck::WriteProtected;
      return OutputCheck::Writable;
    }
    std::string target, targetFolder, targetName;
    if (links == kMaxLinks || !MayFollow(entry.Folder.get(), st) ||
        !ReadLink(entry.Folder.get(), entry.Name, target))
      return OutputCheck::LinkNotFollowed;
    SplitName(target, targetFolder, targetName);
    ScopedFolder next = OpenFolder(entry.Folder.get(), targetFolder);
    if (!next) return OutputCheck::LinkNotFollowed;  // dangling
    entry.Folder = std::move(next);
    entry.Name = targetName;
  }
}
