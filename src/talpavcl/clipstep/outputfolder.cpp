/*
 * Fixes the output folder's name against a base folder and makes sure the folder exists, leaving
 * the "beside each source" case untouched in both steps.
 */
#include "outputfolder.h"

#include "platform/pathname.h"

OutputFolder OutputFolder::Resolved(const std::string& base) const {
  return Beside() ? *this : OutputFolder(AbsoluteName(FFolder, base));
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
  // Reached only when nothing has the name, so `mayCreate`, which may ask the user, is not called
  // for a folder already there.
  if (!mayCreate()) return FolderReadiness::Declined;
  // Shards of one list started at once make their folder together.
  return CreateFolder(folder.Folder()) || IsFolder(folder.Folder()) ? FolderReadiness::Ready
                                                                    : FolderReadiness::CannotCreate;
}
