/*
 * Loads group lists from XML into the shared group vector and the GUID-to-group index, and writes
 * the user groups back out. Loading goes from load_file or load_buffer, through the list helpers
 * that parse into xml_grp_load, to read_groups, which validates every id and builds each group
 * with read_group. Saving goes through the save helpers, which hand the file text to
 * build_document to fill xml_grp_save.
 */
#include "kq_core/dm_gm.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kq_core/list_file.h"

Tdm_gm::Tdm_gm(classes::TComponent* owner, host_api_t* api, std::vector<group_t>* groups,
               std::map<ustring, std::vector<int32_t>>* element_groups)
    : classes::TDataModule(owner), api(api), groups(groups), element_groups(element_groups) {
  SetName(u"dm_gm");
}

Tdm_gm::~Tdm_gm() {
  xml_grp_load.clear();
  xml_grp_save.clear();
}

bool Tdm_gm::load_file(const ustring& path) {
  return kq::load_list_file(api, xml_grp_load, path, u"GROUP", [this] { return read_groups(); });
}

bool Tdm_gm::load_buffer(const uint8_t* buffer, int64_t length) {
  return kq::load_list_buffer(xml_grp_load, buffer, length, [this] { return read_groups(); });
}

bool Tdm_gm::read_groups() {
  // Groups are staged here first, so an invalid id found halfway through appends nothing to the
  // shared vector or the index.
  std::vector<group_t> read;
  std::set<int32_t> ids;
  for (const xml::element& node : xml_grp_load.root().child_elements()) {
    const std::optional<int32_t> id = node.attribute_int32(u"id");
    // Ids name status rows (column grp): 0 is group 0's, and two groups must never share one.
    if (!id || *id <= 0 || *id > kq::kMaxListId || !ids.insert(*id).second) {
      xml_grp_load.clear();
      return false;
    }
    read.push_back(read_group(node, *id, node.attribute(u"name")));
  }
  // The loaded document is released on success as well as on failure, so a later read starts from
  // an empty document.
  xml_grp_load.clear();

  groups->reserve(groups->size() + read.size());
  for (group_t& group : read) {
    // Every GUID gets the id of each group that holds it, in read order. For example, a GUID in
    // groups 2 and 5 gets the entry {2, 5}.
    for (const auto& entry : group.elements) (*element_groups)[entry.first].push_back(group.id);
    groups->push_back(std::move(group));
  }
  return true;
}

group_t Tdm_gm::read_group(const xml::element& node, int32_t id, const ustring& name) {
  group_t group;
  group.id = id;
  group.name = name;
  for (const xml::element& item : node.child_elements()) {
    ustring guid = item.attribute(u"guid");
    group.elements.try_emplace(guid,
                               element_t{guid, item.attribute(u"type"), item.attribute(u"name")});
  }
  return group;
}

void Tdm_gm::build_document(const ustring& file_text, bool keep_ids) {
  xml::element root = xml_grp_save.create(u"root");
  root.set_attribute(u"type", u"GROUP");
  root.set_attribute(u"file", file_text);
  // Group 0 is rebuilt from the model at every load; user groups are written by position.
  for (size_t p = 1; p < groups->size(); ++p) {
    const group_t& group = (*groups)[p];
    xml::element node = root.append_child(u"group");
    // Without keep_ids, position replaces the stored id. Groups with ids 0, 4 and 9 are written as
    // 1 and 2.
    node.set_attribute(u"id", platform::int_to_text(keep_ids ? group.id : static_cast<int64_t>(p)));
    node.set_attribute(u"name", group.name);
    node.set_attribute(u"count",
                       platform::int_to_text(static_cast<int64_t>(group.elements.size())));
    for (const auto& [guid, element] : group.elements) {
      xml::element item = node.append_child(u"item");
      item.set_attribute(u"guid", element.guid);
      item.set_attribute(u"type", element.type);
      item.set_attribute(u"name", element.name);
    }
  }
}

bool Tdm_gm::save_file(const ustring& path) {
  // save_file never keeps ids, so the file always holds positions.
  return kq::save_list_file(xml_grp_save, path,
                            [this](const ustring& text) { build_document(text); });
}

bool Tdm_gm::save_buffer(const ustring& file_text, uint8_t*& buffer, int64_t& length,
                         bool keep_ids) {
  return kq::save_list_buffer(
      xml_grp_save, file_text, [&](const ustring& text) { build_document(text, keep_ids); }, buffer,
      length);
}
