// kq_bench_list_window_import: an import of 20,000 templates (and of 20,000 groups) as the
// templates (groups) window makes it: the core reads the file, then the window builds one editor
// frame per template (group). Beside it, the core's read of the same file alone (target: the
// import through the window within 3 times the core's read). The files are written by the core's
// own export first. No host is bound, so every host call is inert and the figures are the
// window's own cost. Prints the best of three rounds of each and the ratios.
//
//   kq_bench_list_window_import [count]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_common.h"
#include "kq_core/kq_core.h"
#include "windows/frm_gm.h"
#include "windows/frm_tm.h"

namespace {

constexpr int kDefaultCount = 20000;
constexpr int kRounds = 3;
constexpr double kLimit = 3.0;

using bench::clock_type;
using bench::ms_since;

std::u16string text16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// A template file of n templates with three statuses each, written by the core.
std::u16string write_templates(const std::string& folder, int n) {
  kq_core_t core(nullptr);
  for (int i = 0; i < n; ++i) {
    template_t t;
    t.id = i + 1;
    t.name = u"TEMPLATE " + text16(std::to_string(i + 1));
    t.statuses = {{0x0000FF, u"PLANNED"}, {0x00FF00, u"STARTED"}, {0xFF0000, u"DONE"}};
    core.templates.push_back(std::move(t));
  }
  const std::u16string path = text16(folder + "/many.sts");
  if (!core.export_templates(path)) bench::die("cannot write the template file");
  return path;
}

// A group file of n groups with two elements each, written by the core.
std::u16string write_groups(const std::string& folder, int n) {
  kq_core_t core(nullptr);
  core.groups.assign(1, group_t{});
  for (int i = 0; i < n; ++i) {
    group_t g;
    g.id = i + 1;
    g.name = u"GROUP " + text16(std::to_string(i + 1));
    for (int k = 0; k < 2; ++k) {
      const std::u16string guid = text16(bench::guid_of(2 * i + k, "7lw", 8191));
      g.elements.emplace(guid, element_t{guid, u"IfcWall", u"Wall"});
    }
    core.groups.push_back(std::move(g));
  }
  const std::u16string path = text16(folder + "/many.grp");
  if (!core.export_groups(path)) bench::die("cannot write the group file");
  return path;
}

template <class Read>
double core_ms(int n, Read read) {
  kq_core_t core(nullptr);
  const auto start = clock_type::now();
  if (!read(core)) bench::die("the core refused the file");
  const double ms = ms_since(start);
  (void)n;
  return ms;
}

// The core reads the file and the window, shown for the first time, builds its frames: the
// same rebuild an import through the window runs.
template <class Window, class Read, class Count>
double window_ms(int n, Read read, Count count) {
  kq_core_t core(nullptr);
  auto window = std::make_unique<Window>(nullptr, &core, nullptr);
  const auto start = clock_type::now();
  if (!read(core)) bench::die("the core refused the file");
  window->Show();
  const double ms = ms_since(start);
  if (count(*window) < static_cast<size_t>(n)) bench::die("the window built too few frames");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultCount;
  const std::string folder = bench::temporary_folder();
  const std::u16string sts = write_templates(folder, n);
  const std::u16string grp = write_groups(folder, n);
  const auto read_sts = [&](kq_core_t& c) { return c.import_templates(sts); };
  const auto read_grp = [&](kq_core_t& c) { return c.import_groups(grp); };
  double tm_core = 1e300, tm_window = 1e300, gm_core = 1e300, gm_window = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    tm_core = std::min(tm_core, core_ms(n, read_sts));
    tm_window = std::min(tm_window, window_ms<Tfrm_tm>(n, read_sts, [](const Tfrm_tm& w) {
                           return w.frames().size();
                         }));
    gm_core = std::min(gm_core, core_ms(n, read_grp));
    gm_window = std::min(gm_window, window_ms<Tfrm_gm>(n, read_grp, [](const Tfrm_gm& w) {
                           return w.frames().size();
                         }));
  }
  std::filesystem::remove_all(folder);
  std::printf("import of %d templates and of %d groups (best of %d rounds)\n", n, n, kRounds);
  std::printf("  templates: through the window %8.2f ms, the core alone %8.2f ms, ratio %.2f "
              "(target: within %.0f)\n",
              tm_window, tm_core, tm_window / tm_core, kLimit);
  std::printf("  groups:    through the window %8.2f ms, the core alone %8.2f ms, ratio %.2f "
              "(target: within %.0f)\n",
              gm_window, gm_core, gm_window / gm_core, kLimit);
  return 0;
}
