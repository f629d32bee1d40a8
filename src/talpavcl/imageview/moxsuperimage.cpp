/*
 * Joins the reader's GIF decoder to the control: each frame is painted as it comes, and the delay
 * and poll hooks run between frames. A load through the outside sources and the filter text go to
 * the same reader.
 */
#include "moxsuperimage.h"

#include "moxgifdelay.h"
#include "moxwaitcursor.h"
#include "platform/application.h"

#ifdef _WIN32
#include "talpavcl/gv/moxgv.h"
#include "talpavcl/susie/moxsusie.h"
#endif

moxSuperImage::moxSuperImage(TComponent* owner, Sources sources)
    : moxImage(owner, std::make_unique<PictureReader>(sources)) {
  // Invalidate only marks the control for painting; Update paints it now, before the decoder goes
  // on to the next frame.
  Gif().OnFrame = [this](moxGIF*, const TRect&) {
    Invalidate();
    Update();
  };
  Gif().OnDelay = WaitOutGifDelay;
  Gif().OnPoll = [](moxGIF*) { Application->ProcessMessages(); };
}

moxLoadEnd moxSuperImage::LoadThroughOutside(const std::string& fileName,
                                             const ReadContext& context) {
  // Empty when WaitCursor is off; otherwise its destructor restores the cursor, also when the load
  // throws.
  std::optional<moxWaitCursor> wait;
  if (WaitCursor) wait.emplace();
  // Shown: the whole picture.
  const PictureLoad& load = Reader().LoadThroughOutside(fileName, nullptr, context);
  Loaded(load);
  return load.End;
}

std::string moxSuperImage::GetFilter() {
#ifdef _WIN32
  // GV's list starts with its own bitmap entry.
  if (moxGV* gv = Reader().GV(); gv && gv->Enable())
    return std::string("すべてのﾌｧｲﾙ(*.*)|*.*|") + gv->GetFilter();
  if (moxSusie* susie = Susie(); susie && susie->Enable()) {
    const std::string plugins = susie->GetFilter();
    return plugins.empty() ? moxImage::GetFilter() : moxImage::GetFilter() + "|" + plugins;
  }
#endif
  return moxImage::GetFilter() + "|GIF|*.GIF";
}
