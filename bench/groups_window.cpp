// kq_bench_groups_window: the first show of the groups window (its frames built, group 0's frame
// filled from the core and sorted by its number column) for a generated model of 10,000 and of
// 100,000 ungrouped elements, beside std::stable_sort of the same number keys (the padded row
// numbers, as text; target: the first show within 3 times the sort at each size), and beside the
// bare copy of the group's elements into four texts per row (the least any fill of the grid
// costs: the walk of the group's map and the copies). No host is bound, so every host call is
// inert and the figures are the window's own cost. Prints the best of three rounds of each (the
// rounds of the two sizes alternate) and the ratios.
//
//   kq_bench_groups_window
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"
#include "kq_core/helpers.h"
#include "kq_core/kq_core.h"
#include "windows/frm_gm.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
constexpr int kRounds = 3;
constexpr double kLimit = 3.0;

using bench::clock_type;
using bench::ms_since;

// Group 0 of a model of n elements with GUID-like keys, entity types and names.
void fill_model(kq_core_t& core, int n) {
  core.groups.assign(1, group_t{});
  static const char16_t* const kTypes[] = {u"IfcWall", u"IfcSlab", u"IfcDoor", u"IfcWindow",
                                           u"IfcBeam"};
  for (int i = 0; i < n; ++i) {
    const std::string g = bench::guid_of(i, "3gw", 4099);
    const std::u16string guid(g.begin(), g.end());
    element_t e{guid, kTypes[i % 5], u"Element " + platform::int_to_text(i % 977)};
    core.groups[0].elements.emplace(guid, std::move(e));
  }
}

double first_show_ms(kq_core_t& core) {
  auto window = std::make_unique<Tfrm_gm>(nullptr, &core, nullptr);
  const auto start = clock_type::now();
  window->Show();
  const double ms = ms_since(start);
  if (window->frames().size() != 1 || window->frames()[0]->gm_sg->RowCount() !=
                                          static_cast<int>(core.groups[0].elements.size()) + 1)
    bench::die("the first show did not fill group 0's frame");
  return ms;
}

double copy_ms(const kq_core_t& core) {
  const auto start = clock_type::now();
  std::vector<std::array<std::u16string, 4>> rows(core.groups[0].elements.size());
  size_t i = 0;
  for (const auto& [guid, e] : core.groups[0].elements) {
    rows[i][0] = platform::int_to_text(static_cast<int64_t>(i + 1));
    rows[i][1] = e.name;
    rows[i][2] = e.type;
    rows[i][3] = guid;
    ++i;
  }
  const double ms = ms_since(start);
  if (rows.back()[3].empty()) bench::die("nothing copied");
  return ms;
}

double stable_sort_ms(int n) {
  std::vector<std::u16string> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) keys.push_back(pad_number(i));
  const auto start = clock_type::now();
  std::stable_sort(keys.begin(), keys.end());
  const double ms = ms_since(start);
  if (!std::is_sorted(keys.begin(), keys.end())) bench::die("not sorted");
  return ms;
}

}  // namespace

int main() {
  kq_core_t small(nullptr);
  kq_core_t large(nullptr);
  fill_model(small, kSmall);
  fill_model(large, kLarge);
  double show[2] = {1e300, 1e300};
  double sort[2] = {1e300, 1e300};
  double copy[2] = {1e300, 1e300};
  for (int round = 0; round < kRounds; ++round) {
    show[0] = std::min(show[0], first_show_ms(small));
    sort[0] = std::min(sort[0], stable_sort_ms(kSmall));
    copy[0] = std::min(copy[0], copy_ms(small));
    show[1] = std::min(show[1], first_show_ms(large));
    sort[1] = std::min(sort[1], stable_sort_ms(kLarge));
    copy[1] = std::min(copy[1], copy_ms(large));
  }
  const int sizes[2] = {kSmall, kLarge};
  std::printf("groups window, first show with group 0 filled and sorted (best of %d rounds)\n",
              kRounds);
  for (int s = 0; s < 2; ++s) {
    std::printf("  %6d elements: first show %7.2f ms, std::stable_sort %6.2f ms, copy %6.2f ms\n",
                sizes[s], show[s], sort[s], copy[s]);
    std::printf("    ratio to the sort: %.2f (target: within %.0f); ratio to the copy: %.2f\n",
                show[s] / sort[s], kLimit, show[s] / copy[s]);
  }
  return 0;
}
