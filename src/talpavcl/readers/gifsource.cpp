#include "gifsource.h"

#include <exception>

#include "platform/streams.h"
#include "talpavcl/gif/moxgif.h"

bool GifFileSource::Accepts(const PictureFile& file) {
  try {
    TMemoryStream head(file.Head, file.HeadSize);
    return FGif.Enabled && FGif.ReadHeader(head);
  } catch (const std::exception&) {
    return false;
  }
}

ReadResult GifFileSource::Read(const PictureFile& file, const TRect*, const ReadContext& context,
                               TBitmap& bitmap, LoadedPicture& picture) {
  file.Stream.Seek(0);
  FGif.LoadFromStream(file.Stream, bitmap, context);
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
  return ReadResult::Loaded();
}
