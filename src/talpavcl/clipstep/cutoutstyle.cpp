/*
 * Checks the pattern that names cut-outs and builds an output name from it. NamePatternError
 * accepts the same three placeholders that CutOutName replaces, so a new one has to be added to
 * both. CutOutName itself checks nothing: a brace that starts no placeholder is copied into the
 * name.
 */
#include "cutoutstyle.h"

#include "platform/pathname.h"

namespace {

const char* const kPlaceholders[] = {"{name}", "{rect}", "{n}"};

bool IsSeparator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

std::string Padded(std::size_t number, std::size_t listSize) {
  std::string digits = std::to_string(number);
  // With 120 files listed, number 7 becomes "007". A list size of 0 gives a width of 1, so nothing
  // is padded, and a number wider than the list size is never cut.
  const std::size_t width = std::to_string(listSize).size();
  return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}
}  // namespace

std::string NamePatternError(const std::string& pattern) {
  if (pattern.empty()) return "it is empty";
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (IsSeparator(pattern[at])) return "it names a folder";
    if (pattern[at] == '}') return "'}' without '{'";
    if (pattern[at] != '{') continue;
    bool known = false;
    for (const char* placeholder : kPlaceholders) {
      const std::string p = placeholder;
      if (pattern.compare(at, p.size(), p) == 0) {
        // Stops on the placeholder's closing brace, which the loop then steps over; any '}' the
        // loop does meet is therefore a stray one.
        at += p.size() - 1;
        known = true;
        break;
      }
    }
    if (!known) return "unknown placeholder at '" + pattern.substr(at) + "'";
  }
  return "";
}

bool PatternNumbers(const std::string& pattern) { return pattern.find("{n}") != std::string::npos; }

const char* CutOutExtension(CutOutFormat format) {
  return format == CutOutFormat::Png ? ".png" : ".bmp";
}

std::string CutOutName(const std::string& source, const OutputFolder& folder,
                       const CutOutStyle& style, const ClipListing& listing) {
  const std::size_t nameStart = FileNameStart(source);
  std::string name = source.substr(nameStart);
  // Only the last extension goes: "a.b.gif" gives "a.b".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);

  std::string base;
  // One pass over the pattern: inserted text is not searched again, so a source called "{n}.gif"
  // keeps "{n}" in its output name.
  for (std::size_t at = 0; at < style.Pattern.size(); ++at) {
    const std::string& p = style.Pattern;
    if (p.compare(at, 6, "{name}") == 0) {
      base += name, at += 5;
    } else if (p.compare(at, 6, "{rect}") == 0) {
      base += style.RectName, at += 5;
    } else if (p.compare(at, 3, "{n}") == 0) {
      base += Padded(listing.Number, style.ListSize), at += 2;
    } else {
      base += p[at];
    }
  }

  const std::string file = base + CutOutExtension(style.Format);
  if (folder.Beside()) return source.substr(0, nameStart) + file;
  return JoinPath(JoinPath(folder.Folder(), listing.Subfolder), file);
}
