// The scenario language and the command line of the stand-in viewer, checked without running it.
#include "scenario.h"

#include <gtest/gtest.h>

#include "options.h"

namespace kqtest {
namespace {

TEST(ScenarioTest, ReadsCommandsAndSkipsCommentsAndBlankLines) {
  standin::scenario_t scenario;
  std::string error;
  ASSERT_TRUE(
      scenario.parse("# start\n\n  click  Import project  \r\nanswer yes\n"
                     "answer open models/a.kqf\necho\nprint toolbar\n",
                     "s", "/base", error))
      << error;
  const std::vector<standin::command_t>& commands = scenario.commands();
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0].line, 3);
  EXPECT_EQ(commands[0].verb, "click");
  EXPECT_EQ(commands[0].argument, "Import project");
  EXPECT_EQ(commands[2].argument, "open models/a.kqf");
  EXPECT_EQ(commands[3].verb, "echo");
  // A verb with nothing after it still parses, with an empty argument.
  EXPECT_EQ(commands[3].argument, "");
  EXPECT_EQ(scenario.folder(), "/base");

  // The same scenario_t is parsed again; eight commands rather than thirteen show that a parse
  // replaces the earlier commands instead of appending to them.
  ASSERT_TRUE(scenario.parse(
      "load House.ifc\nselect none\nselect #1  2O2Fr$t4X7Zf8NOew3FLOH\nmenu\n"
      "menu click \"Group A\"\nprint object #2\nprint archive a.kqf\nprint folder .\n",
      "s", "/base", error))
      << error;
  ASSERT_EQ(scenario.commands().size(), 8u);
  // Only the blanks right after the verb are dropped; the double blank inside the argument is
  // kept.
  EXPECT_EQ(scenario.commands()[2].argument, "#1  2O2Fr$t4X7Zf8NOew3FLOH");
  EXPECT_EQ(scenario.commands()[4].argument, "click \"Group A\"");
}

// Every message starts "<name>:<line>: ", where the name is the second argument to parse. Only
// that prefix is checked, so a message may go on with more detail.
TEST(ScenarioTest, RefusesTheFirstMalformedLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"echo ok\nwave\n", "s:2: unknown command \"wave\""},
      {"answer\n", "s:1: answer needs"},
      {"answer perhaps\n", "s:1: answer needs"},
      {"answer open\n", "s:1: answer open needs a path or cancel"},
      {"print\n", "s:1: print needs"},
      {"unload now\n", "s:1: unload takes no argument"},
      {"fail\n", "s:1: fail needs the name of a zq_zip function"},
      {"load\n", "s:1: load needs the path of a model file"},
      {"select\n", "s:1: select needs GUIDs, #positions or none"},
      {"select #1 none\n", "s:1: select none takes nothing else"},
      {"select #0\n", "s:1: select needs a position from 1 after #, not \"#0\""},
      {"select #x\n", "s:1: select needs a position from 1 after #"},
      {"menu open\n", "s:1: menu takes nothing or click <entry>"},
      {"menu click\n", "s:1: menu click needs an entry caption or id"},
      {"print object\n", "s:1: print object needs an argument"},
      {"print archive\n", "s:1: print archive needs an argument"},
      {"print objects all\n", "s:1: print needs"},
  };
  // A fresh scenario for each case, so no commands carry over from an earlier parse.
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    standin::scenario_t scenario;
    std::string error;
    EXPECT_FALSE(scenario.parse(text, "s", "/", error));
    EXPECT_TRUE(error.starts_with(message)) << error;
  }
}

// Answer names match in any letter case and map to the message-box results 1 to 7. A plain
// integer, even a negative one, is taken as it stands.
TEST(ScenarioTest, NamesMessageBoxAnswers) {
  const std::pair<const char*, int32_t> cases[] = {
      {"ok", 1},     {"OK", 1},  {"cancel", 2}, {"abort", 3}, {"retry", 4},
      {"ignore", 5}, {"yes", 6}, {"No", 7},     {"6", 6},     {"-1", -1},
  };
  for (const auto& [text, answer] : cases)
    EXPECT_EQ(standin::parse_box_answer(text), answer) << text;
  // The whole text must be a name or a number: "6x" is refused, not read as 6.
  for (const char* text : {"", "y", "6x", "maybe"})
    EXPECT_FALSE(standin::parse_box_answer(text).has_value()) << text;
}

// The version is two signed integers joined by exactly one dot. A leading '-' is accepted in
// either part, but '+', blanks and a third part are not, so "5.-1" gives minor -1.
TEST(OptionsTest, ReadsHostVersionsWithSignedMinors) {
  const std::tuple<const char*, bool, int32_t, int32_t> cases[] = {
      {"5.47", true, 5, 47},  {"5.200", true, 5, 200}, {"5.-1", true, 5, -1},
      {"-5.0", true, -5, 0},  {"5", false, 0, 0},      {"5.", false, 0, 0},
      {".47", false, 0, 0},   {"5.47.1", false, 0, 0}, {"5.4x", false, 0, 0},
      {"+5.47", false, 0, 0}, {"5. 47", false, 0, 0},
  };
  for (const auto& [text, ok, major, minor] : cases) {
    SCOPED_TRACE(text);
    api_version_t version{0, 0};
    EXPECT_EQ(standin::parse_version(text, version), ok);
    // After a failed parse the version's contents are not checked.
    if (ok) {
      EXPECT_EQ(version.major, major);
      EXPECT_EQ(version.minor, minor);
    }
  }
}

// The date form is fixed as four-digit year, two-digit month and two-digit day, joined by dots.
// Leap years follow the Gregorian rule: 2000 is leap, but 1900 and 2023 are not, and April has
// only 30 days.
TEST(OptionsTest, AcceptsOnlyRealDates) {
  for (const char* text : {"2024.02.29", "2023.12.31", "2000.02.29", "0001.01.01"})
    EXPECT_TRUE(standin::is_date(text)) << text;
  for (const char* text : {"2023.02.29", "1900.02.29", "2024.13.01", "2024.00.10", "2024.04.31",
                           "2024-01-01", "24.01.01", "2024.1.01", "2024.01.1x", ""})
    EXPECT_FALSE(standin::is_date(text)) << text;
}

// Options come both as "--name value" and "--name=value". --trace is a bare flag that takes no
// value.
TEST(OptionsTest, ReadsEveryOptionInBothForms) {
  const char* argv[] = {
      "--plugins", "/p",         "--scenario=s.txt", "--host-version", "5.-1",    "--language=de",
      "--today",   "2024.05.06", "--registry",       "r.txt",          "--trace", "--model",
      "m.ifc",     "--seed=12"};
  standin::options_t options;
  std::string error;
  ASSERT_TRUE(standin::parse_options(std::size(argv), argv, options, error)) << error;
  EXPECT_EQ(options.plugins, "/p");
  EXPECT_EQ(options.scenario, "s.txt");
  EXPECT_EQ(options.host_version.major, 5);
  EXPECT_EQ(options.host_version.minor, -1);
  EXPECT_EQ(options.language, "de");
  EXPECT_EQ(options.today, "2024.05.06");
  EXPECT_EQ(options.registry, "r.txt");
  EXPECT_TRUE(options.trace);
  EXPECT_EQ(options.model, "m.ifc");
  EXPECT_EQ(options.seed, 12u);

  // With argc 0 nothing in argv is read, so every field keeps its default.
  standin::options_t defaults;
  ASSERT_TRUE(standin::parse_options(0, argv, defaults, error));
  EXPECT_EQ(defaults.host_version.major, 5);
  EXPECT_EQ(defaults.host_version.minor, 47);
  EXPECT_EQ(defaults.language, "en");
  EXPECT_FALSE(defaults.today.has_value());
  EXPECT_FALSE(defaults.trace);
  EXPECT_FALSE(defaults.seed.has_value());
}

}  // namespace
}  // namespace kqtest
