// A GIF frame's delay waited out in the window (moxGIF::OnDelay): messages
// go on being processed; the user's input, where the frame waits for it,
// or a stop request ends the wait.
#pragma once
#include "platform/readcontext.h"

class moxGIF;

void WaitOutGifDelay(moxGIF* gif, unsigned milliseconds, bool untilInput,
                     const ReadContext& context);
