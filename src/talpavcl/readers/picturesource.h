// The readers a picture is read through, tried in a fixed order (see
// picturereader.h). Whichever reads the file, the caller ends up with the
// same three things: the picture in its bitmap, the source's depth in
// BitCount and its colour table in ColorTable.
//
// How a load goes: the file is opened once and its first bytes read (up to
// kPictureHeadSize). Each source in order is asked whether it takes the
// file; the first that does is given the open file, the part of the
// picture needed and the work's context, and answers:
//  - Loaded: the picture is in the bitmap, `picture` tells its depth and
//    colours. Done.
//  - NotMine: this source could not read the file after all (a plug-in that
//    backs out, GV switched off or not answering). Nothing changed; the
//    next source that takes the file tries.
//  - Failed, with the Failure that says why: the file is bad for a reader
//    that was right to take it (a broken GIF), or the memory or a stop
//    request ended it. No later source is tried; the bitmap may hold what
//    was drawn before.
// When no source takes the file, the load ends after only its first bytes
// were read, however large the file.
//
// Threads: a source belongs to one thread. A source shared by several
// readers (an outside program, a plug-in DLL that is not reentrant) must
// serialise its Accepts and Load itself. Sources never touch window globals
// (cursor, screen).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/failure.h"
#include "platform/readcontext.h"
#include "platform/types.h"

class TBitmap;
class TStream;

// The 2 KB a plug-in looks at to recognise its format; more than every
// bitmap header with its colour entries needs (kBitmapHeadSize).
constexpr std::size_t kPictureHeadSize = 2048;

// The file being loaded, opened once.
struct PictureFile {
  const std::string& Name;
  TStream& Stream;           // at an unspecified position; seek before reading
  const std::uint8_t* Head;  // the first bytes of the file
  std::size_t HeadSize;      // kPictureHeadSize, or fewer for a shorter file
};

enum class ReadEnd { Loaded, NotMine, Failed };

// A source's answer.
struct ReadResult {
  ReadEnd End = ReadEnd::Loaded;
  Failure Reason;  // Failed: why
  bool Unanswered =
      false;  // NotMine: because the outside program behind the source does not answer

  static ReadResult Loaded() { return {}; }
  static ReadResult NotMine(bool unanswered = false) { return {ReadEnd::NotMine, {}, unanswered}; }
  static ReadResult Failed(Failure reason) { return {ReadEnd::Failed, std::move(reason), false}; }
};

// What a source hands over with a picture.
struct LoadedPicture {
  int BitCount = 0;          // bits per pixel of the file; 0 when not known
  SixteenBitMasks Masks16;   // of a 16-bit source, to be written with them
  ColorTablePtr ColorTable;  // for 8 bits and fewer; none otherwise
  // The picture may show colours the table lacks (a GIF's frames with
  // tables of their own): a cut-out is then written with the table only
  // when it holds every colour of the cut-out.
  bool TableMayLackColors = false;
  // The picture may hold more colours than 8 bits index (a GIF's frames,
  // each with a table of its own): a cut-out of such a picture is written
  // at 24 bits instead of with the nearest colours.
  bool MayExceed256Colors = false;
  // Where the bitmap's first pixel lies in the picture: not 0 when the
  // source drew only the part needed.
  std::int32_t Left = 0, Top = 0;
};

class moxPictureSource {
 public:
  virtual ~moxPictureSource() = default;
  // Whether this source reads the file, judged from its first bytes or its
  // name. Reads nothing more; must not throw.
  virtual bool Accepts(const PictureFile& file) = 0;
  // Draws the picture, or where `needed` is given at least that part of it
  // (the picture as shown, clipped to it), into `bitmap` (any size it had
  // before is replaced) and fills `picture`. Never throws.
  ReadResult Load(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture);

 protected:
  // Load's work. A fault found deep in decoding may be thrown as EFailure
  // (or run out of memory): Load answers it Failed with that reason.
  virtual ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                          TBitmap& bitmap, LoadedPicture& picture) = 0;
};
