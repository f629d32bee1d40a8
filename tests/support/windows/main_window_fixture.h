// The program's main window for each test, opened as the program opens it:
// made the application's main form, shown, its first messages handled.
#pragma once
#include "mainform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MainWindowFixture : public testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override { CloseForm(); }

  // A window of the first start: nothing remembered.
  void Open();
  void CloseForm();
  // Closed and opened again, as the next start of the program.
  void Reopen();
  static bool QuitRequested();

  // The captions of the clip list's rows, and their results.
  std::vector<std::string> Rows() const;
  std::vector<std::string> Results() const;

  std::unique_ptr<TForm1> form;
  void OpenAgain();
  TListView* list = nullptr;
  // Closing the window must not end the program: a quit request left
  // behind fails the test.
  bool quitIsAFault = false;
};
