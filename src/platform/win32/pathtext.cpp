/*
 * Measures the text first and returns it unchanged when it fits; otherwise DrawTextW shortens a
 * copy. The window overload selects the control's own font and then hands over.
 */
#include "pathtext.h"

#include <vector>

std::wstring PathFitted(HDC dc, const std::wstring& text, int width) {
  SIZE size{};
  if (GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size) && size.cx <= width)
    return text;
  // DT_MODIFYSTRING writes the shortened text, and up to four characters more.
  std::vector<wchar_t> buffer(text.begin(), text.end());
  // Five more: those four and the ending zero, where the returned string stops.
  buffer.resize(text.size() + 5, L'\0');
  RECT r{0, 0, width, 1000};
  DrawTextW(dc, buffer.data(), int(text.size()), &r,
            DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return buffer.data();
}

std::wstring PathFitted(HWND window, const std::wstring& text, int width) {
  HDC dc = GetDC(window);
  const HGDIOBJ font = SelectObject(dc, HGDIOBJ(SendMessageW(window, WM_GETFONT, 0, 0)));
  std::wstring fitted = PathFitted(dc, text, width);
  SelectObject(dc, font);
  ReleaseDC(window, dc);
  return fitted;
}
