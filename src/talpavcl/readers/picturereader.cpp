/*
 * Builds the list of sources for the chosen set and runs each load down it until one source loads
 * the file or fails on it. Both public loads go through LoadThrough, which draws into the shared
 * FPicture; its outcome then replaces FLast. The settings at the end are passed on to the outside
 * readers, which exist on Windows only.
 */
#include "picturereader.h"

#include <algorithm>
#include <new>

#include "bitmapsource.h"
#include "gifsource.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"

#ifdef _WIN32
#include "outsidesource.h"
#else
#include "icosource.h"
#include "jpegsource.h"
#include "pngsource.h"
#include "tiffsource.h"
#include "webpsource.h"
#endif

moxPictureFormat PictureFormat(const LoadedPicture& picture, const TBitmap& bitmap) {
  moxPictureFormat format;
  format.BitCount = picture.BitCount;
  format.Masks16 = picture.Masks16;
  // The colours are counted only for a source that raised the flag. With 257 colours the format
  // becomes 24 bits without a table; with exactly 256 it keeps the source's depth and table.
  if (picture.MayExceed256Colors && HasMoreColorsThan(bitmap, 256)) {
    format.BitCount = 24;
    return format;
  }
  if (picture.ColorTable) format.Table = std::make_unique<ColorTable>(*picture.ColorTable);
  format.TableMayLackColors = picture.TableMayLackColors;
  return format;
}

PictureReader::PictureReader(Sources sources) : FGif(std::make_unique<moxGIF>(nullptr)) {
  if (sources != BitmapOnly) FOwn.push_back(std::make_unique<GifFileSource>(*FGif));
#ifdef _WIN32
  moxPictureSource& gif = *FOwn.back();
  if (sources == AllSources || sources == NoGV) {
    FSusie = std::make_unique<moxSusie>();
    FOwn.push_back(std::make_unique<OutsideFileSource<moxSusie>>(*FSusie, gif));
    FOutside.push_back(FOwn.back().get());
    FSusieEnable = FSusie->Enable();
  }
  if (sources == AllSources || sources == NoPlugins) {
    FGV = std::make_unique<moxGV>(nullptr);
    FOwn.push_back(std::make_unique<OutsideFileSource<moxGV>>(*FGV, gif));
    FOutside.push_back(FOwn.back().get());
    FGVEnable = FGV->Enable();
  }
  FOwn.push_back(std::make_unique<BitmapFileSource>());
#else
  if (sources != BitmapOnly) {
    FOwn.push_back(std::make_unique<JpegFileSource>());
    FOwn.push_back(std::make_unique<PngFileSource>());
    FOwn.push_back(std::make_unique<TiffFileSource>());
    FOwn.push_back(std::make_unique<WebpFileSource>());
    FOwn.push_back(std::make_unique<IcoFileSource>());
  }
  FOwn.push_back(std::make_unique<BitmapFileSource>());
#endif
  // The order of construction above is the order of trying. FSources only borrows the pointers, so
  // a source inserted by a caller can sit among them without being owned.
  for (const auto& source : FOwn) FSources.push_back(source.get());
}

// Defaulted here, not in the header, because there moxGV and moxSusie are only declared and
// unique_ptr needs the whole type to delete them. FOwn is declared after the decoders its sources
// refer to, so the sources go first.
PictureReader::~PictureReader() = default;

void PictureReader::InsertSource(std::size_t position, moxPictureSource* source) {
  // A position past the end appends: 99 in a list of seven becomes 7. Position 0 comes even before
  // the GIF decoder.
  FSources.insert(FSources.begin() + std::ptrdiff_t(std::min(position, FSources.size())), source);
}

const PictureLoad& PictureReader::Load(const std::string& fileName, const TRect* needed,
                                       const ReadContext& context) {
  // The reference returned is to FLast itself, so the next load overwrites what it shows.
  return FLast = LoadThrough(fileName, needed, context, FSources);
}

const PictureLoad& PictureReader::LoadThroughOutside(const std::string& fileName,
                                                     const TRect* needed,
                                                     const ReadContext& context) {
  // Answered without opening the file, so even an empty name ends as NotTaken here.
  if (FOutside.empty()) {
    FLast = {};
    FLast.End = moxLoadEnd::NotTaken;
    FLast.Reason = NoReaderFailure();
    return FLast;
  }
  return FLast = LoadThrough(fileName, needed, context, FOutside);
}

PictureLoad PictureReader::LoadThrough(const std::string& fileName, const TRect* needed,
                                       const ReadContext& context,
                                       const std::vector<moxPictureSource*>& sources) {
  PictureLoad load;
  if (fileName.empty()) {
    load.Reason = FailureOf(FaultText::NoFileName);
    return load;
  }
  // A source's own exceptions come back as a ReadResult; the catches below serve what happens
  // outside it, such as opening the file or reading its head.
  try {
    // Others may still open the file for reading, which an outside reader does by name while this
    // stream is held.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    std::uint8_t head[kPictureHeadSize];
    const PictureFile file{fileName, stream, head, stream.Read(head, sizeof head)};
    for (moxPictureSource* source : sources) {
      if (!source->Accepts(file)) continue;
      // Made anew for each source, so nothing a declining one filled in reaches the next.
      LoadedPicture picture;
      ReadResult read = source->Load(file, needed, context, FPicture, picture);
      switch (read.End) {
        // `continue` moves on to the next source, while `break` below only leaves the switch. One
        // unanswering source is remembered through later refusals, and forgotten once another
        // loads the file.
        case ReadEnd::NotMine: load.Unanswered = load.Unanswered || read.Unanswered; continue;
        case ReadEnd::Failed: load.Reason = std::move(read.Reason); return load;
        case ReadEnd::Loaded: break;
      }
      load.End = moxLoadEnd::Loaded;
      load.Unanswered = false;
      load.Picture = std::move(picture);
      load.Key = stream.Key();
      return load;
    }
    load.End = moxLoadEnd::NotTaken;
    load.Reason = file.HeadSize == 0 ? EmptyFileFailure() : NoReaderFailure();
    return load;
  } catch (const EFOpenError& e) {
    load.Reason = OpenFailure(e);
  } catch (const EFailure& e) {
    load.Reason = e.Reason();
  } catch (const std::bad_alloc&) {
    load.Reason = NoMemoryFailure();
  } catch (const std::exception&) {
    load.Reason = FailureOf(FaultText::CannotRead);
  }
  return load;
}

void PictureReader::SetGVEnable(bool value) {
  FGVEnable = value;
#ifdef _WIN32
  if (FGV) FGV->SetEnable(value);
#endif
}

void PictureReader::SetSusieEnable(bool value) {
  FSusieEnable = value;
#ifdef _WIN32
  if (FSusie) FSusie->SetEnable(value);
#endif
}

std::string PictureReader::PluginFolder() const {
#ifdef _WIN32
  if (FSusie) return FSusie->PluginFolder();
#endif
  return {};
}

void PictureReader::SetPluginFolder(const std::string& folder) {
#ifdef _WIN32
  if (!FSusie) return;
  FSusie->SetPluginFolder(folder);
  // Read back from the plug-ins, so a new folder replaces the value SetSusieEnable last stored.
  FSusieEnable = FSusie->Enable();
#else
  (void)folder;
#endif
}

std::string PictureReader::GVPath() const {
#ifdef _WIN32
  if (FGV) return FGV->GVPath();
#endif
  return {};
}

void PictureReader::SetGVPath(const std::string& path) {
#ifdef _WIN32
  if (!FGV) return;
  FGV->SetGVPath(path);
  FGVEnable = FGV->Enable();
#else
  (void)path;
#endif
}

bool PictureReader::OutsideSourceOn() const {
#ifdef _WIN32
  // Asks the readers themselves, since the stored flags hold what was requested, even when
  // refused.
  return (FGV && FGV->Enable()) || (FSusie && FSusie->Enable());
#else
  return false;
#endif
}
