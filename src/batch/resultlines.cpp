/*
 * Builds the text line that reports a cut-out, as tab-separated fields or as a JSON object, and
 * writes it to a stream. TabLine and JsonLine take the same pair of results and differ in their
 * escapes: EscapeText writes C escapes, JsonString JSON ones, and both walk the text with
 * SequenceLength to tell whole characters from stray bytes. ResultLines::Print hands a finished
 * line to WriteText and keeps the first error, after which it writes nothing.
 */
#include "resultlines.h"

#include <cerrno>
#include <cstdint>

#include "batchrun.h"
#include "talpavcl/clipstep/clipreason.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "platform/filename.h"
#endif

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint32_t point, lowest;
  // C0 and C1 could only begin overlong forms, and F5 and up lie beyond U+10FFFF, so none of them
  // counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(at + i) & 0x3F);
  }
  // E0 80 80 has the right shape but decodes to 0, below 0x800: an overlong form, refused as
  // surrogates are.
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

void AppendByte(std::string& out, unsigned char byte) {
  const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::string EscapeText(const std::string& text, bool backslash) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = SequenceLength(text, at);
    // One byte is escaped and the scan starts again at the next, so a character cut short after E3
    // 81 comes out as \xe3\x81.
    if (length == 0) {  // a byte that is no part of any character
      AppendByte(out, byte);
      ++at;
      continue;
    }
    // The C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      AppendByte(out, byte);
      AppendByte(out, static_cast<unsigned char>(text[at + 1]));
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' && backslash) {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Tab, newline and return were taken above and keep their short forms; 0x1B comes out here
      // as \x1b.
      AppendByte(out, byte);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

// On Windows a backslash separates folders and stays single. Elsewhere it can be part of a name,
// and doubling it keeps a name holding a backslash and an n apart from one holding a newline.
std::string EscapeName(const std::string& name) {
#ifdef _WIN32
  return EscapeText(name, false);
#else
  return EscapeText(name, true);
#endif
}

// Tabs inside the name, the label and the reason are escaped, so a tab in the finished line is
// always a field border.
std::string TabLine(const BatchFileResult& result, const ClipCut& cut) {
  const ClipResult& clip = cut.Result;
  const bool ok = clip == ClipOutcome::OK;
  std::string line = (ok ? "OK\t" : "NG\t") + EscapeName(result.Name);
  if (!cut.Label.empty()) line += "\t" + EscapeText(cut.Label, false);
  if (!ok) line += "\t" + EscapeText(ClipReason(clip), false);
  if (ok && clip.Kept) line += "\tkept";
  return line + "\n";
}

namespace {
std::string JsonString(const std::string& text) {
  const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = SequenceLength(text, at);
    // A C1 control, C2 80 to C2 9F, is U+0080 to U+009F.
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      const auto code = static_cast<unsigned char>(text[at + 1]);
      out += "\\u00";
      out += digits[code >> 4];
      out += digits[code & 15];
      at += 2;
      continue;
    }
    if (length > 1) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      out += length == 0 ? "\\udc" : "\\u00";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}
}  // namespace

std::string JsonLine(const BatchFileResult& result, const ClipCut& cut) {
  const ClipResult& clip = cut.Result;
  const bool ok = clip == ClipOutcome::OK;
  std::string line =
      "{\"file\":" + JsonString(result.Name) + ",\"result\":\"" + (ok ? "OK" : "NG") + "\"";
  if (!cut.Label.empty()) line += ",\"rect\":" + JsonString(cut.Label);
  // Not tied to `ok`: a failed cut-out whose output was already named shows it as well.
  if (!clip.Output.empty()) line += ",\"output\":" + JsonString(clip.Output);
  if (!ok) line += ",\"reason\":" + JsonString(ClipReason(clip));
  if (ok && clip.Kept) line += ",\"kept\":true";
  if (ok && !clip.Kept)
    line += ",\"width\":" + std::to_string(clip.Width) +
            ",\"height\":" + std::to_string(clip.Height) +
            ",\"depth\":" + std::to_string(clip.Depth);
  return line + "}\n";
}

#ifdef _WIN32
namespace {
// The console behind the stream; none when it goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which tells them from a console.
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}
}  // namespace
#endif

bool WriteText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
  // Through the wide call a console shows every name whole.
  if (HANDLE console = ConsoleOf(stream)) {
    // What stdio still holds has to go out before text that bypasses it, or the order would
    // change.
    std::fflush(stream);
    const std::wstring wide = Utf8ToWide(text);
    DWORD written = 0;
    if (WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr)) return true;
    // The console call reports through GetLastError, while Print reads errno.
    errno = EIO;
    return false;
  }
#endif
  // Flushing each time makes a failed write show at its own line and not at a later one.
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

bool ResultLines::Print(const std::string& line) {
  if (FError) return false;
  // Cleared so that an old value is not taken for this failure. One that sets no errno counts as
  // EIO, because 0 in FError means no error.
  errno = 0;
  if (!WriteText(stdout, line)) {
    FError = errno ? errno : EIO;
    std::clearerr(stdout);
    return false;
  }
  return true;
}
