#include "kq_core/kq_core.h"

#include "rtl/files.h"
#include "rtl/registry.h"

kq_core_t::kq_core_t(host_api_t* api) : api(api) {
  dm_gm = new Tdm_gm(nullptr, api, &groups, &element_groups);
  dm_tm = new Tdm_tm(nullptr, api, &templates);
  dm_sm = new Tdm_sm(nullptr, api);
  dm_sm->on_edit_cancelled = [this](const ustring& guid) { write_stored_properties(guid); };
}

kq_core_t::~kq_core_t() {
  object_ids.clear();
  object_infos.clear();
  object_index.clear();
  clear_groups();
  delete dm_sm;
  delete dm_tm;
  delete dm_gm;
}

void kq_core_t::read_data_folder() {
  try {
    platform::TRegistry registry(platform::KEY_READ);
    registry.RootKey = platform::kHkeyLocalMachine;
    registry.OpenKeyReadOnly(kInstallerKey);
    // Without the value, or with an empty or relative one, there is no data folder at all: never
    // one relative to the working folder.
    const auto location = registry.ReadValue(u"InstallLocation");
    const bool absolute =
        location && !location->empty() && location->front() == platform::kPathDelim;
    data_folder = absolute ? *location + u"plugins" + platform::kPathDelim + u"trelvane" +
                                 platform::kPathDelim
                           : ustring();
    registry.CloseKey();
  } catch (...) {
    data_folder.clear();
  }
}

void kq_core_t::close_database(bool keep_file) {
  // db_open keeps its value after a close; the connection tells whether this close is the first.
  // A second one (the main window closing, then the next load) must not delete a file that a
  // failed save kept.
  if (!db_open || !dm_sm->fdc_sm->Connected()) return;
  if (keep_file) keep_session_lists();
  // A file that holds the lists of a failed save (this viewer's or another's) is kept for them.
  std::map<ustring, std::string> kept;
  bool holds_lists = false;
  if (!keep_file) {
    Tdm_sm::quiet_t quiet(*dm_sm);
    holds_lists = dm_sm->read_session_lists(kept) && !kept.empty();
  }
  dm_sm->close_database();
  db_lock_.release();
  // Another host instance that opened the same model still works on the file.
  if (!keep_file && !holds_lists && platform::file_lock::unused(db_path))
    platform::delete_file(db_path);
}

void kq_core_t::clear_model_objects() {
  object_ids.clear();
  object_infos.clear();
  object_index.clear();
  clear_groups();
}

void kq_core_t::clear_groups() {
  for (group_t& group : groups) group.elements.clear();
  groups.clear();
  element_groups.clear();
  removed_elements.clear();
  groups_changed = 0;
}
