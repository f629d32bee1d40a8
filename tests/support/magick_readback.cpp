/*
 * Runs the ImageMagick tools through the shell and turns their output into pixels or text.
 * MagickRead asks for a PPM on standard output and unpacks it, MagickDescribe returns the text of
 * identify, and both go through RunCapturing. On Windows nothing is run: MagickAvailable and
 * MagickRead return false and MagickDescribe returns an empty string.
 */
#include "magick_readback.h"

#include <cstdio>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A stand-in named convert may sit earlier on PATH.
const char kConvert[] = "/usr/bin/convert";
const char kIdentify[] = "/usr/bin/identify";

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool RunCapturing(const std::string& command, std::string& output) {
#ifdef _WIN32
  (void)command;
  (void)output;
  return false;
#else
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  output.clear();
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // A command that ends with an error counts as failed even when it wrote something.
  return pclose(pipe) == 0;
#endif
}

}  // namespace

bool MagickAvailable() {
#ifdef _WIN32
  return false;
#else
  return access(kConvert, X_OK) == 0 && access(kIdentify, X_OK) == 0;
#endif
}

// operations goes in unquoted so that it can hold several options, such as a result of MagickTurn;
// they apply after -auto-orient.
bool MagickRead(const std::string& fileName, MagickPicture& out, const std::string& operations) {
  std::string data;
  if (!RunCapturing(std::string(kConvert) + " " + Quoted(fileName) + " -auto-orient " + operations +
                        " -depth 8 ppm:-",
                    data))
    return false;
  std::istringstream header(data);
  std::string magic;
  int maxValue = 0;
  header >> magic >> out.Width >> out.Height >> maxValue;
  if (!header || magic != "P6" || maxValue != 255 || out.Width <= 0 || out.Height <= 0)
    return false;
  // For "P6\n2 1\n255\n" the position after 255 is 10, so the samples start at byte 11.
  const std::size_t start = std::size_t(header.tellg()) + 1;  // one whitespace byte ends the header
  const std::size_t count = std::size_t(out.Width) * std::size_t(out.Height);
  // The size must match exactly, so cut-off output and a second picture behind the first are both
  // refused.
  if (data.size() != start + 3 * count) return false;
  out.Pixels.resize(count);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + start;
  for (std::size_t i = 0; i < count; ++i, p += 3) {
    out.Pixels[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
  return true;
}

// The entries follow EXIF orientations 1 to 8, so 6 gives "-rotate 90". Orientation 1 and values
// out of range need no turn.
std::string MagickTurn(int orientation) {
  static const char* const kTurns[] = {"",           "-flop",      "-rotate 180", "-flip",
                                       "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
  return orientation >= 1 && orientation <= 8 ? kTurns[orientation - 1] : "";
}

std::string MagickDescribe(const std::string& fileName) {
  std::string text;
  if (!RunCapturing(std::string(kIdentify) + " -verbose " + Quoted(fileName) + " 2>/dev/null",
                    text))
    return {};
  return text;
}
