// kq_bench_step_reader: reading IFC model files in the stand-in viewer must take time linear in
// the file's size. Reads a generated model of 10,000 and of 100,000 walls, and one wall whose
// name is 30,000 and 300,000 characters long (a reader that builds strings by repeated
// concatenation or looks back over the file per instance grows quadratically there). Prints the
// best of three reads of each, and the ratios; target: within 12 times for ten times the text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "step_reader.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::string step_file(const std::string& data) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
         "FILE_NAME('bench.ifc','2026-01-01T00:00:00',(''),(''),'','','');\n"
         "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
         data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// A model of `objects` walls, each with a placement, and names `name_length` long.
std::string generated_model(size_t objects, size_t name_length) {
  std::string data;
  const std::string name(name_length, 'n');
  for (size_t i = 1; i <= objects; ++i) {
    const std::string n = std::to_string(i);
    data += "#" + n + "=IFCWALLSTANDARDCASE('" + n + "',#1,'" + name + "\\X2\\041F\\X0\\" + n +
            "',$,$,#2,#3,$);\n#" + std::to_string(i + 1'000'000) +
            "=IFCLOCALPLACEMENT(#4,(1.,2.,3.));\n";
  }
  return step_file(data);
}

// The shortest of three reads, in milliseconds; exits when the read fails.
double best_read_ms(const std::string& text, size_t objects) {
  double best = 1e12;
  for (int run = 0; run < 3; ++run) {
    const auto start = clock_type::now();
    const standin::step_read_result r = standin::read_step(text);
    const double took = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    if (!r.ok() || r.objects.size() != objects) {
      std::fprintf(stderr, "kq_bench_step_reader: the read failed: %s\n", r.error.c_str());
      std::exit(1);
    }
    best = std::min(best, took);
  }
  return best;
}

void compare(const char* what, const char* small_label, double small, const char* large_label,
             double large) {
  std::printf("%s (best of 3 reads)\n  %s: %9.1f ms\n  %s: %9.1f ms\n", what, small_label, small,
              large_label, large);
  std::printf("  ratio: %.2f (target: within 12)\n", large / small);
}

}  // namespace

int main() {
  compare("objects", " 10,000 walls", best_read_ms(generated_model(10'000, 8), 10'000),
          "100,000 walls", best_read_ms(generated_model(100'000, 8), 100'000));
  compare("one long name", " 30,000 characters", best_read_ms(generated_model(1, 30'000), 1),
          "300,000 characters", best_read_ms(generated_model(1, 300'000), 1));
  return 0;
}
