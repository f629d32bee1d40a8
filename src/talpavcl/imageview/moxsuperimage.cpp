#include "moxsuperimage.h"

#include <exception>

#include "platform/streams.h"

#ifdef _WIN32
#include "talpavcl/gv/moxgv.h"
#include "talpavcl/susie/moxsusie.h"
#else
#include "talpavcl/readers/icosource.h"
#include "talpavcl/readers/jpegsource.h"
#include "talpavcl/readers/pngsource.h"
#include "talpavcl/readers/tiffsource.h"
#include "talpavcl/readers/webpsource.h"
#endif

namespace {

// The GIF decoder as the first of the control's sources: it takes every
// file whose first bytes are a GIF header, whatever the file is called.
class GifSource : public moxPictureSource {
 public:
  explicit GifSource(moxGIF& gif) : FGif(gif) {}

  bool Accepts(const PictureFile& file) override {
    try {
      TMemoryStream head(file.Head, file.HeadSize);
      return FGif.Enabled && FGif.ReadHeader(head);
    } catch (const std::exception&) {
      return false;
    }
  }

  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override {
    file.Stream.Seek(0);
    FGif.LoadFromStream(file.Stream, bitmap);
    // A cut-out keeps the Global Color Table when it shows only its colours;
    // frames may have brought colours of their own tables. Without one (the
    // display's palette would give wrong colours) the writer takes the
    // picture's own colours.
    if (FGif.HasGlobalColorTable() && FGif.Palette()) {
      picture.ColorTable = std::make_unique<ColorTable>(*FGif.Palette());
      picture.TableMayLackColors = true;
    }
    FGif.SetPalette(nullptr);
    picture.BitCount = 8;
    // Counting the colours of a large picture costs as much as decoding it.
    picture.MayExceed256Colors = !FGif.DrewOnlyGlobalColors();
    return true;
  }

 private:
  moxGIF& FGif;
};

#ifdef _WIN32
// The plug-ins and GV open the file by name themselves. While switched on
// they take any file but one the GIF decoder reads: those never reach them,
// also when they are asked on their own (LoadThroughOutside). One that none
// of their readers takes passes on to the next source. Their depth and
// colour table come over as a copy, and the source's own table is let go.
template <class Outside>
class OutsideSource : public moxPictureSource {
 public:
  OutsideSource(Outside& outside, moxPictureSource& gif) : FOutside(outside), FGif(gif) {}

  bool Accepts(const PictureFile& file) override {
    return FOutside.Enable() && !FGif.Accepts(file);
  }

  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override {
    FUnanswered = false;
    if (!LoadFrom(FOutside, file, bitmap, picture)) {
      FUnanswered = NotAnswering(FOutside);
      return false;
    }
    picture.BitCount = FOutside.BitCount();
    if (const ColorTable* table = FOutside.GetColorTable())
      picture.ColorTable = std::make_unique<ColorTable>(*table);
    FOutside.SetColorTable(nullptr);
    return true;
  }

  bool Unanswered() const override { return FUnanswered; }

 private:
  static bool LoadFrom(moxGV& gv, const PictureFile& file, TBitmap& bitmap, LoadedPicture&) {
    return gv.LoadPicture(file.Name, bitmap);
  }
  // Only the part needed, where the plug-in reads parts.
  static bool LoadFrom(moxSusie& susie, const PictureFile& file, TBitmap& bitmap,
                       LoadedPicture& picture) {
    if (!susie.LoadPicture(file.Name, bitmap, file.Needed)) return false;
    picture.Left = susie.PictureLeft();
    picture.Top = susie.PictureTop();
    return true;
  }
  static bool NotAnswering(const moxGV& gv) { return gv.Unanswering(); }
  static bool NotAnswering(const moxSusie&) { return false; }

  Outside& FOutside;
  moxPictureSource& FGif;
  bool FUnanswered = false;
};
#endif

}  // namespace

moxSuperImage::moxSuperImage(TComponent* owner, Sources sources)
    : moxImage(owner),
      FGif(std::make_unique<moxGIF>(nullptr)),
      FGifSource(std::make_unique<GifSource>(*FGif)) {
  FGif->OnFrame = [this](moxGIF* sender, const TRect& rect) { GifFrameDrawn(sender, rect); };
  InsertSource(0, FGifSource.get());
#ifdef _WIN32
  if (sources == AllSources || sources == NoPlugins) {
    FGV = std::make_unique<moxGV>(nullptr);
    FGVSource = std::make_unique<OutsideSource<moxGV>>(*FGV, *FGifSource);
    FGVEnable = FGV->Enable();
  }
  if (sources == AllSources || sources == NoGV) {
    FSusie = std::make_unique<moxSusie>();
    FSusieSource = std::make_unique<OutsideSource<moxSusie>>(*FSusie, *FGifSource);
    FSusieEnable = FSusie->Enable();
  }
  std::size_t position = 1;  // after the GIF decoder, before the bitmap reader
  for (moxPictureSource* source : {FSusieSource.get(), FGVSource.get()})
    if (source) InsertSource(position++, source);
#else
  (void)sources;
  // After our own GIF reader; the bitmap reader stays last.
  FFormatSources.push_back(std::make_unique<JpegFileSource>());
  FFormatSources.push_back(std::make_unique<PngFileSource>());
  FFormatSources.push_back(std::make_unique<TiffFileSource>());
  FFormatSources.push_back(std::make_unique<WebpFileSource>());
  FFormatSources.push_back(std::make_unique<IcoFileSource>());
  for (std::size_t i = 0; i < FFormatSources.size(); ++i)
    InsertSource(1 + i, FFormatSources[i].get());
#endif
}

moxSuperImage::~moxSuperImage() = default;

void moxSuperImage::GifFrameDrawn(moxGIF*, const TRect&) {
  Invalidate();
  Update();
}

void moxSuperImage::SetGVEnable(bool value) {
  FGVEnable = value;
#ifdef _WIN32
  if (FGV) FGV->SetEnable(value);
#endif
}

void moxSuperImage::SetSusieEnable(bool value) {
  FSusieEnable = value;
#ifdef _WIN32
  if (FSusie) FSusie->SetEnable(value);
#endif
}

std::string moxSuperImage::GetPluginFolder() {
#ifdef _WIN32
  if (FSusie) return FSusie->PluginFolder();
#endif
  return {};
}

void moxSuperImage::SetPluginFolder(const std::string& folder) {
#ifdef _WIN32
  if (!FSusie) return;
  FSusie->SetPluginFolder(folder);
  FSusieEnable = FSusie->Enable();
#else
  (void)folder;
#endif
}

std::string moxSuperImage::GetGVPath() {
#ifdef _WIN32
  if (FGV) return FGV->GVPath();
#endif
  return {};
}

void moxSuperImage::SetGVPath(const std::string& path) {
#ifdef _WIN32
  if (!FGV) return;
  FGV->SetGVPath(path);
  FGVEnable = FGV->Enable();
#else
  (void)path;
#endif
}

bool moxSuperImage::OutsideSourceOn() const {
#ifdef _WIN32
  return (FGV && FGV->Enable()) || (FSusie && FSusie->Enable());
#else
  return false;
#endif
}

moxLoadEnd moxSuperImage::LoadThroughOutside(const std::string& fileName) {
  std::vector<moxPictureSource*> outside;
  for (moxPictureSource* source : {FSusieSource.get(), FGVSource.get()})
    if (source) outside.push_back(source);
  if (outside.empty()) return moxLoadEnd::NotTaken;
  return LoadThrough(fileName, outside);
}

std::string moxSuperImage::GetFilter() {
#ifdef _WIN32
  // GV's list starts with its own bitmap entry.
  if (FGV && FGV->Enable()) return std::string("すべてのﾌｧｲﾙ(*.*)|*.*|") + FGV->GetFilter();
  if (FSusie && FSusie->Enable()) {
    const std::string plugins = FSusie->GetFilter();
    return plugins.empty() ? moxImage::GetFilter() : moxImage::GetFilter() + "|" + plugins;
  }
#endif
  return moxImage::GetFilter() + "|GIF|*.GIF";
}
