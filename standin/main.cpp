// quillex-standin: the stand-in viewer. Reads the command line, sets the environment the
// plug-in reads ("today", the registry file), loads and starts the plug-in, opens the model of
// --model, plays the scenario, and ends as the viewer does: the main window closes, then the
// plug-in is unloaded.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "options.h"
#include "rtl/ustring.h"
#include "scenario.h"
#include "viewer.h"
#include "winsys/input.h"
#include "winsys/kq_winsys.h"

namespace {

// The folder of the running executable.
std::filesystem::path executable_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

std::string absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  standin::options_t options;
  std::string error;
  if (!standin::parse_options(argc - 1, argv + 1, options, error)) {
    std::cerr << "quillex-standin: " << error << "\n\n" << standin::usage();
    return 2;
  }
  if (options.help) {
    std::cout << standin::usage();
    return 0;
  }

  const std::string plugins =
      absolute(options.plugins.empty() ? (executable_folder() / ".." / "plugins_x64").string()
                                       : options.plugins);
  if (options.today) setenv("KQ_TODAY", options.today->c_str(), 1);
  // The plug-in draws from the process's one generator and never seeds it itself.
  if (options.seed) std::srand(*options.seed);
  if (options.registry)
    setenv("KQ_REGISTRY", absolute(*options.registry).c_str(), 1);
  else if (std::getenv("KQ_REGISTRY") == nullptr)
    setenv("KQ_REGISTRY", absolute(plugins + "/../registry.txt").c_str(), 1);

  standin::scenario_t scenario;
  if (!options.scenario.empty() && !scenario.load(options.scenario, error)) {
    std::cerr << "quillex-standin: " << error << '\n';
    return 2;
  }

  standin::viewer_options_t viewer_options;
  viewer_options.plugin_folder = plugins;
  viewer_options.host_version = options.host_version;
  viewer_options.language = platform::from_utf8(options.language);
  // The notes of the window system are printed once, on stdout after each command.
  winsys::WriteNotesToStderr(false);
  standin::viewer_t viewer(std::cout, viewer_options);
  if (options.trace) viewer.host().trace().set_live(&std::cerr);
  if (!viewer.start(error)) {
    std::cerr << "quillex-standin: " << error << '\n';
    return 1;
  }

  bool ran = true;
  standin::scenario_runner runner(viewer, std::cout, std::cerr);
  if (!options.model.empty()) {
    const standin::action_result_t loaded = viewer.load_model(options.model);
    runner.print_notes();
    if (loaded.kind != standin::action_result_t::done) {
      std::cout << std::flush;
      std::cerr << "quillex-standin: " << loaded.message << '\n';
      ran = false;
    }
  }
  if (ran) ran = runner.run(scenario);
  viewer.finish();
  runner.print_notes();
  std::cout << std::flush;
  if (const size_t unused = viewer.host().unused_answers(); unused != 0)
    std::cerr << "quillex-standin: " << unused << " scenario answer(s) were not used\n";
  if (const size_t unused = kq_ws_queued(); unused != 0)
    std::cerr << "quillex-standin: " << unused << " modal batch(es) were not taken by a window\n";
  return ran ? 0 : 1;
}
