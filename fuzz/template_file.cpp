// The template file reader, as a project archive's template entry reaches it. Properties: no
// crash on any bytes; a failed read appends nothing; what was read is written, and reading that
// back gives the templates that have statuses, each numbered by its position + 1, with the same
// names and statuses (names and colours).
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "kq_core/dm_tm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<template_t> templates;
  Tdm_tm reader(nullptr, nullptr, &templates);
  if (!reader.load_buffer(data, static_cast<int64_t>(size))) {
    kqfuzz::check(templates.empty(), "a failed read appended templates");
    return 0;
  }
  uint8_t* buffer = nullptr;
  int64_t length = 0;
  kqfuzz::check(reader.save_buffer(u"templates.sts", buffer, length),
                "the templates read cannot be written");
  const std::unique_ptr<uint8_t[]> written(buffer);

  std::vector<template_t> again;
  Tdm_tm second(nullptr, nullptr, &again);
  kqfuzz::check(second.load_buffer(buffer, length), "the written templates cannot be read back");
  size_t k = 0;
  for (size_t i = 0; i < templates.size(); ++i) {
    const template_t& t = templates[i];
    if (t.statuses.empty()) continue;  // left out of the file, its number skipped
    kqfuzz::check(k < again.size(), "a template was lost on the way");
    const template_t& back = again[k++];
    kqfuzz::check(back.id == static_cast<int32_t>(i + 1),
                  "a template read back is not numbered by position + 1");
    kqfuzz::check(back.name == t.name, "a template name changed on the way");
    kqfuzz::check(back.statuses.size() == t.statuses.size(), "a status was lost on the way");
    for (size_t s = 0; s < t.statuses.size(); ++s) {
      kqfuzz::check(back.statuses[s].name == t.statuses[s].name,
                    "a status name changed on the way");
      kqfuzz::check(back.statuses[s].color == t.statuses[s].color,
                    "a status colour changed on the way");
    }
  }
  kqfuzz::check(k == again.size(), "a template was added on the way");
  return 0;
}
