/*
 * Turns typed rectangles and margins into numbers, and numbers back into the same notation. The
 * parsers and the label check report failure by returning false with a message in `error`. A
 * rectangle's optional name is checked before its numbers are parsed, since it ends up in file
 * names.
 */
#include "cliptext.h"

#include <cctype>
#include <cstdint>
#include <set>

#include "clipstep.h"
#include "platform/sysutils.h"

bool ClipNameAccepted(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative there,
  // count as below 0x20 and be refused.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
        std::string("/\\:*?\"<>|").find(c) != std::string::npos)
      return false;
  return true;
}

// "[NAME=]LEFT,TOP,RIGHT,BOTTOM".
bool ParseNamedRect(const std::string& text, NamedRect& rect, std::string& error) {
  // Without an equals sign rect.Name is left as the caller had it. With one, the name is stored
  // before it is checked, so a refused text has still changed it.
  const std::size_t equals = text.find('=');
  if (equals != std::string::npos) {
    rect.Name = text.substr(0, equals);
    if (!ClipNameAccepted(rect.Name)) {
      error = "bad rectangle name '" + rect.Name +
              "': it names cut-out files, so no / \\ : * ? \" < > | or control character";
      return false;
    }
  }
  return ParseClipRect(equals == std::string::npos ? text : text.substr(equals + 1), rect.Rect,
                       error);
}

bool ParseMargins(const std::string& text, ClipMargins& margins, std::string& error) {
  std::int32_t v[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The last field runs to the end of the text, so in "1,2,3,4,5" it is "4,5" and fails as a
    // number; "1,2,3" fails at the third field for want of a comma.
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos || !TryStrToInt(text.substr(start, comma - start), v[i]) ||
        v[i] < 0) {
      error = "bad margins '" + text +
              "': give LEFT,TOP,RIGHT,BOTTOM as four whole numbers of 0 or more";
      return false;
    }
    start = comma + 1;
  }
  margins = {v[0], v[1], v[2], v[3]};
  return true;
}

// Two cut-outs of one file must not share a name; on Windows the letter
// case does not tell names apart.
bool ClipLabelsDistinct(const ClipShape& shape, std::string& error) {
  std::set<std::string> seen;
  for (std::size_t i = 0; i < shape.Count(); ++i) {
    std::string key = shape.Label(i);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!seen.insert(key).second) {
      error = "two rectangles are named '" + shape.Label(i) + "'";
      return false;
    }
  }
  return true;
}

std::string NamedRectText(const NamedRect& rect) {
  // Right and Bottom are exclusive in the record but inclusive in the text: 10,20,110,70 is
  // written "10,20,109,69". The subtraction is done in 64 bits because the lowest 32-bit value
  // minus one would overflow.
  const std::string numbers = std::to_string(rect.Rect.Left) + "," + std::to_string(rect.Rect.Top) +
                              "," + std::to_string(std::int64_t(rect.Rect.Right) - 1) + "," +
                              std::to_string(std::int64_t(rect.Rect.Bottom) - 1);
  return rect.Name.empty() ? numbers : rect.Name + "=" + numbers;
}

std::string MarginsText(const ClipMargins& m) {
  return std::to_string(m.Left) + "," + std::to_string(m.Top) + "," + std::to_string(m.Right) +
         "," + std::to_string(m.Bottom);
}
