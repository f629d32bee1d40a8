// The picture GetPictureInfo opened, kept for the GetPicture that a host
// calls next on the same file: some systems' codecs decode a whole picture
// just to open it, and would otherwise do it twice.
#pragma once
#include <memory>

#include "openpicture.h"

// Keeps `picture`, opened from `input`, in place of the one this thread kept before.
void KeepOpened(const PictureInput& input, std::unique_ptr<OpenPicture> picture);

// The kept picture when it was opened from this same unchanged file by this
// thread; none otherwise. Either way nothing is kept afterwards.
std::unique_ptr<OpenPicture> TakeOpened(const PictureInput& input);
