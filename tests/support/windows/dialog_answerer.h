// Dialog boxes opened on this thread, seen and answered while a test runs:
// what each one showed, and the button (or other action) that closes it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class DialogAnswerer {
 public:
  enum class Icon { None, Stop, Question, Other };
  struct Box {
    std::string caption;  // UTF-8
    std::string text;     // the message, UTF-8
    Icon icon;
    std::vector<std::string> buttons;  // in window order, UTF-8
  };
  // Closes a box; the next action of the list goes to the next box.
  using Action = std::function<void(HWND box)>;

  // Boxes beyond the actions given are closed with OK, or Cancel when they
  // have no OK button.
  explicit DialogAnswerer(std::vector<Action> actions = {});
  ~DialogAnswerer();
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

  const std::vector<Box>& Boxes() const { return FBoxes; }
  std::vector<std::string> Texts() const;

  // Clicks the button with this id.
  static Action Press(int id);
  // Types into the file name box of a file dialog and clicks Open.
  static Action ChooseFiles(const std::wstring& names);

  // Runs after a box was answered, once the box has its answer: whatever
  // it posts is handled after the box has closed.
  std::function<void()> OnAnswered;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK Inspect(HWND window, LPARAM);
  static DialogAnswerer* FActive;
  std::vector<Action> FActions;
  std::vector<Box> FBoxes;
  UINT_PTR FTimer;
};
