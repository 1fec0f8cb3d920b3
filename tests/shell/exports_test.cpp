// The built plug-in exports its nine entry points and nothing else of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(ExportsTest, PluginExportsExactlyTheNineEntryPoints) {
  const std::string library = std::string(KQ_STAGE_DIR) + "/plugins_x64/ketvar.so";
  // Lists only the symbols the library defines and exports dynamically. stderr goes into the pipe
  // too, and a failing nm makes pclose non-zero, which fails the test below.
  FILE* pipe = popen(("nm -D --defined-only '" + library + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t last = text.rfind(' ');
    // The name is the last space-separated field of a line; a line without a space is kept whole.
    // The set must hold exactly the nine entry points.
    symbols.insert(last == std::string::npos ? text : text.substr(last + 1));
  }
  ASSERT_EQ(pclose(pipe), 0) << "nm failed on " << library;
  EXPECT_EQ(symbols, (std::set<std::string>{"get_api_verion", "get_plugin_info", "on_plugin_load",
                                            "on_plugin_unload", "on_model_load_v2",
                                            "on_model_save_v2", "on_drag_enter", "on_drag_over",
                                            "on_drop"}));
}

}  // namespace
