#include "clipboard.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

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

bool ClipboardHasText() { return IsClipboardFormatAvailable(CF_TEXT) != FALSE; }

void SetClipboardText(HWND owner, const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  void* data = block ? GlobalLock(block) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    throw Exception("Cannot copy to clipboard");
  }
  std::memcpy(data, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  try {
    OpenedClipboard open(owner);
    EmptyClipboard();
    // From here the clipboard owns the block.
    if (!SetClipboardData(CF_TEXT, block)) throw Exception("Cannot copy to clipboard");
  } catch (...) {
    GlobalFree(block);
    throw;
  }
}

bool GetClipboardText(HWND owner, std::size_t maxChars, std::string& text) {
  OpenedClipboard open(owner);
  HANDLE block = GetClipboardData(CF_TEXT);
  if (!block) return false;
  const auto* data = static_cast<const char*>(GlobalLock(block));
  if (!data) return false;
  // The block's size bounds the text even when its zero is missing.
  const std::size_t limit = std::min(maxChars, std::size_t(GlobalSize(block)));
  const void* zero = std::memchr(data, 0, limit);
  text.assign(data, zero ? std::size_t(static_cast<const char*>(zero) - data) : limit);
  GlobalUnlock(block);
  return true;
}
