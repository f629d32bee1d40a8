#include "picturesource.h"

#include <exception>
#include <new>

#include "platform/exceptions.h"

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
    switch (e.Why) {
      case EFOpenError::Missing:
        return ReadResult::Failed(Unreadable("no such file", "ファイルがありません"));
      case EFOpenError::NotRegular:
        return ReadResult::Failed(Unreadable("not a regular file", "通常のファイルではありません"));
      case EFOpenError::Other: break;
    }
    return ReadResult::Failed(Unreadable("cannot be opened", "開けません"));
  } catch (const std::bad_alloc&) {
    return ReadResult::Failed(NoMemoryFailure());
  } catch (const std::exception&) {
    return ReadResult::Failed(Unreadable("cannot be read", "読み込めません"));
  }
}
