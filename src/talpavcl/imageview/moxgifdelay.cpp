/*
 * Waits by alternating message processing with short sleeps, so a stop request or input is noticed
 * within about one poll interval. With no delay and no wait for input it returns at once.
 */
#include "moxgifdelay.h"

#include "platform/application.h"
#include "platform/timer.h"
#include "talpavcl/gif/moxgif.h"

namespace {
// Longest sleep between two looks at the stop request and the user input.
constexpr unsigned kPollMilliseconds = 10;
}  // namespace

void WaitOutGifDelay(moxGIF* gif, unsigned milliseconds, bool untilInput,
                     const ReadContext& context) {
  const auto input = [&] { return untilInput && gif->OnUserInput(gif); };
  if (milliseconds > 0) {
    bool elapsed = false;
    TTimer timer(gif);
    timer.OnTimer = [&elapsed] { elapsed = true; };
    timer.SetInterval(milliseconds);
    while (!elapsed && !context.StopRequested()) {
      Application->ProcessMessages();
      if (input()) break;
      // ProcessMessages may have run the timer handler, so both conditions are tested again to
      // avoid one more sleep.
      if (!elapsed && !context.StopRequested()) Application->WaitForMessage(kPollMilliseconds);
    }
  } else if (untilInput) {
    while (!context.StopRequested() && !input()) {
      Application->ProcessMessages();
      if (!context.StopRequested()) Application->WaitForMessage(kPollMilliseconds);
    }
  }
}
