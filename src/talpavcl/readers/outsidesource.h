// The plug-ins and GV as readers (Windows). They open the file by name
// themselves. While switched on they take any file but one the GIF decoder
// reads: those never reach them, also when they are asked on their own
// (PictureReader::LoadThroughOutside). One that none of their readers takes
// is not theirs, and passes on to the next source. Their depth and colour
// table come over as a copy, and the outside reader's own table is let go.
#pragma once
#include <memory>

#include "picturesource.h"
#include "talpavcl/gv/moxgv.h"
#include "talpavcl/susie/moxsusie.h"

template <class Outside>
class OutsideFileSource : public moxPictureSource {
 public:
  OutsideFileSource(Outside& outside, moxPictureSource& gif) : FOutside(outside), FGif(gif) {}

  bool Accepts(const PictureFile& file) override {
    return FOutside.Enable() && !FGif.Accepts(file);
  }

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override {
    if (!LoadFrom(FOutside, file, needed, context, bitmap, picture))
      return ReadResult::NotMine(NotAnswering(FOutside));
    picture.BitCount = FOutside.BitCount();
    if (const ColorTable* table = FOutside.GetColorTable())
      picture.ColorTable = std::make_unique<ColorTable>(*table);
    FOutside.SetColorTable(nullptr);
    return ReadResult::Loaded();
  }

 private:
  static bool LoadFrom(moxGV& gv, const PictureFile& file, const TRect*, const ReadContext& context,
                       TBitmap& bitmap, LoadedPicture&) {
    return gv.LoadPicture(file.Name, bitmap, context);
  }
  // Only the part needed, where the plug-in reads parts.
  static bool LoadFrom(moxSusie& susie, const PictureFile& file, const TRect* needed,
                       const ReadContext& context, TBitmap& bitmap, LoadedPicture& picture) {
    if (!susie.LoadPicture(file.Name, bitmap, needed, context)) return false;
    picture.Left = susie.PictureLeft();
    picture.Top = susie.PictureTop();
    return true;
  }
  static bool NotAnswering(const moxGV& gv) { return gv.Unanswering(); }
  static bool NotAnswering(const moxSusie&) { return false; }

  Outside& FOutside;
  moxPictureSource& FGif;
};
