// Message dialogs of the error and confirmation kinds: fixed Japanese
// titles and button texts, shown through the wide calls so they read the
// same whatever the system's code page.
#pragma once
#include <string>

enum TMsgDlgType { mtError, mtConfirmation };
enum TMsgDlgButtons { mbOK, mbOKCancel, mbYesNoCancel };
// The values of the system's IDOK, IDCANCEL, IDYES and IDNO; mrNone: not
// answered yet.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Modal to the active window; text in UTF-8. Closing the box without a
// button answers Cancel (OK when that is the only button).
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
