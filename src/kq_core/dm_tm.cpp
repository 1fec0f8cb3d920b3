/*
 * Loads templates from a file or a memory buffer and writes them back. The list-file helpers parse
 * into xml_tpl_load and then call read_templates, which checks every id before it touches the
 * shared templates vector. Saving runs the other way: the save helpers call build_document with
 * the file text to fill xml_tpl_save, then write that document out. The two documents are kept
 * apart, so loading and saving never share a tree.
 */
#include "kq_core/dm_tm.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kq_core/list_file.h"

Tdm_tm::Tdm_tm(classes::TComponent* owner, host_api_t* api, std::vector<template_t>* templates)
    : classes::TDataModule(owner), api(api), templates(templates) {
  SetName(u"dm_tm");
}

Tdm_tm::~Tdm_tm() {
  xml_tpl_load.clear();
  xml_tpl_save.clear();
}

bool Tdm_tm::load_file(const ustring& path) {
  return kq::load_list_file(api, xml_tpl_load, path, u"TEMPLATE",
                            [this] { return read_templates(); });
}

bool Tdm_tm::load_buffer(const uint8_t* buffer, int64_t length) {
  return kq::load_list_buffer(xml_tpl_load, buffer, length, [this] { return read_templates(); });
}

bool Tdm_tm::read_templates() {
  // Nodes are collected here and appended only after all of them have passed, so a bad id on the
  // last node still leaves templates unchanged.
  std::vector<template_t> read;
  std::set<int32_t> ids;
  for (const xml::element& node : xml_tpl_load.root().child_elements()) {
    const std::optional<int32_t> id = node.attribute_int32(u"id");
    // Ids name status rows (column tpl): 0 means "no template", and two templates must never
    // share one.
    if (!id || *id <= 0 || *id > kq::kMaxListId || !ids.insert(*id).second) {
      // The document is cleared on failure as well, so it is inactive after a read whatever its
      // outcome.
      xml_tpl_load.clear();
      return false;
    }
    read.push_back(read_template(node, *id, node.attribute(u"name")));
  }
  xml_tpl_load.clear();

  templates->reserve(templates->size() + read.size());
  // Appending rather than assigning means that a second load adds its templates after those
  // already in the list.
  for (template_t& entry : read) templates->push_back(std::move(entry));
  return true;
}

template_t Tdm_tm::read_template(const xml::element& node, int32_t id, const ustring& name) {
  template_t entry;
  entry.id = id;
  entry.name = name;
  for (const xml::element& status : node.child_elements()) {
    // The status "id" attribute is not read; a status takes its place from document order alone.
    entry.statuses.push_back(
        status_t{status.attribute_int32(u"color").value_or(0), status.attribute(u"name")});
  }
  return entry;
}

void Tdm_tm::build_document(const ustring& file_text, bool keep_ids) {
  xml::element root = xml_tpl_save.create(u"root");
  root.set_attribute(u"type", u"TEMPLATE");
  root.set_attribute(u"file", file_text);
  for (size_t p = 0; p < templates->size(); ++p) {
    const template_t& entry = (*templates)[p];
    const size_t n = entry.statuses.size();
    if (n == 0) continue;
    xml::element node = root.append_child(u"group");
    // With positions as ids, templates at positions 0, 1 and 2, where position 1 has no statuses,
    // are written as groups 1 and 3.
    node.set_attribute(u"id",
                       platform::int_to_text(keep_ids ? entry.id : static_cast<int64_t>(p) + 1));
    node.set_attribute(u"name", entry.name);
    node.set_attribute(u"count", platform::int_to_text(static_cast<int64_t>(n)));
    for (size_t s = 0; s < n; ++s) {
      xml::element status = node.append_child(u"status");
      // Status ids are 1-based positions inside the group.
      status.set_attribute(u"id", platform::int_to_text(static_cast<int64_t>(s) + 1));
      status.set_attribute(u"name", entry.statuses[s].name);
      status.set_attribute(u"color", platform::int_to_text(entry.statuses[s].color));
    }
  }
}

bool Tdm_tm::save_file(const ustring& path) {
  // build_document runs with keep_ids at its default of false, so a saved file always numbers
  // templates by position.
  return kq::save_list_file(xml_tpl_save, path,
                            [this](const ustring& text) { build_document(text); });
}

bool Tdm_tm::save_buffer(const ustring& file_text, uint8_t*& buffer, int64_t& length,
                         bool keep_ids) {
  return kq::save_list_buffer(
      xml_tpl_save, file_text, [&](const ustring& text) { build_document(text, keep_ids); }, buffer,
      length);
}
