// Tdm_tm: reads and writes the template file, as a file or a memory buffer.
//
// The template file is UTF-8 XML: a document element of type "TEMPLATE" with the attribute
// "file", then one child per template that has statuses (attributes "id", "name", "count")
// holding one child per status (attributes "id", "name", "color"). A template's id is written as
// its position in the list plus 1, counted over the whole list, so a template read back has that
// number as id; a template without statuses leaves a gap. Colours are signed decimal 0x00BBGGRR.
//
// The module holds a non-owning pointer to the core object's templates. The readers append to
// them and never empty them; a read that fails appends nothing. The writers change nothing.
// Thread: the host's UI thread only; operations never overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/component.h"
#include "host/host_abi.h"
#include "kq_core/records.h"
#include "xml/document.h"

class Tdm_tm : public classes::TDataModule {
 public:
  // REQUIRES: templates outlives the module (the core object owns both).
  Tdm_tm(classes::TComponent* owner, host_api_t* api, std::vector<template_t>* templates);
  ~Tdm_tm() override;

  // Reads the template file at path. A missing file, a document element whose "type" is not
  // exactly "TEMPLATE", and a file that cannot be read, parsed or holds an invalid id each show
  // their box (title "trelvane.error", the text followed by the path) and give false.
  bool load_file(const ustring& path);
  // Reads a template file from length bytes at buffer, without testing "type" and without a
  // message. False for a null buffer and for every failure of the read.
  bool load_buffer(const uint8_t* buffer, int64_t length);
  // Writes the templates to path, the attribute "file" holding the path. False without a
  // message when the file cannot be written; an existing file is then left as it was.
  bool save_file(const ustring& path);
  // Writes the templates into a block allocated with new[], which the caller owns on success
  // and releases with delete[]. On false, buffer is null and length 0.
  // With keep_ids the ids are written as the list holds them, not as positions and templates
  // without statuses are written too (a snapshot of the session's list, read back against rows that
  // were not renumbered).
  bool save_buffer(const ustring& file_text, uint8_t*& buffer, int64_t& length,
                   bool keep_ids = false);

  xml::document xml_tpl_load;  // the document the readers load and walk
  xml::document xml_tpl_save;  // the document the writers build and save
  host_api_t* api;
  std::vector<template_t>* templates;

 private:
  // Reads every template of the loaded document and appends them, or nothing when an id is
  // missing, not a decimal number, not positive or repeated. Leaves xml_tpl_load inactive.
  bool read_templates();
  // One template with the statuses of its child nodes in document order. Any number of
  // statuses; a colour that is missing or not a decimal int32 reads as 0.
  static template_t read_template(const xml::element& node, int32_t id, const ustring& name);
  void build_document(const ustring& file_text, bool keep_ids = false);
};
