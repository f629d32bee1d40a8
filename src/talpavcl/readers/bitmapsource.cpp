#include "bitmapsource.h"

#include <algorithm>
#include <utility>

#include "neededpart.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

bool BitmapFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= 2 && file.Head[0] == 'B' && file.Head[1] == 'M';
}

// A read that fails midway (the file shrank under us) leaves part of the
// picture drawn, as a broken GIF does.
ReadResult BitmapFileSource::Read(const PictureFile& file, const TRect* needed,
                                  const ReadContext& context, TBitmap& bitmap,
                                  LoadedPicture& picture) {
  const std::int64_t fileSize = file.Stream.Size();
  BitmapFormat format;
  if (Failure bad = ParseBitmapFile(file.Head, file.HeadSize,
                                    std::uint64_t(std::max<std::int64_t>(fileSize, 0)), format);
      !bad.Ok())
    throw EInvalidGraphic(std::move(bad));
  const std::uint8_t* info = file.Head + kFileHeaderSize;
  std::uint32_t palette[256];
  ReadBitmapPalette(format, info, palette);
  // Run-length data is read whole: where a row starts is known only by
  // decoding the rows before it.
  const TRect part = format.RunLength() ? TRect(0, 0, format.Width, format.Height)
                                        : NeededArea(needed, format.Width, format.Height);
  if (Failure bad = format.RunLength()
                        ? ReadBitmapPixels(file.Stream, 0, format, palette, bitmap, context)
                        : ReadBitmapPart(file.Stream, 0, format, palette, part, bitmap, context);
      !bad.Ok())
    throw EInvalidGraphic(std::move(bad));
  bitmap.Changed();
  picture.Left = part.Left;
  picture.Top = part.Top;
  picture.BitCount = format.BitCount;
  picture.Masks16 = SixteenBitMasksOf(format);
  picture.ColorTable = CreateColorTable(format, info);
  return ReadResult::Loaded();
}
