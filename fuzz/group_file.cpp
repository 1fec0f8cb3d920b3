// The group file reader, as a project archive's group entry reaches it. Properties: no crash on
// any bytes; a failed read appends nothing; what was read is written, and reading that back
// gives the same groups (each numbered by its position) with the same elements and index.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "kq_core/dm_gm.h"

namespace {

using index_t = std::map<ustring, std::vector<int32_t>>;

bool same_elements(const group_t& a, const group_t& b) {
  if (a.elements.size() != b.elements.size()) return false;
  for (auto i = a.elements.begin(), j = b.elements.begin(); i != a.elements.end(); ++i, ++j) {
    if (i->first != j->first || i->second.guid != j->second.guid ||
        i->second.type != j->second.type || i->second.name != j->second.name)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<group_t> groups(1);  // group 0 is never in the file
  index_t index;
  Tdm_gm reader(nullptr, nullptr, &groups, &index);
  if (!reader.load_buffer(data, static_cast<int64_t>(size))) {
    kqfuzz::check(groups.size() == 1 && index.empty(), "a failed read appended groups");
    return 0;
  }
  uint8_t* buffer = nullptr;
  int64_t length = 0;
  kqfuzz::check(reader.save_buffer(u"groups.grp", buffer, length),
                "the groups read cannot be written");
  const std::unique_ptr<uint8_t[]> written(buffer);

  std::vector<group_t> again(1);
  index_t again_index;
  Tdm_gm second(nullptr, nullptr, &again, &again_index);
  kqfuzz::check(second.load_buffer(buffer, length), "the written groups cannot be read back");
  kqfuzz::check(again.size() == groups.size(), "a group was lost or added on the way");
  std::map<int32_t, int32_t> position_of;  // the id read first -> the position written
  for (size_t i = 1; i < groups.size(); ++i) {
    kqfuzz::check(again[i].id == static_cast<int32_t>(i),
                  "a group read back is not numbered by position");
    kqfuzz::check(again[i].name == groups[i].name, "a group name changed on the way");
    kqfuzz::check(same_elements(again[i], groups[i]), "a group's elements changed on the way");
    position_of[groups[i].id] = static_cast<int32_t>(i);
  }
  index_t expected;
  for (const auto& [guid, ids] : index)
    for (int32_t id : ids) expected[guid].push_back(position_of[id]);
  kqfuzz::check(again_index == expected, "the element index changed on the way");
  return 0;
}
