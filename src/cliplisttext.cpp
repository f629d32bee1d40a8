/*
 * Turns a list of file names into clipboard text and pasted text back into names. PastedNames
 * splits the text with SplitLines and passes each line through PastedName, which strips blanks, a
 * result column and quotes, and hands file: URLs to FileOfUrl. The work is done on UTF-8 bytes,
 * and only the bytes decoded from a URL are checked for being well formed.
 */
#include "cliplisttext.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

std::string JoinLines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF is one break; without this step the LF would add an empty name after each line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

namespace {

const char kIdeographicSpace[] = "\xE3\x80\x80";

// Each pass takes at most one blank from either end and the loop goes on until a pass takes none,
// so mixed runs of spaces, tabs and ideographic spaces all go.
std::string Trimmed(std::string text) {
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    if (text.front() == ' ' || text.front() == '\t') {
      text.erase(0, 1);
      trimmed = true;
    } else if (text.compare(0, 3, kIdeographicSpace) == 0) {
      text.erase(0, 3);
      trimmed = true;
    }
    // The front step may have taken the last character, and back() needs one.
    if (text.empty()) break;
    if (text.back() == ' ' || text.back() == '\t') {
      text.pop_back();
      trimmed = true;
    } else if (text.size() >= 3 && text.compare(text.size() - 3, 3, kIdeographicSpace) == 0) {
      text.erase(text.size() - 3);
      trimmed = true;
    }
  }
  return text;
}

// `start` has to be in lower case, since only the text's letters are lowered.
bool StartsCaseBlind(const std::string& text, const char* start) {
  for (std::size_t i = 0; start[i]; ++i)
    if (i >= text.size() || std::tolower(std::uint8_t(text[i])) != start[i]) return false;
  return true;
}

// Well-formed UTF-8: lead bytes with their continuation bytes, nothing
// beyond U+10FFFF, no overlong forms or surrogates.
bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b = std::uint8_t(text[i]);
    const int more = b < 0x80                ? 0
                     : b >= 0xC2 && b < 0xE0 ? 1
                     : b >= 0xE0 && b < 0xF0 ? 2
                     : b >= 0xF0 && b < 0xF5 ? 3
                                             : -1;
    if (more < 0 || i + std::size_t(more) >= text.size()) return false;
    // The mask keeps the lead byte's own bits: with two more bytes to come, 0x3F >> 2 is 0x0F.
    std::uint32_t code = more ? b & (0x3Fu >> more) : b;
    for (int k = 1; k <= more; ++k) {
      const std::uint8_t c = std::uint8_t(text[i + std::size_t(k)]);
      if ((c & 0xC0) != 0x80) return false;
      code = code << 6 | (c & 0x3Fu);
    }
    // Two-byte overlong forms need no test here, as the leads C0 and C1 were refused above.
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += std::size_t(more) + 1;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file a file: URL names, or "" when it names none.
std::string FileOfUrl(const std::string& url) {
  // Drops the five characters of "file:", which the caller has already matched.
  std::string rest = url.substr(5);
  std::string server;
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    server = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest = slash == std::string::npos ? "" : rest.substr(slash);
    if (StartsCaseBlind(server, "localhost") && server.size() == 9) server.clear();
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it stays as it is. %E3%81%82 gives three bytes
    // that form one character, so UTF-8 can be checked only once the whole path is decoded.
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
        HexDigit(rest[i + 2]) >= 0) {
      path += char(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i] == '/' ? '\\' : rest[i];
    }
  }
  if (path.empty() || !ValidUtf8(path)) return "";
  if (!server.empty()) return "\\\\" + server + path;
  // \C:\x or \C|\x: the drive starts the name.
  if (path.size() >= 3 && path[0] == '\\' && std::isalpha(std::uint8_t(path[1])) &&
      (path[2] == ':' || path[2] == '|')) {
    path.erase(0, 1);
    path[1] = ':';
  }
  return path;
}

}  // namespace

std::string PastedName(const std::string& line) {
  // A row copied with its result: the name ends at the tab after it.
  const std::string trimmed = Trimmed(line);
  // The line was trimmed before the tab is looked for, or a leading tab would leave an empty name.
  const std::string name = Trimmed(trimmed.substr(0, trimmed.find('\t')));
  // Blanks inside the quotes are kept, and a quoted text is not read as a URL.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    return name.substr(1, name.size() - 2);
  if (StartsCaseBlind(name, "file:")) {
    // A URL that gives no usable path falls through and is returned as it was pasted.
    const std::string file = FileOfUrl(name);
    if (!file.empty()) return file;
  }
  return name;
}

std::vector<std::string> PastedNames(const std::string& text) {
  std::vector<std::string> names = SplitLines(text);
  for (std::string& name : names) name = PastedName(name);
  return names;
}
