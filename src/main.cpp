// Entry point of the desktop program.
#include "brwsedir.h"
#include "mainform.h"

#include <windows.h>

#include <exception>

#include "platform/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    Application->Initialize();
    Application->Title = "Kivotra";
    Application->HelpFile = "KIVOTRA.HLP";
    Application->CreateForm(Form1);
    Application->CreateForm(BrowseDirDialog);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  // Reached after Run ends and after a reported std::exception alike, so the forms are destroyed
  // on both paths; the exit code is 0 either way.
  Application->DestroyForms();
  return 0;
}
