// The readers a picture control hands a file to, tried in a fixed order:
// the GIF decoder, the plug-ins, GV and the bitmap reader. Whichever reads
// the file, the control ends up with the same three things: the picture in
// its bitmap, the source's depth in BitCount and its colour table in
// ColorTable.
//
// How a load goes: the control opens the file once and reads its first
// bytes (up to kPictureHeadSize). It asks each source in order whether it
// takes the file; the first that does is given the open file to read.
//  - Load returning true: the picture is in the bitmap; the control takes
//    over `picture` (depth and colour table). Done.
//  - Load returning false: this source could not read the file after all
//    (a plug-in that backs out, GV switched off or not answering). Nothing
//    of the control changes; the next source that takes the file tries.
//  - Load throwing: the file is bad for a reader that was right to take it
//    (a broken GIF), or the memory or a stop request ended it. The load
//    ends false with the EFailure's reason (moxImage::LoadFailure) and no
//    later source is tried; the bitmap may hold what was drawn before.
// When no source takes the file, the load is false after only its first
// bytes were read, however large the file.
//
// Threads: a picture control and its own sources belong to one thread. A
// source shared by several controls (an outside program, a plug-in DLL that
// is not reentrant) must serialise its Accepts and Load itself; it is added
// to each control's list as the same object, not copied per control.
// Sources never touch window globals (cursor, screen): the control does, and
// only when it is the window's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/colortable.h"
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
  // The part of the picture (as shown) the caller will use, or none for the
  // whole. A source may draw only this part where it meets the picture
  // and say where it lies (LoadedPicture::Left, Top).
  const TRect* Needed = nullptr;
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
  // Draws the picture into `bitmap` (any size it had before is replaced)
  // and fills `picture`. See above for false and exceptions.
  virtual bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) = 0;
  // After Load returned false: because the outside program behind the
  // source does not answer (GV), not because of the file.
  virtual bool Unanswered() const { return false; }
};
