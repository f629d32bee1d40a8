#include "moxsuperimage.h"

#include <exception>
#include <fstream>

#include "bmpwriter.h"
#include "moxwaitcursor.h"

namespace {
bool FileExists(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return bool(f);
}
}  // namespace

moxSuperImage::moxSuperImage(TComponent* owner) : moxImage(owner), FGif(new moxGIF(this)) {
  FGif->OnFrame = [this](moxGIF* sender, const TRect& rect) { GifFrameDrawn(sender, rect); };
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

bool moxSuperImage::LoadFile(const std::string& fileName) {
  moxWaitCursor wait;
  if (fileName.empty() || !FileExists(fileName)) return false;
  try {
    if (FGif->IsGIFFile(fileName)) {
      FGif->LoadFromFile(fileName, Picture());
      // The cut-out keeps the Global Color Table when the picture shows only
      // its colours. Without one (the display's palette would give wrong
      // colours), or when frames brought colours of their own tables, there
      // is none, and the writer takes the picture's own colours instead.
      const ColorTable* global = FGif->HasGlobalColorTable() ? FGif->Palette() : nullptr;
      AssignColorTable(global && HoldsEveryColor(*global, Picture()) ? global : nullptr);
      FGif->SetPalette(nullptr);
      BitCount = 8;
      Invalidate();
      return true;
    }
    return moxImage::LoadFile(fileName);
  } catch (const std::exception&) {
    Invalidate();
    return false;
  }
}

bool moxSuperImage::SaveFile(const std::string& fileName) {
  return SaveBitmapFile(fileName, Picture(), BitCount, GetColorTable());
}
