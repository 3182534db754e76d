/*
 * One pass over the arguments fills a CommandLine, and the first help, version or refusal ends it
 * at once. What depends on the whole line waits until the loop is over: the environment's scale
 * and the verdict on the number of map files. So two map files followed by --help still give the
 * help.
 */
#include "program/command_line.h"

#include <string_view>
#include <utility>

#include "platform/screen_fit.h"

namespace {

constexpr std::string_view kScaleOption = "--scale";

constexpr const char* kUsage =
    "Usage: zorwick [--scale N] [MAPFILE]\n"
    "       zorwick --help | --version\n"
    "\n"
    "Opens MAPFILE, a Zorwick map (.fmp), in the editor; without one the editor\n"
    "asks for a new project or a map to load. A map whose name starts with '-'\n"
    "opens as ./-name.fmp, or after --.\n"
    "\n"
    "Options:\n"
    "  --scale N   show every screen N times as large, each pixel a square of\n"
    "              N x N (N from 1 to 4); by default the largest scale at which\n"
    "              the window fits the desktop\n"
    "  --help      print this text and exit\n"
    "  --version   print the version and exit\n"
    "  --          end of the options\n"
    "\n"
    "Environment:\n"
    "  ZORWICK_SCALE=N        the scale when --scale is not given\n"
    "  ZORWICK_INPUT_TRACE=F  append each change of the keys and the mouse that\n"
    "                         the editor sees to the file F (for tests)\n";

// A whole number from 1 to 4, nothing before or after it; 0 otherwise.
int scale_from(std::string_view text) {
  // A single digit is all that passes: "04", "+2" and an empty value give 0 here, and 5 gives 0 at
  // the range check.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return 0;
  const int scale = text[0] - '0';
  return platform::window_scale_is_valid(scale) ? scale : 0;
}

// Starts from a fresh CommandLine, so a map file or scale read earlier is not carried into the
// refusal.
CommandLine refused(std::string problem) {
  CommandLine line;
  line.action = CommandAction::kBadOption;
  line.problem = std::move(problem);
  return line;
}

std::string bad_scale(std::string_view where, std::string_view text) {
  return std::string(where) + " must be a whole number from 1 to 4, not \"" + std::string(text) +
         "\"";
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, const char* scale_variable) {
  CommandLine line;
  int map_files = 0;
  bool options = true;
  for (int i = 1; i < argc && argv[i]; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (!options || arg.empty() || arg[0] != '-' || arg == "-") {
      // Only the first name is kept, but all are counted. An empty argument counts too, so
      // has_map_file is taken from the count, not from the name.
      if (map_files++ == 0) line.map_file = std::string(arg);
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      line.action = CommandAction::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandAction::kVersion;
      return line;
    }
    // The prefix is compared with its '=', so --scales=2 falls through to the unknown option.
    if (arg == kScaleOption || arg.substr(0, kScaleOption.size() + 1) == "--scale=") {
      std::string_view value;
      if (arg == kScaleOption) {
        if (i + 1 >= argc || !argv[i + 1]) return refused("--scale needs a number from 1 to 4");
        // The next argument is the value whatever it looks like, even "--", and the loop then
        // skips it.
        value = argv[++i];
      } else {
        value = arg.substr(kScaleOption.size() + 1);
      }
      line.scale = scale_from(value);
      if (!line.scale) return refused(bad_scale("--scale", value));
      continue;
    }
    return refused("unknown option " + std::string(arg));
  }
  // A scale from the option leaves the variable unread, so a bad value there is refused only when
  // it would be used.
  if (!line.scale && scale_variable && *scale_variable) {
    line.scale = scale_from(scale_variable);
    if (!line.scale) return refused(bad_scale("ZORWICK_SCALE", scale_variable));
  }
  line.has_map_file = map_files > 0;
  if (map_files > 1) line.action = CommandAction::kTooManyMaps;
  return line;
}

const char* usage_text() { return kUsage; }

std::string version_text() { return std::string("zorwick ") + ZORWICK_VERSION; }
