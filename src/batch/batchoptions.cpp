#include "batchoptions.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

#include "platform/sysutils.h"
#include "talpavcl/clipstep/clipstep.h"

bool ParseClipRect(const std::string& text, moxRect& rect, std::string& error) {
  std::int32_t v[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos || !TryStrToInt(text.substr(start, comma - start), v[i])) {
      error = "bad rectangle '" + text + "': give LEFT,TOP,RIGHT,BOTTOM as four whole numbers";
      return false;
    }
    start = comma + 1;
  }
  const std::int64_t right = std::int64_t(v[2]) + 1, bottom = std::int64_t(v[3]) + 1;
  if (right > INT32_MAX || bottom > INT32_MAX) {
    error = "bad rectangle '" + text + "': RIGHT and BOTTOM must be below 2147483647";
    return false;
  }
  const moxRect given(v[0], v[1], std::int32_t(right), std::int32_t(bottom));
  if (!ClipRectAccepted(given)) {
    error = "bad rectangle '" + text + "': RIGHT is below LEFT - 2 or BOTTOM below TOP - 2";
    return false;
  }
  rect = given;
  return true;
}

bool ParseMemorySize(const std::string& text, std::uint64_t& bytes) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 12 || text.size() > digits + 1) return false;
  int shift = 20;  // mebibytes when no unit is given
  if (text.size() > digits) {
    switch (text[digits] | 0x20) {
      case 'k': shift = 10; break;
      case 'm': shift = 20; break;
      case 'g': shift = 30; break;
      default: return false;
    }
  }
  bytes = std::stoull(text.substr(0, digits)) << shift;
  return bytes > 0;
}

bool ClipNameAccepted(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
        std::string("/\\:*?\"<>|").find(c) != std::string::npos)
      return false;
  return true;
}

namespace {
// The plug-ins and GV are Windows programs' parts.
bool OnWindows(const std::string& option, std::string& error) {
#ifdef _WIN32
  (void)option;
  (void)error;
  return true;
#else
  error =
      "option " + option + " is for the Windows program: Susie plug-ins and GV run on Windows only";
  return false;
#endif
}

// "[NAME=]LEFT,TOP,RIGHT,BOTTOM".
bool ParseNamedRect(const std::string& text, NamedRect& rect, std::string& error) {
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
bool LabelsDistinct(const ClipShape& shape, std::string& error) {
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

// The value of a long option, "--name=value" or "--name value".
bool LongValue(const std::string& arg, const std::string& name, int argc, char** argv, int& i,
               std::string& value, std::string& error) {
  if (name.size() < arg.size()) {
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    error = "option " + arg + " needs a value";
    return false;
  }
  return true;
}

}  // namespace

bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error) {
  bool optionsEnded = false, rectGiven = false, anchorGiven = false;
  ClipShape& shape = options.Run.Shape;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.Files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      options.Help = true;
      return true;
    } else if (arg == "--version") {
      options.Version = true;
      return true;
    } else if (arg == "--mkdir") {
      options.MakeFolder = true;
    } else if (arg == "-0" || arg == "--null") {
      options.NullSeparated = true;
    } else if (arg == "--no-plugins" || arg == "--no-gv") {
      if (!OnWindows(arg, error)) return false;
      (arg == "--no-plugins" ? options.Run.Plugins : options.Run.GV) = false;
    } else if (const std::string name = arg.substr(0, arg.find('='));
               name == "--plugins" || name == "--gv") {
      if (!OnWindows(name, error)) return false;
      std::string value;
      if (!LongValue(arg, name, argc, argv, i, value, error)) return false;
      (name == "--plugins" ? options.Run.PluginFolder : options.Run.GVProgram) = value;
    } else if (name == "--anchor" || name == "--margins" || name == "--outside") {
      std::string value;
      if (!LongValue(arg, name, argc, argv, i, value, error)) return false;
      if (name == "--anchor") {
        const std::optional<ClipAnchor> anchor = ClipAnchorNamed(value);
        if (!anchor) {
          error = "bad anchor '" + value +
                  "': give top-left, top, top-right, left, center, right, bottom-left, bottom or "
                  "bottom-right";
          return false;
        }
        shape.Anchor = *anchor;
        anchorGiven = true;
      } else if (name == "--margins") {
        ClipMargins margins;
        if (!ParseMargins(value, margins, error)) return false;
        shape.Margins = margins;
      } else {
        const std::optional<ClipOutside> rule = ClipOutsideNamed(value);
        if (!rule) {
          error = "bad rule '" + value + "' for what lies outside: give fill, clip or skip";
          return false;
        }
        shape.Outside = *rule;
      }
    } else if (arg[1] == 'r' || arg[1] == 'o' || arg[1] == 'j' || arg[1] == 'm') {
      // The value follows, attached ("-j4") or as the next argument.
      std::string value;
      if (arg.size() > 2) {
        value = arg.substr(2);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        error = "option " + arg + " needs a value";
        return false;
      }
      if (arg[1] == 'r') {
        NamedRect rect;
        if (!ParseNamedRect(value, rect, error)) return false;
        // The first replaces the default rectangle.
        if (!rectGiven) shape.Rects.clear();
        shape.Rects.push_back(rect);
        rectGiven = true;
      } else if (arg[1] == 'o') {
        options.Run.Folder = value;
      } else if (arg[1] == 'm') {
        if (!ParseMemorySize(value, options.Run.MemoryLimit)) {
          error = "bad memory budget '" + value + "': give a size such as 512M or 2G";
          return false;
        }
      } else {
        std::int32_t jobs;
        if (!TryStrToInt(value, jobs) || jobs < 1) {
          error = "bad job count '" + value + "': give a whole number of at least 1";
          return false;
        }
        options.Run.Jobs = unsigned(jobs);
      }
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (shape.Margins && (rectGiven || anchorGiven)) {
    error = "--margins takes the place of -r and --anchor: give one or the other";
    return false;
  }
  if (!LabelsDistinct(shape, error)) return false;
  if (options.Files.empty()) {
    error = "no files given";
    return false;
  }
  return true;
}
