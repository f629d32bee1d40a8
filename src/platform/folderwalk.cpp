/*
 * Walks a folder tree depth first and hands each file to a callback. Entries lists one folder by
 * the system's own calls and drops the links that must not be followed; Walk sorts that list,
 * calls back for files and calls itself for folders. WalkFolder starts it with the folder's real
 * name, which the link test needs outside Windows.
 */
#include "folderwalk.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "filename.h"
#include "pathname.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

struct Found {
  std::string Name;
  bool Folder;
};

#ifdef _WIN32
constexpr char kSeparator = '\\';

std::vector<Found> Entries(const std::string& folder, const std::string&) {
  std::vector<Found> entries;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(WideFileName(JoinPath(folder, "*")).c_str(), FindExInfoBasic,
                                       &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = FileNameFromWide(data.cFileName);
    // Passing over every reparse point, file or folder, keeps a junction from leading the walk out
    // of the tree or round in a circle.
    if (name == "." || name == ".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}
#else
constexpr char kSeparator = '/';

std::string RealName(const std::string& name) {
  // Given no buffer, realpath allocates one, which has to be freed here.
  char* real = realpath(name.c_str(), nullptr);
  if (!real) return "";
  const std::string result = real;
  std::free(real);
  return result;
}

// `root`: the walked folder's real name, that links must stay inside.
std::vector<Found> Entries(const std::string& folder, const std::string& root) {
  std::vector<Found> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = JoinPath(folder, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      const std::string target = RealName(path);
      // The character after the root must be a slash: for "/a/pics" the target "/a/pics2/x.png"
      // begins alike but lies outside. A root of "/" already ends in one.
      const bool inside = target.size() > root.size() &&
                          target.compare(0, root.size(), root) == 0 &&
                          (root.back() == '/' || target[root.size()] == '/');
      // stat replaces the link's own data with its target's, so a link to a folder is dropped
      // here.
      if (!inside || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) entries.push_back({name, S_ISDIR(st.st_mode)});
  }
  closedir(dir);
  return entries;
}
#endif

void Walk(const std::string& folder, const std::string& subfolder, const std::string& root,
          const std::function<void(const std::string&, const std::string&)>& found) {
  // The whole list is read and its handle closed before going deeper. Files the callback adds to
  // this folder are therefore not visited, while those added to a folder not yet reached are.
  std::vector<Found> entries = Entries(folder, root);
  std::sort(entries.begin(), entries.end(),
            [](const Found& a, const Found& b) { return a.Name < b.Name; });
  for (const Found& entry : entries) {
    const std::string path = JoinPath(folder, entry.Name);
    // Files and folders are sorted together: "a.png", then all of folder "b", then "c.png". A file
    // in "c" below "b" gets the subfolder "b/c", with a backslash on Windows.
    if (entry.Folder)
      Walk(path, subfolder.empty() ? entry.Name : subfolder + kSeparator + entry.Name, root, found);
    else
      found(path, subfolder);
  }
}

}  // namespace

void WalkFolder(const std::string& folder,
                const std::function<void(const std::string&, const std::string&)>& found) {
#ifdef _WIN32
  const std::string root;
#else
  const std::string root = RealName(folder);
  // Entries reads the root's last character, so an empty one must not get that far.
  if (root.empty()) return;
#endif
  Walk(folder, "", root, found);
}
