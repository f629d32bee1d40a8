/*
 * Turns the arguments of a batch run into a BatchOptions in one pass from left to right, writing
 * each value as it is met. Long options that take a value get it through LongValue, which may move
 * the loop's index on; TakeNamedValue then checks and stores five of them, while the anchor,
 * margins and outside rules are handled in the loop. Rules that tie several options together are
 * checked after the last argument, so the order of options does not matter to them. The first
 * mistake ends the pass with a message, and the options may be partly filled by then.
 */
#include "batchoptions.h"

#include <cstdint>
#include <optional>

#include "platform/sysutils.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/clipstep/cliptext.h"

// "2G" gives one digit and shift 30, so 2 << 30 = 2147483648 bytes; a bare "512" gives 512 << 20 =
// 536870912.
bool ParseMemorySize(const std::string& text, std::uint64_t& bytes) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // At most one character may follow the digits: "12MB" has size 4, more than 2 + 1, and is
  // refused. With 1 to 12 digits stoull below has no cause to throw.
  if (digits == 0 || digits > 12 || text.size() > digits + 1) return false;
  int shift = 20;  // mebibytes when no unit is given
  if (text.size() > digits) {
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'G' (0x47) becomes 'g'
    // (0x67).
    switch (text[digits] | 0x20) {
      case 'k': shift = 10; break;
      case 'm': shift = 20; break;
      case 'g': shift = 30; break;
      default: return false;
    }
  }
  bytes = std::stoull(text.substr(0, digits)) << shift;
  // For "0" bytes has already been set to 0 when false is returned.
  return bytes > 0;
}

bool ParseShard(const std::string& text, std::size_t& index, std::size_t& count) {
  const std::size_t slash = text.find('/');
  std::int32_t k, n;
  // The missing slash is tested first, and k and n are compared only once both have been parsed;
  // index and count stay as they were on failure.
  if (slash == std::string::npos || !TryStrToInt(text.substr(0, slash), k) ||
      !TryStrToInt(text.substr(slash + 1), n) || k < 1 || n < 1 || k > n)
    return false;
  index = std::size_t(k);
  count = std::size_t(n);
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

// The value of a long option, "--name=value" or "--name value".
bool LongValue(const std::string& arg, const std::string& name, int argc, char** argv, int& i,
               std::string& value, std::string& error) {
  // The name is the argument up to its '=', so a longer argument has one. "--format=" therefore
  // yields an empty value and does not take the next argument.
  if (name.size() < arg.size()) {
    value = arg.substr(name.size() + 1);
  } else if (i + 1 < argc) {
    // Moves the caller's loop index too, so the value is not read again as a file or an option. It
    // is taken even when it begins with a dash.
    value = argv[++i];
  } else {
    error = "option " + arg + " needs a value";
    return false;
  }
  return true;
}

// The value of a long option that takes one.
bool TakeNamedValue(const std::string& name, const std::string& value, BatchOptions& options,
                    std::string& error) {
  if (name == "--plugins") {
    options.Run.PluginFolder = value;
  } else if (name == "--gv") {
    options.Run.GVProgram = value;
  } else if (name == "--format") {
    if (value != "bmp" && value != "png") {
      error = "bad format '" + value + "': give bmp or png";
      return false;
    }
    options.Run.Style.Format = value == "png" ? CutOutFormat::Png : CutOutFormat::Bmp;
  } else if (name == "--shard") {
    if (!ParseShard(value, options.ShardIndex, options.ShardCount)) {
      error = "bad shard '" + value + "': give K/N, the K-th of N parts (1 <= K <= N)";
      return false;
    }
  } else if (const std::string why = NamePatternError(value); !why.empty()) {
    error = "bad name pattern '" + value + "': " + why;
    return false;
  } else {
    // Only --name gets this far, as the caller passes no names but the five; an empty reason means
    // the pattern is accepted.
    options.Run.Style.Pattern = value;
  }
  return true;
}
}  // namespace

bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error) {
  bool optionsEnded = false, rectGiven = false, anchorGiven = false;
  ClipShape& shape = options.Run.Shape;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument count as files, and so does everything after "--".
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.Files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      options.Help = true;
      // Returns before the closing checks, so no file is needed; a mistake further left has
      // already failed.
      return true;
    } else if (arg == "--version") {
      options.Version = true;
      return true;
    } else if (arg == "--mkdir") {
      options.MakeFolder = true;
    } else if (arg == "-0" || arg == "--null") {
      options.NullSeparated = true;
    } else if (arg == "--skip-existing") {
      options.Run.Style.SkipExisting = true;
    } else if (arg == "--keep-dates") {
      options.Run.Style.KeepDates = true;
    } else if (arg == "-R" || arg == "--recursive") {
      options.Recursive = true;
    } else if (arg == "--json") {
      options.Json = true;
    } else if (arg == "--no-plugins" || arg == "--no-gv") {
      if (!OnWindows(arg, error)) return false;
      (arg == "--no-plugins" ? options.Run.Plugins : options.Run.GV) = false;
    } else if (const std::string name = arg.substr(0, arg.find('='));
               name == "--plugins" || name == "--gv" || name == "--format" || name == "--shard" ||
               name == "--name") {
      if ((name == "--plugins" || name == "--gv") && !OnWindows(name, error)) return false;
      std::string value;
      if (!LongValue(arg, name, argc, argv, i, value, error)) return false;
      if (!TakeNamedValue(name, value, options, error)) return false;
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
      // The argument has at least two characters here, since a lone "-" went to the files. "-j4"
      // gives "4".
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
        options.Run.Folder = OutputFolder::Named(value);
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
  // The margins exclude only a rectangle or anchor that was really given, which is why flags are
  // kept: the default rectangle alone is no conflict.
  if (shape.Margins && (rectGiven || anchorGiven)) {
    error = "--margins takes the place of -r and --anchor: give one or the other";
    return false;
  }
  // Needs the full set of rectangles, so it waits for the end of the loop.
  if (!ClipLabelsDistinct(shape, error)) return false;
  if (options.Files.empty()) {
    error = "no files given";
    return false;
  }
  return true;
}
