/*
 * Keeps the loaded plug-ins in one sorted list and offers each picture file to them in turn.
 * Loading a folder only adds to the list. For a picture, SetFileName runs SelectPlugin, which
 * leaves the plug-in that took the file in FCurrent; the decode then works on FCurrent and answers
 * false when there is none. Bit count, position and colour table stay in the object until a later
 * call replaces them.
 */
#include "moxsusie.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/scope.h"
#include "platform/win32/registry.h"
#include "spifilter.h"
#include "talpavcl/support/helpfile.h"
#include "talpavcl/support/moxfindfile.h"

namespace {

constexpr char kSetupKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";

}  // namespace

moxSusie::moxSusie() {
  FindPluginFolder();
  // The plug-ins that come with the program are found without any setting;
  // one of the same name in the system folder, loaded first, wins.
  const std::string self = ModuleFileName();
  LoadPlugins(self.substr(0, FileNameStart(self)));
  // LoadPlugins leaves FEnable alone, and FindPluginFolder may have returned before anything set
  // it.
  UpdateEnable();
}

moxSusie::~moxSusie() = default;

void moxSusie::FindPluginFolder() {
  TRegistry registry(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(kSetupKey)) return;
  std::string folder;
  if (registry.ReadString("SysDir", folder)) SetPluginFolder(folder);
}

void moxSusie::SetPluginFolder(const std::string& folder) {
  // Plug-ins of an earlier folder stay in the list; only the folder name is replaced.
  FPluginFolder = folder;
  LoadPlugins(folder);
  UpdateEnable();
}

void moxSusie::LoadPlugins(const std::string& folder) {
  moxFindFile finder(JoinPath(folder, "*.SPI"));
  while (finder.FindNext()) AddPlugin(JoinPath(folder, finder.FileName()));
}

bool moxSusie::AddPlugin(const std::string& path) {
  const std::string name = path.substr(FileNameStart(path));
  // Names are compared byte for byte. One already listed counts as success, and the file at the
  // new path is not loaded.
  if (FindPlugin(name)) return true;
  auto plugin = std::make_unique<moxSPI>(path, FHost);
  if (!plugin->Valid) return false;
  // The search relies on the list being in PluginNameBefore order, and inserting at its answer
  // keeps it so: "b.spi" goes between "a.spi" and "c.spi".
  const auto place =
      std::lower_bound(FPlugins.begin(), FPlugins.end(), plugin->FileName,
                       [](const std::unique_ptr<moxSPI>& p, const std::string& name) {
                         return PluginNameBefore(p->FileName, name);
                       });
  FPlugins.insert(place, std::move(plugin));
  return true;
}

moxSPI* moxSusie::FindPlugin(const std::string& name) const {
  for (const std::unique_ptr<moxSPI>& p : FPlugins)
    if (p->FileName == name) return p.get();
  return nullptr;
}

moxSPI* moxSusie::GetPlugin(int index) const {
  return index >= 0 && std::size_t(index) < FPlugins.size() ? FPlugins[std::size_t(index)].get()
                                                            : nullptr;
}

std::string moxSusie::GetFilter() const {
  std::string filter;
  // GetPlugin answers null one past the end, which stops the loop.
  for (int i = 0; moxSPI* p = GetPlugin(i); ++i) AppendFilterItem(filter, p->Filter);
  return filter;
}

void moxSusie::UpdateEnable() { FEnable = !FPlugins.empty(); }

void moxSusie::SetEnable(bool on) {
  FEnable = on;
  // Replaces the value just set, so switching on with an empty list leaves FEnable false.
  if (on) UpdateEnable();
}

void moxSusie::AskAgain() {
  for (const std::unique_ptr<moxSPI>& p : FPlugins) p->SetUnanswered(false);
}

bool moxSusie::LoadPicture(const std::string& fileName, TBitmap& bitmap, const TRect* needed,
                           const ReadContext& context, const std::string& head) {
  if (!FEnable || !IsFile(fileName)) return false;
  // A nested load would change FFileName and FCurrent under the outer one, which still reads
  // FCurrent after its decode returns.
  if (FLoading) return false;
  const TFlagSet loading(FLoading);
  SetFileName(fileName, context, head);
  return FFound && DecodePicture(bitmap, needed, context);
}

void moxSusie::SetColorTable(ColorTablePtr table) { FColorTable = std::move(table); }

void moxSusie::SetFileName(const std::string& fileName, const ReadContext& context,
                           const std::string& head) {
  FFileName = fileName;
  SelectPlugin(context, head);
}

bool moxSusie::SelectPlugin(const ReadContext& context, const std::string& head) {
  for (const std::unique_ptr<moxSPI>& p : FPlugins) {
    FCurrent = p.get();
    FCurrent->SetSourceFile(FFileName, context, head);
    if (FCurrent->Supported) {
      FBitCount = FCurrent->Info.ColorDepth;
      FFound = true;
      return true;
    }
  }
  // Otherwise FCurrent would still point to the last plug-in that refused the file, and Decode
  // would run it.
  FCurrent = nullptr;
  FFound = false;
  return false;
}

bool moxSusie::DecodePicture(TBitmap& bitmap, const TRect* needed, const ReadContext& context) {
  return Decode(false, bitmap, needed, context);
}

bool moxSusie::DecodePreview(TBitmap& bitmap) { return Decode(true, bitmap, nullptr, {}); }

bool moxSusie::Decode(bool preview, TBitmap& bitmap, const TRect* needed,
                      const ReadContext& context) {
  // Cleared before the check, so that a call without a plug-in does not keep the last picture's
  // position.
  FPictureLeft = FPictureTop = 0;
  if (!FCurrent) return false;
  ColorTablePtr table;
  const bool ok = preview ? FCurrent->DecodePreview(bitmap, table)
                          : FCurrent->DecodePicture(bitmap, table, needed, context);
  FPictureLeft = FCurrent->DecodedLeft;
  FPictureTop = FCurrent->DecodedTop;
  // Done on failure too, so the previous picture's table never outlives a new decode.
  SetColorTable(std::move(table));
  // The info's depth is only a hint: written at it, a 24-bit picture said
  // to be 16 would lose colours. The header handed over decides.
  if (ok) FBitCount = FCurrent->DecodedBitCount;
  return ok;
}
