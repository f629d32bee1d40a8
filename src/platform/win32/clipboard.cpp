#include "clipboard.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/filename.h"
#include "scoped.h"

namespace {

// Another program may hold the clipboard for a moment.
void OpenOrThrow(HWND owner) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(owner)) return;
    Sleep(10);
  }
  throw Exception("Cannot open clipboard");
}

class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) { OpenOrThrow(owner); }
  ~OpenedClipboard() { CloseClipboard(); }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

}  // namespace

bool ClipboardHasText() {
  return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

void SetClipboardText(HWND owner, const std::string& text) {
  const std::wstring wide = Utf8ToWide(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  ScopedGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes));
  {
    ScopedGlobalLock data(block.get());
    if (!data.get()) throw Exception("Cannot copy to clipboard");
    std::memcpy(data.get(), wide.c_str(), bytes);
  }
  OpenedClipboard open(owner);
  EmptyClipboard();
  if (!SetClipboardData(CF_UNICODETEXT, block.get())) throw Exception("Cannot copy to clipboard");
  block.release();  // the clipboard's now
}

bool GetClipboardText(HWND owner, std::string& text) {
  OpenedClipboard open(owner);
  // The system makes Unicode text of ANSI text put there by others.
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return false;
  ScopedGlobalLock locked(block);
  const auto* data = static_cast<const wchar_t*>(locked.get());
  if (!data) return false;
  // The block's size bounds the text even when its zero is missing.
  const std::size_t limit = std::size_t(GlobalSize(block)) / sizeof(wchar_t);
  const std::size_t length = std::find(data, data + limit, L'\0') - data;
  text = WideToUtf8(std::wstring(data, length));
  return true;
}
