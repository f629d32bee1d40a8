/*
 * Turns the window's settings into key=value lines and back, and moves that text to and from a
 * file. A key or spelling changed in WindowSettingsText must change in ParseWindowSettings too, or
 * saved values are lost on loading. Parsing starts from the defaults and replaces them line by
 * line; the checks that need all the lines run after the last one.
 */
#include "windowsettings.h"

#include <optional>
#include <sstream>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "talpavcl/clipstep/cliptext.h"

std::string WindowSettingsText(const WindowSettings& s) {
  std::string text;
  for (const NamedRect& rect : s.Shape.Rects) text += "rect=" + NamedRectText(rect) + "\n";
  text += "editing=" + std::to_string(s.Editing) + "\n";
  text += std::string("anchor=") + ClipAnchorName(s.Shape.Anchor) + "\n";
  // No line is written for unset margins, and its absence leaves them unset on reading.
  if (s.Shape.Margins) text += "margins=" + MarginsText(*s.Shape.Margins) + "\n";
  text += std::string("outside=") + ClipOutsideName(s.Shape.Outside) + "\n";
  text += "folder=" + s.Folder + "\n";
  text += std::string("gv=") + (s.GV ? "1" : "0") + "\n";
  text += std::string("susie=") + (s.Susie ? "1" : "0") + "\n";
  return text;
}

WindowSettings ParseWindowSettings(const std::string& text) {
  WindowSettings s;
  std::vector<NamedRect> rects;
  std::istringstream lines(text);
  std::string error;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' splits, so folder=C:\a=b keeps its whole path.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    NamedRect rect;
    ClipMargins margins;
    if (key == "rect" && ParseNamedRect(value, rect, error)) {
      rects.push_back(rect);
    } else if (key == "editing") {
      // At most five digits pass, so stoul sees 99999 at most and cannot throw; "123456", "-1" and
      // an empty value give 0.
      s.Editing = value.size() < 6 && value.find_first_not_of("0123456789") == std::string::npos &&
                          !value.empty()
                      ? std::size_t(std::stoul(value))
                      : 0;
    } else if (key == "anchor") {
      s.Shape.Anchor = ClipAnchorNamed(value).value_or(ClipAnchor::TopLeft);
    } else if (key == "margins" && ParseMargins(value, margins, error)) {
      s.Shape.Margins = margins;
    } else if (key == "outside") {
      s.Shape.Outside = ClipOutsideNamed(value).value_or(ClipOutside::Fill);
    } else if (key == "folder") {
      s.Folder = value;
    } else if (key == "gv" || key == "susie") {
      (key == "gv" ? s.GV : s.Susie) = value != "0";
    }
  }
  ClipShape given = s.Shape;
  if (!rects.empty()) given.Rects = rects;
  // If the labels clash, all the rectangles read are dropped for the default ones, while anchor,
  // margins and outside stay as read.
  if (ClipLabelsDistinct(given, error)) s.Shape = given;
  // Needs the final rectangle count: editing=3 with three rectangles becomes 0.
  if (s.Editing >= s.Shape.Rects.size()) s.Editing = 0;
  return s;
}

WindowSettings LoadWindowSettings(const std::string& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead);
    std::string text;
    char buffer[4096];
    // A settings file is small; anything larger is not ours.
    for (std::size_t n; text.size() < (1u << 20) && (n = file.Read(buffer, sizeof buffer)) > 0;)
      text.append(buffer, n);
    return ParseWindowSettings(text);
  } catch (const std::exception&) {
    return {};
  }
}

bool SaveWindowSettings(const std::string& fileName, const WindowSettings& settings) {
  try {
    // Built before the file is opened, so a failure here leaves the old file untouched.
    const std::string text = WindowSettingsText(settings);
    TFileStream file(fileName, fmCreate);
    return file.Write(text.data(), text.size()) == text.size();
  } catch (const std::exception&) {
    return false;
  }
}
