// The editor's command line: what each line asks for, which map it names,
// the scale from the option or the environment, and what is refused.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// Checks parse_command_line against a table of argument lists, and the two fixed texts that go
// with it. Each row gives the words after the program's name, the value of the scale variable and
// the result expected; one parameterised test builds an argv from it, parses it and compares. The
// variable's value is handed to the parser as an argument, so the rows set nothing in the real
// environment. Two plain tests look at usage_text and version_text.
struct LineCase {
  const char* name;
  std::vector<const char*> args;  // after the program's name
  const char* scale_variable;     // ZORWICK_SCALE, nullptr when unset
  CommandAction action;
  const char* map_file;  // nullptr: none
  // 0 when neither the option nor the variable gives a scale; an accepted one is 1 to 4, so 0
  // can't be mistaken for it.
  int scale;
  const char* problem;  // for kBadOption
};

// GoogleTest finds this through the argument's namespace and prints the row's name instead of the
// struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

constexpr CommandAction kRun = CommandAction::kRun;
constexpr CommandAction kBad = CommandAction::kBadOption;

// Order matters in several rows: --help before --bogus gives help, --bogus before --help the
// refusal. The variable counts only when no option gives a scale, so the bad "9" beside --scale 2
// goes unmentioned. With two maps the first name is kept.
const LineCase kLines[] = {
    {"nothing", {}, nullptr, kRun, nullptr, 0, ""},
    {"a map", {"levels/one.fmp"}, nullptr, kRun, "levels/one.fmp", 0, ""},
    {"a scale and a map", {"--scale", "2", "a.fmp"}, nullptr, kRun, "a.fmp", 2, ""},
    {"the scale after the map", {"a.fmp", "--scale", "3"}, nullptr, kRun, "a.fmp", 3, ""},
    {"the scale joined", {"--scale=4", "a.fmp"}, nullptr, kRun, "a.fmp", 4, ""},
    {"the scale from the environment", {"a.fmp"}, "3", kRun, "a.fmp", 3, ""},
    {"the option wins", {"--scale", "1", "a.fmp"}, "4", kRun, "a.fmp", 1, ""},
    {"the option wins over a bad variable", {"--scale", "2"}, "9", kRun, nullptr, 2, ""},
    {"an empty variable is no scale", {"a.fmp"}, "", kRun, "a.fmp", 0, ""},
    {"a map called like an option, after --", {"--", "-x.fmp"}, nullptr, kRun, "-x.fmp", 0, ""},
    {"a map called like an option, by its path", {"./-x.fmp"}, nullptr, kRun, "./-x.fmp", 0, ""},
    {"-- after the options", {"--scale", "2", "--", "--help"}, nullptr, kRun, "--help", 2, ""},
    {"a lone dash is a name", {"-"}, nullptr, kRun, "-", 0, ""},
    {"help", {"--help"}, nullptr, CommandAction::kHelp, nullptr, 0, ""},
    {"help's short name", {"-h"}, nullptr, CommandAction::kHelp, nullptr, 0, ""},
    {"help before a bad option",
     {"--help", "--bogus"},
     nullptr,
     CommandAction::kHelp,
     nullptr,
     0,
     ""},
    {"version", {"a.fmp", "--version"}, nullptr, CommandAction::kVersion, nullptr, 0, ""},
    {"an unknown option",
     {"--bogus", "a.fmp"},
     nullptr,
     kBad,
     nullptr,
     0,
     "unknown option --bogus"},
    {"a short unknown option", {"-x.fmp"}, nullptr, kBad, nullptr, 0, "unknown option -x.fmp"},
    {"an unknown option after help is read",
     {"--bogus", "--help"},
     nullptr,
     kBad,
     nullptr,
     0,
     "unknown option --bogus"},
    {"scale 0",
     {"--scale", "0"},
     nullptr,
     kBad,
     nullptr,
     0,
     "--scale must be a whole number from 1 to 4, not \"0\""},
    {"scale 5",
     {"--scale=5"},
     nullptr,
     kBad,
     nullptr,
     0,
     "--scale must be a whole number from 1 to 4, not \"5\""},
    {"scale with more after it",
     {"--scale", "2x"},
     nullptr,
     kBad,
     nullptr,
     0,
     "--scale must be a whole number from 1 to 4, not \"2x\""},
    {"scale negative",
     {"--scale", "-2"},
     nullptr,
     kBad,
     nullptr,
     0,
     "--scale must be a whole number from 1 to 4, not \"-2\""},
    {"scale with nothing joined",
     {"--scale="},
     nullptr,
     kBad,
     nullptr,
     0,
     "--scale must be a whole number from 1 to 4, not \"\""},
    {"scale without a number",
     {"a.fmp", "--scale"},
     nullptr,
     kBad,
     nullptr,
     0,
     "--scale needs a number from 1 to 4"},
    {"a bad variable",
     {"a.fmp"},
     "two",
     kBad,
     nullptr,
     0,
     "ZORWICK_SCALE must be a whole number from 1 to 4, not \"two\""},
    {"a variable out of range",
     {},
     "8",
     kBad,
     nullptr,
     0,
     "ZORWICK_SCALE must be a whole number from 1 to 4, not \"8\""},
    {"two maps", {"a.fmp", "b.fmp"}, nullptr, CommandAction::kTooManyMaps, "a.fmp", 0, ""},
    {"two maps around a scale",
     {"a.fmp", "--scale", "2", "b.fmp"},
     nullptr,
     CommandAction::kTooManyMaps,
     "a.fmp",
     2,
     ""},
};

class CommandLineCase : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCase, AsksForWhatItSays) {
  const LineCase& c = GetParam();
  // Shaped as main would get it: the name, the words, then a null pointer that argc leaves out.
  // For --scale 2 that makes four entries and an argc of 3.
  std::vector<const char*> argv = {"zorwick"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  argv.push_back(nullptr);
  const CommandLine line =
      parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(), c.scale_variable);
  EXPECT_EQ(line.action, c.action);
  // Compared for accepted lines too: their rows hold "", so a message set without a refusal fails.
  EXPECT_EQ(line.problem, c.problem);
  // For help, version and bad options the nullptr and 0 in a row claim nothing: the version row
  // has a.fmp among its words and still nullptr as its map.
  if (c.action == kRun || c.action == CommandAction::kTooManyMaps) {
    EXPECT_EQ(line.has_map_file, c.map_file != nullptr);
    // A row without a map expects an empty name; its null pointer must not reach the string
    // comparison.
    EXPECT_EQ(line.map_file, c.map_file ? c.map_file : "");
    EXPECT_EQ(line.scale, c.scale);
  }
}

// GoogleTest needs the generated names to be unique within the suite, so no two rows may share a
// name.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineCase, ::testing::ValuesIn(kLines), harness::case_name);

TEST(CommandLine, TheUsageNamesTheMapTheScaleAndTheVariables) {
  const std::string usage = usage_text();
  // Searching backwards from position 0 can match at the very start only, so 0 means that the text
  // begins with this line.
  EXPECT_EQ(usage.rfind("Usage: zorwick [--scale N] [MAPFILE]\n", 0), 0u) << usage;
  for (const char* word :
       {"--scale N", "--help", "--version", "ZORWICK_SCALE", "ZORWICK_INPUT_TRACE", "./-name.fmp"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  // --help prints this text as it is, so the text must bring its own line end; version_text has
  // none and gets one when printed.
  EXPECT_EQ(usage.back(), '\n');
}

TEST(CommandLine, TheVersionIsTheProgramsNameAndThreeNumbers) {
  const std::string version = version_text();
  // This must stop the test on failure, since substr(8) below throws on a text shorter than 8
  // characters.
  ASSERT_EQ(version.rfind("zorwick ", 0), 0u) << version;
  int dots = 0;
  // The 8 characters of "zorwick " are skipped; after them only digits and dots pass, so 1.2.3
  // counts two dots, and a line end would fail.
  for (const char ch : version.substr(8)) {
    if (ch == '.')
      ++dots;
    else
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << version;
  }
  EXPECT_EQ(dots, 2) << version;
}

}  // namespace
