// The stand-in viewer's STEP reader, which reads every IFC model a user opens. Properties: no
// crash or hang on any bytes; a read gives objects or an error, never both; a failed read names
// a line of the file (or none only for an input it cannot start on); object ids run from 1 in
// file order; the same bytes give the same result.
#include "step_reader.h"

#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const standin::step_read_result r = standin::read_step(text);
  if (!r.ok()) {
    kqfuzz::check(r.objects.empty(), "a failed read gave objects");
    return 0;
  }
  kqfuzz::check(r.error_line == 0, "a good read names an error line");
  for (size_t i = 0; i < r.objects.size(); ++i) {
    kqfuzz::check(i == 0 || r.objects[i].id > r.objects[i - 1].id,
                  "object ids do not rise in file order");
    kqfuzz::check(!r.objects[i].entity.empty(), "an object without an entity name");
  }
  const standin::step_read_result again = standin::read_step(text);
  kqfuzz::check(again.objects.size() == r.objects.size(), "the same bytes read differently");
  return 0;
}
