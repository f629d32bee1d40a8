// Where a run's cut-outs go, and that place made ready once before the run.
#pragma once
#include <functional>
#include <string>
#include <utility>

// Into one folder, or beside each source. An empty text typed for the
// folder means beside each source; once made, a folder is never an empty
// name, so no folder resolves to "beside" by accident ("Z:" under Wine is
// the current folder of drive Z:).
class OutputFolder {
 public:
  static OutputFolder BesideEachSource() { return OutputFolder(); }
  // What the user gave: "" is beside each source, anything else a folder.
  static OutputFolder Named(const std::string& text) { return OutputFolder(text); }

  bool Beside() const { return FFolder.empty(); }
  // The folder's name as given; "" when beside each source.
  const std::string& Folder() const { return FFolder; }
  // The folder against `base`, the folder the run started in.
  OutputFolder Resolved(const std::string& base) const;

 private:
  OutputFolder() = default;
  explicit OutputFolder(std::string folder) : FFolder(std::move(folder)) {}
  std::string FFolder;
};

enum class FolderReadiness {
  Ready,         // beside each source, an existing folder, or just created
  Declined,      // missing, and `mayCreate` said no
  CannotCreate,  // missing, and creating it failed
  NotAFolder,    // the name is taken by something else
  TooLong,       // longer than the system takes: neither found nor made
};

// Before a run, once: the output folder, created on `mayCreate`'s yes when
// it is missing. Only that one folder is made; its parent must exist.
FolderReadiness PrepareOutputFolder(const OutputFolder& folder,
                                    const std::function<bool()>& mayCreate);
