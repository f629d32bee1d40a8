// The application object: title, help file, pending-message processing and
// the screen cursor. The window half (message loop, forms, message boxes)
// lives in win32/.
#pragma once
#include <atomic>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
class TForm;
#endif

class TApplication {
 public:
  std::string Title;  // UTF-8, as all text is
  std::string HelpFile;

  // Handles every message waiting for this thread, then returns. Timers of
  // this thread fire here. Without a window system it only fires timers.
  void ProcessMessages();

  // Sleeps until a message arrives for this thread or the time has passed;
  // for wait loops that would otherwise spin on ProcessMessages.
  void WaitForMessage(unsigned maxMilliseconds);

  // Message box with the exception's message (the standard exception display).
  void ShowException(const std::exception& e);

#ifdef _WIN32
  // The window part, in win32/applicationwindow.cpp.

  // Registers the window classes of the common controls.
  void Initialize();

  // Creates a form owned by the application; the first one becomes the
  // main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    reference = new Form(nullptr);
    AdoptForm(reference);
  }
  // Closing it ends Run.
  TForm* MainForm = nullptr;

  // Shows the main form and handles messages until Terminate.
  void Run();
  // Ends Run once the handler in progress has returned to the loop.
  void Terminate();
  // Destroys the forms it created, last created first.
  void DestroyForms();

 private:
  void AdoptForm(TForm* form);
  std::vector<TForm*> FForms;
#endif
};

extern TApplication* Application;

constexpr int crDefault = 0;
constexpr int crHourGlass = -11;

// The application-wide cursor.
class TScreen {
 public:
  int Cursor() const { return FCursor.load(); }
  void SetCursor(int cursor);

 private:
  std::atomic<int> FCursor{crDefault};
};

extern TScreen* Screen;
