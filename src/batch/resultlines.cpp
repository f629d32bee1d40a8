#include "resultlines.h"

#include <cerrno>

#include "batchrun.h"
#include "talpavcl/clipstep/clipreason.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "platform/filename.h"
#endif

std::string EscapeName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
#ifndef _WIN32
      case '\\': out += "\\\\"; break;
#endif
      default:
        if (byte < 0x20 || byte == 0x7F) {
          const char digits[] = "0123456789abcdef";
          out += "\\x";
          out += digits[byte >> 4];
          out += digits[byte & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string TabLine(const BatchFileResult& result, const ClipCut& cut) {
  const ClipResult& clip = cut.Result;
  const bool ok = clip == ClipOutcome::OK;
  std::string line = (ok ? "OK\t" : "NG\t") + EscapeName(result.Name);
  if (!cut.Label.empty()) line += "\t" + cut.Label;
  if (!ok) line += "\t" + ClipReason(clip);
  if (ok && clip.Kept) line += "\tkept";
  return line + "\n";
}

namespace {
// The length of the UTF-8 character at `at`, 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length;
  unsigned least;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead < 0xE0)
    length = 2, least = 0x80;
  else if (lead >= 0xE0 && lead < 0xF0)
    length = 3, least = 0x800;
  else if (lead >= 0xF0 && lead < 0xF5)
    length = 4, least = 0x10000;
  else
    return 0;
  if (at + length > text.size()) return 0;
  unsigned code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code < 0xE000;
  return code >= least && code < 0x110000 && !surrogate ? length : 0;
}

std::string JsonString(const std::string& text) {
  const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8Length(text, at);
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
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}
}  // namespace
#endif

bool WriteText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
  // Through the wide call a console shows every name whole.
  if (HANDLE console = ConsoleOf(stream)) {
    std::fflush(stream);
    const std::wstring wide = Utf8ToWide(text);
    DWORD written = 0;
    if (WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr)) return true;
    errno = EIO;
    return false;
  }
#endif
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

bool ResultLines::Print(const std::string& line) {
  if (FError) return false;
  errno = 0;
  if (!WriteText(stdout, line)) {
    FError = errno ? errno : EIO;
    std::clearerr(stdout);
    return false;
  }
  return true;
}
