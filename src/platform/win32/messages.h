// The message pump's one step, shared by the message loop and the
// processing of pending messages.
#pragma once
#include <windows.h>

// Handles one message taken from the thread's queue: a key goes first to
// the menu shortcuts of the control it is meant for, then to the dialog
// navigation of that control's form (Tab, Escape, Enter), then the usual way.
void PumpMessage(MSG& msg);
