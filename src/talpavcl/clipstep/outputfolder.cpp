#include "outputfolder.h"

#include "platform/pathname.h"

OutputFolder OutputFolder::Resolved(const std::string& base) const {
  return Beside() ? *this : OutputFolder(AbsoluteName(FFolder, base));
}

std::string OutputFolder::OutputFor(const std::string& source) const {
  std::string result = Beside() ? source : JoinPath(FFolder, source.substr(FileNameStart(source)));
  const std::size_t nameStart = FileNameStart(result);
  const std::size_t dot = result.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) result.erase(dot);
  return result + ".bmp";
}

FolderReadiness PrepareOutputFolder(const OutputFolder& folder,
                                    const std::function<bool()>& mayCreate) {
  if (folder.Beside()) return FolderReadiness::Ready;
  switch (KindOf(folder.Folder())) {
    case PathKind::Folder: return FolderReadiness::Ready;
    case PathKind::File:
    case PathKind::Other: return FolderReadiness::NotAFolder;
    case PathKind::TooLong: return FolderReadiness::TooLong;
    case PathKind::Missing: break;
  }
  if (!mayCreate()) return FolderReadiness::Declined;
  return CreateFolder(folder.Folder()) ? FolderReadiness::Ready : FolderReadiness::CannotCreate;
}
