#include "batchoptions.h"

#include <cstdint>

#include "platform/sysutils.h"
#include "talpavcl/clipstep/cliprect.h"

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
}  // namespace

bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error) {
  bool optionsEnded = false;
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
      if (name.size() < arg.size()) {
        value = arg.substr(name.size() + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        error = "option " + arg + " needs a value";
        return false;
      }
      (name == "--plugins" ? options.Run.PluginFolder : options.Run.GVProgram) = value;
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
        if (!ParseClipRect(value, options.Run.Rect, error)) return false;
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
  if (options.Files.empty()) {
    error = "no files given";
    return false;
  }
  return true;
}
