// The system's file-open dialog.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/component.h"

enum TOpenOption : unsigned {
  ofHideReadOnly = 1,
  ofAllowMultiSelect = 2,
  ofPathMustExist = 4,
  ofFileMustExist = 8,
};

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  // Entries "description|patterns|description|patterns...", UTF-8.
  std::string Filter;
  int FilterIndex = 1;  // from 1
  std::string Title;    // UTF-8
  // Before: the name the dialog starts with (it may name a folder and a
  // pattern). After: the first file chosen. UTF-8.
  std::string FileName;
  // The folder it opens in when FileName names none; empty: the system's
  // choice. UTF-8.
  std::string InitialDir;
  unsigned Options = 0;  // TOpenOption flags

  // Shows the dialog, modal to owner. True when the user chose; then Files
  // holds the full path of every file chosen, in the dialog's order.
  bool Execute(HWND owner);
  const std::vector<std::string>& Files() const { return FFiles; }

 private:
  std::vector<std::string> FFiles;
};
