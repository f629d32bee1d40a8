#include "moxsuperimage.h"

#include <exception>

#include "platform/streams.h"

namespace {

// The GIF decoder as the first of the control's sources: it takes every
// file whose first bytes are a GIF header, whatever the file is called.
class GifSource : public moxPictureSource {
 public:
  explicit GifSource(moxGIF& gif) : gif_(gif) {}

  bool Accepts(const PictureFile& file) override {
    try {
      TMemoryStream head(file.Head, file.HeadSize);
      return gif_.Enabled && gif_.ReadHeader(head);
    } catch (const std::exception&) {
      return false;
    }
  }

  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override {
    file.Stream.Seek(0);
    gif_.LoadFromStream(file.Stream, bitmap);
    // A cut-out keeps the Global Color Table when it shows only its colours;
    // frames may have brought colours of their own tables. Without one (the
    // display's palette would give wrong colours) the writer takes the
    // picture's own colours.
    if (gif_.HasGlobalColorTable() && gif_.Palette()) {
      picture.ColorTable = std::make_unique<ColorTable>(*gif_.Palette());
      picture.TableMayLackColors = true;
    }
    gif_.SetPalette(nullptr);
    picture.BitCount = 8;
    picture.MayExceed256Colors = true;
    return true;
  }

 private:
  moxGIF& gif_;
};

}  // namespace

moxSuperImage::moxSuperImage(TComponent* owner)
    : moxImage(owner), FGif(new moxGIF(this)), FGifSource(new GifSource(*FGif)) {
  FGif->OnFrame = [this](moxGIF* sender, const TRect& rect) { GifFrameDrawn(sender, rect); };
  InsertSource(0, FGifSource.get());
}

moxSuperImage::~moxSuperImage() = default;

void moxSuperImage::GifFrameDrawn(moxGIF*, const TRect&) {
  Invalidate();
  Update();
}

// The outside sources are not built in yet; the switches keep their values.
void moxSuperImage::SetGVEnable(bool value) { FGVEnable = value; }
void moxSuperImage::SetSusieEnable(bool value) { FSusieEnable = value; }

std::string moxSuperImage::GetFilter() { return moxImage::GetFilter() + "|GIF|*.GIF"; }
