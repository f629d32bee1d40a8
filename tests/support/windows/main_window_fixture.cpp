/*
 * Opens and closes the main window around a test and keeps the application's MainForm, the form
 * and the list pointer in step. Closing also clears a quit request from the queue, which would
 * otherwise end the next message loop at once.
 */
#include "main_window_fixture.h"

#include "platform/application.h"
#include "window_testing.h"

void MainWindowFixture::Open() {
  wchar_t settings[MAX_PATH];
  // Only Open deletes the settings file. Reopen skips this step, so settings left by the closed
  // window are still there for the next one.
  if (GetEnvironmentVariableW(L"KIVOTRA_SETTINGS", settings, MAX_PATH)) DeleteFileW(settings);
  OpenAgain();
}

void MainWindowFixture::Reopen() {
  CloseForm();
  OpenAgain();
}

void MainWindowFixture::OpenAgain() {
  DiscardQuit();
  form.reset(new TForm1(nullptr));
  Application->MainForm = form.get();
  form->Show();
  Pump();
  list = form->ListViewClip;
}

void MainWindowFixture::CloseForm() {
  // Both plain pointers are cleared before the form they depend on is destroyed.
  Application->MainForm = nullptr;
  list = nullptr;
  form.reset();
  if (quitIsAFault) {
    EXPECT_FALSE(QuitRequested()) << "the program was told to end";
  }
  DiscardQuit();
}

bool MainWindowFixture::QuitRequested() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

std::vector<std::string> MainWindowFixture::Rows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < list->Count(); ++i) rows.push_back(list->ItemCaption(i));
  return rows;
}

std::vector<std::string> MainWindowFixture::Results() const {
  std::vector<std::string> results;
  for (int i = 0; i < list->Count(); ++i) results.push_back(list->SubItem(i, 0));
  return results;
}
