// The editor's command line: at most one map file, the window scale, help
// and version. Read before anything is installed, so that --help and
// --version work without a display.
//
// Nothing here prints or reads the environment: the caller hands in the
// value of ZORWICK_SCALE and prints what the result says.
#pragma once

#include <string>

enum class CommandAction {
  kRun,          // open `map_file` (or ask for a project without one)
  kHelp,         // print the usage to standard output, status 0
  kVersion,      // print the version to standard output, status 0
  kBadOption,    // an unknown option or a bad scale: `problem`, then the usage on
                 // standard error, status 2
  kTooManyMaps,  // more than one map file: the usage error report, status -1
};

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  bool has_map_file = false;
  std::string map_file;
  int scale = 0;  // 1 to 4 as asked for; 0 when neither the option nor the variable gave one
  std::string problem;
};

// Options come before "--"; after it, and for any argument that does not
// start with '-' (or is "-" alone), the argument names a map file, so that a
// map called "-x.fmp" opens as "./-x.fmp" or after "--". --scale N (or
// --scale=N) wins over `scale_variable`, the value of ZORWICK_SCALE (null or
// empty when unset); either must be a whole number from 1 to 4. --help and
// --version act as soon as they are read; an unknown option or a bad scale
// is refused as soon as it is read.
CommandLine parse_command_line(int argc, const char* const* argv, const char* scale_variable);

// The usage text: the map file, the options and the environment variables,
// ending with a newline.
const char* usage_text();

// "zorwick " and the version of the build, which zorwick-tool reports too.
std::string version_text();
