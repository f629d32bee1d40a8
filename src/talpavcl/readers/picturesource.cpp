#include "picturesource.h"

#include <exception>
#include <new>

#include "platform/exceptions.h"
#include "platform/failuretext.h"

// The one place a reader's fault turns from a throw into its answer.
ReadResult moxPictureSource::Load(const PictureFile& file, const TRect* needed,
                                  const ReadContext& context, TBitmap& bitmap,
                                  LoadedPicture& picture) {
  try {
    return Read(file, needed, context, bitmap, picture);
  } catch (const EFailure& e) {
    return ReadResult::Failed(e.Reason());
  } catch (const EFOpenError& e) {
    // An outside reader opens the file by name itself.
    return ReadResult::Failed(OpenFailure(e));
  } catch (const std::bad_alloc&) {
    return ReadResult::Failed(NoMemoryFailure());
  } catch (const std::exception&) {
    return ReadResult::Failed(FailureOf(FaultText::CannotRead));
  }
}
