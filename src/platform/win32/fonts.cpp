/*
 * Picks a usable face name by asking GDI up to twice on the screen's device context. The first
 * enumeration looks for the exact face and stops at a hit. After a miss, the second walks the
 * character set's faces and keeps the first of each pitch, so the result depends on GDI's order.
 */
#include "fonts.h"

#include "scoped.h"

namespace {

struct Search {
  std::wstring Proportional;
  std::wstring Fixed;
};

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  if (font->lfFaceName[0] == L'@') return 1;  // vertical writing
  // The low two bits hold the pitch; the bits above them are the font family.
  std::wstring& slot =
      (font->lfPitchAndFamily & 3) == VARIABLE_PITCH ? search.Proportional : search.Fixed;
  if (slot.empty()) slot = font->lfFaceName;
  return 1;
}

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
  *reinterpret_cast<bool*>(data) = true;
  return 0;
}

}  // namespace

std::wstring InstalledFace(const std::wstring& face, BYTE charSet) {
  ScopedWindowDC screen(nullptr);
  HDC dc = screen.get();
  LOGFONTW wanted{};
  wanted.lfCharSet = charSet;
  lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  Search search;
  if (!found) {
    LOGFONTW any{};
    any.lfCharSet = charSet;
    EnumFontFamiliesExW(dc, &any, CollectFace, reinterpret_cast<LPARAM>(&search), 0);
  }
  if (found) return face;
  if (!search.Proportional.empty()) return search.Proportional;
  if (!search.Fixed.empty()) return search.Fixed;
  return face;
}
