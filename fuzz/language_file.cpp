// The viewer's reader of the plug-in's language files. Properties: no crash on any bytes; no
// more texts than lines; reading the same content twice adds nothing; look-ups are stable.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  standin::text_table table;
  table.load_content(content);
  const size_t count = table.size();
  size_t lines = 1;
  for (char c : content) lines += c == '\n' ? 1 : 0;
  kqfuzz::check(count <= lines, "more texts than lines");
  table.load_content(content);
  kqfuzz::check(table.size() == count, "reading the same content again added texts");
  // The keys the plug-in asks for most often.
  for (const char* key : {"trelvane.name", "trelvane.warning", "sts.date", ""}) {
    const std::u16string* text = table.find(key);
    if (text != nullptr) kqfuzz::check(table.find(key) == text, "a text moved between look-ups");
  }
  return 0;
}
