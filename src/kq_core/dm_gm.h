// Tdm_gm: reads and writes the group file, as a file or a memory buffer.
//
// The group file is UTF-8 XML: a document element of type "GROUP" with the attribute "file",
// then one child per user group (attributes "id", "name", "count") holding one child per element
// (attributes "guid", "type", "name"). Group 0 is never written, and a group's id is written as
// its position in the list, so a group read back has its position as id.
//
// The module holds non-owning pointers to the core object's groups and element index. The
// readers append to them and never empty them; a read that fails appends nothing. The writers
// change nothing. Thread: the host's UI thread only; operations never overlap.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "classes/component.h"
#include "host/host_abi.h"
#include "kq_core/records.h"
#include "xml/document.h"

class Tdm_gm : public classes::TDataModule {
 public:
  // REQUIRES: groups and element_groups outlive the module (the core object owns all three).
  Tdm_gm(classes::TComponent* owner, host_api_t* api, std::vector<group_t>* groups,
         std::map<ustring, std::vector<int32_t>>* element_groups);
  ~Tdm_gm() override;

  // Reads the group file at path. A missing file, a document element whose "type" is not
  // exactly "GROUP", and a file that cannot be read, parsed or holds an invalid id each show
  // their box (title "trelvane.error", the text followed by the path) and give false.
  bool load_file(const ustring& path);
  // Reads a group file from length bytes at buffer, without testing "type" and without a
  // message. False for a null buffer and for every failure of the read.
  bool load_buffer(const uint8_t* buffer, int64_t length);
  // Writes the groups to path, the attribute "file" holding the path. False without a message
  // when the file cannot be written; an existing file is then left as it was.
  bool save_file(const ustring& path);
  // Writes the groups into a block allocated with new[], which the caller owns on success and
  // releases with delete[]. On false, buffer is null and length 0.
  // With keep_ids the ids are written as the list holds them, not as positions (for rows that
  // are not renumbered).
  bool save_buffer(const ustring& file_text, uint8_t*& buffer, int64_t& length,
                   bool keep_ids = false);

  xml::document xml_grp_load;  // the document the readers load and walk
  xml::document xml_grp_save;  // the document the writers build and save
  host_api_t* api;
  std::vector<group_t>* groups;
  std::map<ustring, std::vector<int32_t>>* element_groups;

 private:
  // Reads every group of the loaded document and appends them, or nothing when an id is
  // missing, not a decimal number, not positive or repeated. Leaves xml_grp_load inactive.
  bool read_groups();
  // One group with the elements of its item nodes; the first item of a GUID wins.
  static group_t read_group(const xml::element& node, int32_t id, const ustring& name);
  void build_document(const ustring& file_text, bool keep_ids = false);
};
