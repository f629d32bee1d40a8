// The window part of the application object.
#include "forms.h"
#include "hints.h"

#include <commctrl.h>

#include "messages.h"
#include "platform/application.h"

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

void TApplication::AdoptForm(TForm* form) {
  // The list owns the form from here on: DestroyForms deletes it. The first form adopted becomes
  // the main one unless one is set already.
  FForms.push_back(form);
  if (!MainForm) MainForm = form;
}

void PumpMessage(MSG& msg) {
  if (msg.hwnd && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    // The control's own shortcuts come before the form's F1 and dialog keys, so they win when both
    // want a key.
    TWinControl* control = TWinControl::FromHandle(msg.hwnd);
    if (HACCEL keys = control ? control->ShortCuts() : nullptr;
        keys && TranslateAcceleratorW(msg.hwnd, keys, &msg))
      return;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(root));
    if (form && msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && form->OnHelp) {
      form->OnHelp();
      return;
    }
    // IsDialogMessageW dispatches what it handles; going on would deliver the key twice.
    if (form && IsDialogMessageW(root, &msg)) return;
  }
  THint::RelayMouse(msg);
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void TApplication::Run() {
  if (MainForm) MainForm->Show();
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) PumpMessage(msg);
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::DestroyForms() {
  // Last adopted, first deleted. The form leaves the list and MainForm before its destructor runs,
  // so neither points to a dying form.
  while (!FForms.empty()) {
    TForm* form = FForms.back();
    FForms.pop_back();
    if (MainForm == form) MainForm = nullptr;
    delete form;
  }
}
