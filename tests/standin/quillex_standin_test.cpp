// End-to-end tests of the stand-in viewer: the built quillex-standin loads the built plug-in
// from the stage and plays small scenarios.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "rtl/ustring.h"
#include "standin_process.h"
#include "text_table.h"

namespace kqtest {
namespace {

// The stage as the plug-in names it (it resolves its own path).
std::string real_stage() {
  return std::filesystem::canonical(kStage).string();
}

// A text of the staged English language file, the source of the toolbar's captions.
std::string english(const std::string& key) {
  static const std::unique_ptr<standin::text_table> table = [] {
    auto t = std::make_unique<standin::text_table>();
    t->load_file(kStage + "/plugins/trelvane/lang.en");
    return t;
  }();
  const std::u16string* text = table->find(key);
  return text != nullptr ? platform::to_utf8(*text) : "<missing " + key + ">";
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) lines.push_back(line);
  return lines;
}

struct handshake_case {
  const char* host_version;
  bool accepted;
};

class QuillexStandinHandshakeTest : public ::testing::TestWithParam<handshake_case> {};

TEST_P(QuillexStandinHandshakeTest, AcceptsOrEndsTheProcessBeforeThePlugInInfo) {
  const handshake_case& c = GetParam();
  TempDir dir;
  const standin_run run = run_standin(dir, {"--trace", "--host-version", c.host_version},
                                      "echo scenario runs\nprint toolbar\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string box = "system box \"Warning\" \"API Version is not supported!\" flags 0 -> OK";
  if (c.accepted) {
    EXPECT_TRUE(run.prints(std::string("handshake: host ") + c.host_version + ", plug-in 5.47"))
        << run.out;
    EXPECT_TRUE(run.prints("plug-in: Pelmora")) << run.out;
    EXPECT_TRUE(run.prints("description: Assigning statuses for elements")) << run.out;
    EXPECT_TRUE(run.prints("scenario runs")) << run.out;
    EXPECT_FALSE(run.prints(box)) << run.out;
  } else {
    // The box, then the exit inside get_api_verion: the plug-in wrote its own version all the
    // same, and nothing after the handshake ran.
    EXPECT_EQ(
        run.out_lines(),
        (std::vector<std::string>{
            box, "the plug-in ended the process during the handshake (plug-in API version 5.47)"}));
    EXPECT_NE(run.err.find("MessageBoxW(\"API Version is not supported!\", \"Warning\", 0) -> 1"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("> get_plugin_info()"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("> on_plugin_load"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, QuillexStandinHandshakeTest,
    ::testing::Values(handshake_case{"5.47", true}, handshake_case{"5.200", true},
                      handshake_case{"5.46", false}, handshake_case{"5.0", false},
                      handshake_case{"4.99", false}, handshake_case{"6.0", false},
                      handshake_case{"5.-1", false}),
    [](const ::testing::TestParamInfo<handshake_case>& info) {
      // "5_47", "5_minus1": the host's version as a test name can hold it.
      std::string name;
      for (const char* c = info.param.host_version; *c != '\0'; ++c)
        name += *c == '.' ? "_" : *c == '-' ? "minus" : std::string(1, *c);
      return name;
    });

// The toolbar after start-up is the same whether the host's language has its own file ("en") or
// falls back to lang.en ("xx"); the fallback shows as a failed and a second load_texts.
class QuillexStandinLanguageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(QuillexStandinLanguageTest, ToolbarHasFourDisabledButtonsCaptionedFromLangEn) {
  const std::string language = GetParam();
  TempDir dir;
  const standin_run run =
      run_standin(dir, {"--language", language}, "print toolbar\nprint trace\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;

  auto button = [](int id, const std::string& prefix) {
    return "    button " + std::to_string(id) + " \"" + english(prefix + ".caption") +
           "\" disabled, hint \"" + english(prefix + ".hint") + "\", images " + prefix + ".png " +
           prefix + "_small.png";
  };
  const std::vector<std::string> expected = {
      "toolbar:",          "  group 1 \"" + english("trelvane.name") + "\"",
      button(1, "gm_btn"), button(2, "tm_btn"),
      button(3, "sm_btn"), button(4, "im_btn"),
  };
  const std::vector<std::string> lines = run.out_lines();
  auto start = std::find(lines.begin(), lines.end(), "toolbar:");
  ASSERT_NE(start, lines.end()) << run.out;
  EXPECT_EQ(std::vector<std::string>(start, std::min(start + 6, lines.end())), expected);

  const std::string folder = real_stage() + "/plugins/trelvane/";
  std::vector<std::string> loads = {"  load_texts(\"" + folder + "lang." + language + "\") -> " +
                                    (language == "en" ? "true" : "false")};
  if (language != "en") loads.push_back("  load_texts(\"" + folder + "lang.en\") -> true");
  EXPECT_EQ(lines_starting(run.out, "  load_texts("), loads);

  // The images the buttons show are the staged pictures of the plug-in's data folder.
  const std::vector<std::string> images = lines_starting(run.out, "  set_button_image(");
  const std::vector<std::string> small = lines_starting(run.out, "  set_button_small_image(");
  ASSERT_EQ(images.size(), 4u);
  ASSERT_EQ(small.size(), 4u);
  const char* names[] = {"gm_btn", "tm_btn", "sm_btn", "im_btn"};
  for (int i = 0; i < 4; ++i) {
    const std::string id = std::to_string(i + 1);
    EXPECT_EQ(images[i], "  set_button_image(" + id + ", \"" + folder + names[i] + ".png\")");
    EXPECT_EQ(small[i],
              "  set_button_small_image(" + id + ", \"" + folder + names[i] + "_small.png\")");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + names[i] + ".png")) << names[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, QuillexStandinLanguageTest, ::testing::Values("en", "xx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// The fold buttons of an editor frame fold or unfold that frame only, and their hints say so;
// the mode suffixes follow " - " in the window captions, so they start with no blank of their own.
TEST(QuillexStandinTest, FoldHintsNameOneFrameAndModeSuffixesStartWithoutABlank) {
  for (const char* key : {"gm_exp.hint", "gm_clp.hint", "tm_exp.hint", "tm_clp.hint"}) {
    const std::string hint = english(key);
    EXPECT_NE(hint.find(" this "), std::string::npos) << key << ": " << hint;
    EXPECT_EQ(hint.find("every"), std::string::npos) << key << ": " << hint;
    EXPECT_EQ(hint.find(" or "), std::string::npos) << key << ": " << hint;
  }
  for (const char* key : {"trelvane.admin", "trelvane.user"}) {
    const std::string suffix = english(key);
    ASSERT_FALSE(suffix.empty()) << key;
    EXPECT_NE(suffix.front(), ' ') << key;
  }
}

TEST(QuillexStandinTest, ClickOnADisabledButtonIsRefusedAndRunsNothing) {
  TempDir dir;
  const standin_run run = run_standin(dir, {},
                                      "print trace\n"
                                      "click " +
                                          english("gm_btn.caption") +
                                          "\n"
                                          "click 4\n"
                                          "print trace\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(
      run.prints("click 1 \"" + english("gm_btn.caption") + "\" refused: the button is disabled"))
      << run.out;
  EXPECT_TRUE(
      run.prints("click 4 \"" + english("im_btn.caption") + "\" refused: the button is disabled"))
      << run.out;
  // The second trace print holds what the clicks did: nothing.
  const size_t last_trace = run.out.rfind("trace:\n");
  EXPECT_EQ(run.out.substr(last_trace), "trace:\n");
}

TEST(QuillexStandinTest, PlugInWindowsAreHiddenTopLevelWindowsOwnedByTheMainWindow) {
  TempDir dir;
  const standin_run run = run_standin(dir, {}, "print windows\nunload\nprint windows\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> expected = {
      "windows:",
      "  main window TQuillexMainForm \"main\" caption \"Quillex\", owner none, visible",
      "  Tfrm_gm \"frm_gm\" caption \"gm_frm.caption\", owner main window, hidden",
      "  Tfrm_tm \"frm_tm\" caption \"tm_frm.caption\", owner main window, hidden",
      "  Tfrm_sm \"frm_sm\" caption \"sm_frm.caption\", owner main window, hidden",
      "  Tfrm_rm \"frm_rm\" caption \"rm_frm.caption\", owner main window, hidden",
      // After the unload (which closed the main window first) the plug-in's windows are gone.
      "windows:",
      "  main window TQuillexMainForm \"main\" caption \"Quillex\", owner none, hidden",
  };
  std::vector<std::string> lines = run.out_lines();
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "windows:"));
  // The top-level windows only; their controls follow them, indented further.
  std::erase_if(lines, [](const std::string& l) { return l.starts_with("    "); });
  ASSERT_EQ(lines.size(), expected.size()) << run.out;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].find("Tfrm_") != std::string::npos) {
      // The class and caption are the windows' own; what the viewer guarantees is the rest.
      EXPECT_NE(lines[i].find(", owner main window, hidden"), std::string::npos) << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected[i]);
    }
  }
}

// Whatever the scenario does, the main window closes (running the plug-in's close callback)
// before the plug-in is unloaded, and only once.
TEST(QuillexStandinTest, CloseAlwaysComesBeforeUnload) {
  for (const char* scenario : {"", "unload\n", "close\n", "close\nunload\n"}) {
    SCOPED_TRACE(std::string("scenario: ") + scenario);
    TempDir dir;
    const standin_run run = run_standin(dir, {"--trace"}, scenario);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(lines_starting(run.err, "> "),
              (std::vector<std::string>{"> dlopen(\"" + kPlugins + "/ketvar.so\")",
                                        "> get_api_verion(5.47)", "> get_plugin_info()",
                                        "> on_plugin_load(host, 0, main window)",
                                        "> main form close", "> on_plugin_unload()", "> dlclose"}));
  }
}

struct failing_case {
  const char* scenario;
  int exit_code;
  const char* message;  // on stderr
};

// A malformed scenario is refused before the plug-in is loaded; a command that cannot run stops
// the scenario, and the viewer still closes and unloads.
TEST(QuillexStandinTest, ScenarioErrorsNameTheLineAndSetTheExitCode) {
  const failing_case cases[] = {
      {"# comment\n\ndance\n", 2, "test.scenario:3: unknown command \"dance\""},
      {"print everything\n", 2, "test.scenario:1: print needs toolbar"},
      {"answer maybe\n", 2, "test.scenario:1: answer needs"},
      {"close now\n", 2, "test.scenario:1: close takes no argument"},
      {"click\n", 2, "test.scenario:1: click needs a button caption or id"},
      {"fail zq_zip_nothing\n", 2, "test.scenario:1: fail needs the name of a zq_zip function"},
      {"click Nothing\necho after\n", 1, "test.scenario:1: there is no toolbar button \"Nothing\""},
      {"close\nclose\necho after\n", 1, "test.scenario:2: the main window is closed already"},
      {"close\nclick 1\necho after\n", 1, "test.scenario:2: the main window is closed"},
      {"unload\nunload\necho after\n", 1, "test.scenario:2: the plug-in is unloaded already"},
  };
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.scenario);
    TempDir dir;
    const standin_run run = run_standin(dir, {"--trace"}, c.scenario);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(run.prints("after")) << run.out;
    if (c.exit_code == 2) {
      EXPECT_EQ(run.err.find("> dlopen"), std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find("> on_plugin_unload()"), std::string::npos) << run.err;
    }
  }
}

// A window-system note is printed once, as a "winsys:" line after the command that caused it,
// and a modal batch that no window took is reported at the end as an unused answer is.
TEST(QuillexStandinTest, NotesPrintOnceAndAModalBatchNoWindowTookIsReported) {
  TempDir dir;
  for (const char* file : {"demo_house.ifc", "demo_house.kqf"})
    std::filesystem::copy_file(kStage + "/demo/" + file, dir.native(file));
  const standin_run run = run_standin(dir, {},
                                      "answer no\n"
                                      "load demo_house.ifc\n"
                                      "click Statuses\n"
                                      "window choose frm_sm/cb_grp 0\n"
                                      "modal pass 1\n"
                                      "window click frm_sm/sm_sg at 50 10\n"
                                      "modal pass 1\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(lines_starting(run.out, "winsys: "),
            std::vector<std::string>{"winsys: frm_st: no queued input left; closed as Cancel"});
  EXPECT_EQ(run.err, "quillex-standin: 1 modal batch(es) were not taken by a window\n");
}

TEST(QuillexStandinTest, BadCommandLinesExitWithCodeTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--host-version", "5"},
      {"--host-version", "5.x"},
      {"--today", "2024.02.30"},
      {"--today", "24.2.3"},
      {"--language"},
      {"--seed", "-1"},
      {"--seed", "7x"},
      {"--trace=yes"},
      {"--unknown"},
      {"--scenario", "/nonexistent/test.scenario"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.front());
    TempDir dir;
    const standin_run run = run_standin(dir, args);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace kqtest
