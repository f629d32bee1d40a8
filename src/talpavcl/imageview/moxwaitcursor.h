// Shows a cursor (the hourglass by default) for the life of the object.
#pragma once
#include "platform/application.h"

class moxWaitCursor {
 public:
  moxWaitCursor() : moxWaitCursor(crHourGlass) {}
  explicit moxWaitCursor(int cursor) : SavedCursor(Screen->Cursor()) { Screen->SetCursor(cursor); }
  ~moxWaitCursor() { Screen->SetCursor(SavedCursor); }
  moxWaitCursor(const moxWaitCursor&) = delete;
  moxWaitCursor& operator=(const moxWaitCursor&) = delete;

 private:
  int SavedCursor;
};
