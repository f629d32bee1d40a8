/*
 * Reads a picture whole on opening and only packs it into a DIB on decoding. Open sets up the
 * memory account, calls Read and turns what that throws into a DecodeResult, with the reason kept
 * in FFault. Read lets the first reader that accepts the file's head fill FBitmap and FPicture,
 * from which FLayout is taken. Decode works from these members alone, so it has to follow an Open
 * that gave Ok.
 */
#include "ownpicture.h"

#include <memory>
#include <new>
#include <string>

#include "platform/bitmapfile/bmpformat.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/filename.h"
#include "platform/streams.h"
#include "talpavcl/readers/icosource.h"
#include "talpavcl/readers/jpegsource.h"
#include "talpavcl/readers/pngsource.h"
#include "talpavcl/readers/tiffsource.h"
#include "talpavcl/readers/webpsource.h"

namespace {

// In the order the Linux build asks them.
struct Readers {
  JpegFileSource Jpeg;
  PngFileSource Png;
  TiffFileSource Tiff;
  WebpFileSource Webp;
  IcoFileSource Ico;

  // The first reader to accept the file wins. The pointer leads into this struct, so the Readers
  // object must outlive its use.
  moxPictureSource* Taking(const PictureFile& file) {
    for (moxPictureSource* r :
         {static_cast<moxPictureSource*>(&Jpeg), static_cast<moxPictureSource*>(&Png),
          static_cast<moxPictureSource*>(&Tiff), static_cast<moxPictureSource*>(&Webp),
          static_cast<moxPictureSource*>(&Ico)})
      if (r->Accepts(file)) return r;
    return nullptr;
  }
};

// A spent budget counts as a lack of memory. Kinds not named here are answered as Corrupt.
DecodeResult ResultOf(const Failure& failure) {
  switch (failure.Kind) {
    case FailureKind::NoMemory:
    case FailureKind::OverBudget: return DecodeResult::NoMemory;
    case FailureKind::Stopped: return DecodeResult::Cancelled;
    default: return DecodeResult::Corrupt;
  }
}

}  // namespace

// The name and the stream are empty here, so a reader can judge by the head bytes alone.
bool OwnPicture::Takes(const std::uint8_t* head, std::size_t size) {
  TMemoryStream none;
  const std::string name;
  const PictureFile file{name, none, head, size};
  Readers readers;
  return readers.Taking(file) != nullptr;
}

DecodeResult OwnPicture::Open(const PictureInput& input, const TRect* needed,
                              std::uint64_t budget) {
  FBudget = budget ? std::make_unique<TMemoryBudget>(budget) : nullptr;
  // The readers' bitmaps and buffers are charged to an account of this read.
  FAccount = TMemoryAccount{FBudget.get()};
  // bad_alloc is itself a std::exception: its handler must stay above the general one, or a lack
  // of memory would be told as CannotRead.
  try {
    return Read(input, needed);
  } catch (const EFailure& e) {
    FFault = e.Reason();
  } catch (const EFOpenError&) {
    // Answered directly, since ResultOf has no kind that leads to ReadError.
    FFault = FailureOf(FaultText::CannotOpen);
    return DecodeResult::ReadError;
  } catch (const std::bad_alloc&) {
    FFault = NoMemoryFailure();
  } catch (const std::exception&) {
    FFault = FailureOf(FaultText::CannotRead);
  }
  return ResultOf(FFault);
}

DecodeResult OwnPicture::Read(const PictureInput& input, const TRect* needed) {
  std::unique_ptr<TStream> stream;
  std::string name;
  if (input.Memory) {
    stream = std::make_unique<TMemoryStream>(input.Memory, input.Size);
  } else {
    name = FileNameFromAnsi(input.FileName ? input.FileName : "");
    stream = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyWrite);
  }
  std::uint8_t head[kPictureHeadSize];
  // A short file fills only part of head and leaves the rest uninitialised; the count Read returns
  // marks where the valid bytes end.
  const PictureFile file{name, *stream, head, stream->Read(head, sizeof head)};
  Readers readers;
  moxPictureSource* reader = readers.Taking(file);
  if (!reader) return DecodeResult::UnknownFormat;
  ReadResult read = reader->Load(file, needed, {&FAccount, nullptr}, FBitmap, FPicture);
  switch (read.End) {
    case ReadEnd::Loaded: break;
    // A reader may accept the head and still refuse the file. No other reader is asked then, but
    // the caller can go on to the system's codecs.
    case ReadEnd::NotMine: return DecodeResult::UnknownFormat;
    case ReadEnd::Failed: FFault = std::move(read.Reason); return ResultOf(FFault);
  }
  FLayout.Width = std::uint32_t(FBitmap.Width());
  FLayout.Height = std::uint32_t(FBitmap.Height());
  FLayout.BitCount = WrittenDepth(FPicture.BitCount);
  return DecodeResult::Ok;
}

DecodeResult OwnPicture::Decode(const DecodeProgress& progress, const DibMemory& memory) {
  // Read when opened: what is left is the packing, told as its rows.
  const int rows = FBitmap.Height();
  // The one point where the host can cancel; the answer to the closing call is ignored, as the DIB
  // is complete by then.
  if (progress && !progress(0, rows)) return DecodeResult::Cancelled;
  try {
    if (!PackBitmap(FBitmap, FPicture.BitCount, FPicture.ColorTable.get(), FPicture.Masks16,
                    memory))
      return DecodeResult::NoMemory;
  } catch (const std::bad_alloc&) {
    return DecodeResult::NoMemory;
  }
  if (progress) progress(rows, rows);
  return DecodeResult::Ok;
}
