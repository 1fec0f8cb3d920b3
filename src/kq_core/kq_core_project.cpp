// kq_core_t: loading a model, the project archive beside it, and its working status database.
//
// The archive is the host's ZIP container "<model folder><model name>.kqf" with the group file,
// the template file and the status database. Saving never loses what the archive held: the new
// container is built under a temporary name and replaces the old one only when complete, a list
// that was not edited is copied over byte for byte, and the database is compacted in a copy.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <unordered_set>

#include "host/host_functions.h"
#include "kq_core/archive.h"
#include "kq_core/helpers.h"
#include "kq_core/kq_core.h"
#include "kq_core/list_file.h"
#include "kq_core/list_merge.h"
#include "kq_core/progress.h"
#include "kq_core/report.h"
#include "rtl/file_lock.h"
#include "rtl/files.h"

namespace {

// An entry larger than this is not read into memory.
constexpr int64_t kMaxEntryLength = int64_t{256} << 20;

constexpr char kSaveFolderPrefix[] = ".kq-save-";

// Kept with a failed save's list under this prefix and the entry's name: the list it grew from.
constexpr char16_t kKeptBase[] = u"base/";

// A folder of our own beside the model, removed with its files when it goes out of scope. While
// it exists it is locked, so that another instance's save can tell it from one that an
// interrupted save left behind.
class private_folder {
 public:
  explicit private_folder(const ustring& beside) {
    std::string pattern = platform::to_utf8(beside) + kSaveFolderPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    native_ = pattern;
    lock_ = ::open(native_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
  }
  ~private_folder() {
    for (const ustring& file : files_) platform::delete_file(file);
    if (!native_.empty()) ::rmdir(native_.c_str());
    if (lock_ >= 0) ::close(lock_);
  }
  private_folder(const private_folder&) = delete;
  private_folder& operator=(const private_folder&) = delete;

  bool ok() const { return !native_.empty(); }
  // The path of a file in the folder; the file is removed with the folder.
  ustring file(const ustring& name) {
    files_.push_back(platform::from_utf8(native_) + platform::kPathDelim + name);
    return files_.back();
  }
  ustring folder() const { return platform::from_utf8(native_) + platform::kPathDelim; }

 private:
  std::string native_;
  std::vector<ustring> files_;
  int lock_ = -1;
};

// Removes the private folders of saves that were interrupted (the viewer ended during a save),
// leaving those that a save of another instance holds locked now.
void remove_abandoned_save_folders(const ustring& model_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(platform::to_utf8(model_folder), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kSaveFolderPrefix) || !it->is_directory(error)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
    ::close(fd);
  }
}

// True when the ids of list[first..] rise strictly from at least 1: then every id is at least its
// new number (its 1-based position counted from `first`), so renumbering in one ascending pass
// never gives out a number that rows still to be moved carry.
template <typename T>
bool ids_rise(const std::vector<T>& list, size_t first) {
  int32_t previous = 0;
  for (size_t k = first; k < list.size(); ++k) {
    if (list[k].id <= previous) return false;
    previous = list[k].id;
  }
  return true;
}

int64_t file_size(const ustring& path) {
  struct stat st {};
  return ::stat(platform::to_utf8(path).c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// True unless the archive holds a database entry of another save generation than the file.
bool belongs_to_archive(const ustring& file, const ustring& archive, const ustring& entry) {
  uint32_t archived = 0, kept = 0;
  if (!kq::entry_generation(archive, entry, archived)) return true;
  return kq::file_generation(file, kept) && kept == archived;
}

// True when a file is at the archive's path but the container gives none of its entries.
bool archive_unreadable(const ustring& archive, const ustring& database_entry) {
  return platform::file_exists(archive) && !kq::archive_entry_exists(archive, u"groups.grp") &&
         !kq::archive_entry_exists(archive, u"templates.sts") &&
         !kq::archive_entry_exists(archive, database_entry);
}

// Moves the file to a free name beside it: its name and the suffix, then the suffix with "-2"
// and so on up to "-99"; when all of these are taken, the suffix with a number no other file
// beside it carries. The name it got goes to `aside`; false only when the file cannot be moved
// at all.
bool set_aside(const ustring& path, const ustring& suffix, ustring* aside = nullptr) {
  auto moved = [&](const ustring& name) {
    if (!platform::move_file_no_replace(path, name)) return false;
    if (aside != nullptr) *aside = name;
    return true;
  };
  for (int n = 1; n < 100; ++n)
    if (moved(path + suffix + (n == 1 ? ustring() : u"-" + platform::int_to_text(n)))) return true;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (!platform::file_exists(path)) return false;
    const uint32_t unique = kq::new_generation();
    if (moved(path + suffix + u"-" + platform::int_to_text(static_cast<int32_t>(unique))))
      return true;
  }
  return false;
}

// Copies the file to a free name beside it (its name and the suffix, then the suffix with "-2"
// and so on); the file itself stays.
bool keep_copy_aside(const ustring& path, const ustring& suffix) {
  for (int n = 1; n < 1000; ++n) {
    const ustring aside = path + suffix + (n == 1 ? ustring() : u"-" + platform::int_to_text(n));
    std::error_code error;
    if (std::filesystem::symlink_status(platform::to_utf8(aside), error).type() !=
        std::filesystem::file_type::not_found)
      continue;
    return platform::copy_file_no_replace(path, aside);
  }
  return false;
}

}  // namespace

bool kq_core_t::load_model(const ustring& db_entry_name) {
  groups_loaded = 0;
  templates_loaded = 0;
  db_open = 0;
  model_loaded = 1;

  const ustring model_path = host::get_loaded_ifc_path(api);
  ustring folder, name, extension;
  split_path(model_path, folder, name, extension);
  object_ids.clear();
  object_infos.clear();
  object_index.clear();
  clear_groups();
  groups.push_back(group_t{});
  templates.clear();
  templates_changed = 0;
  highest_group_id = 0;
  highest_template_id = 0;
  base_lists_.clear();
  adopted_lists_.clear();
  kept_lists_merged_ = false;
  model_lock_.release();

  // Without a model path there is no model: no path is made and nothing is read or written.
  if (model_path.empty() || name.empty()) {
    model_folder.clear();
    archive_path.clear();
    db_path.clear();
    model_loaded = 0;
    return true;
  }
  // Other viewers on this model see it in use, so that their saves keep the ids this viewer's
  // lists and rows use.
  model_lock_.lock_shared(model_path);
  model_folder = folder;
  db_entry = name + u".sdb";
  archive_path = model_folder + name + u".kqf";
  db_path = model_folder + db_entry;
  // What an interrupted save left (a full disk, the viewer ended) goes now, not only at the next
  // save, which may never come.
  remove_abandoned_save_folders(model_folder);
  find_archive_database(db_entry_name.empty() ? db_entry : db_entry_name);
  const ustring entry = archive_database_entry();

  // An archive that is there but holds neither list cannot be read as a container (every
  // archive this program writes holds both): it is reported, and the save keeps it.
  if (archive_unreadable(archive_path, entry))
    kq::report(api, "trelvane.warning", "trelvane.filecantopen", archive_path, kq::kBoxWarning);
  else if (several_databases_)
    kq::report(api, "trelvane.warning", "trelvane.severaldb", archive_path, kq::kBoxWarning);
  read_archive_groups();
  read_archive_templates();
  groups_read_whole_ = groups_loaded != 0;
  templates_read_whole_ = templates_loaded != 0;
  for (const group_t& g : groups) highest_group_id = std::max(highest_group_id, g.id);
  for (const template_t& t : templates) highest_template_id = std::max(highest_template_id, t.id);

  const bool extracted = extract_database(entry);
  if (!extracted && admin_mode == 1 && kq::archive_entry_exists(archive_path, entry))
    kq::report(api, "trelvane.warning", "trelvane.filecantopen", archive_path, kq::kBoxWarning);
  if (extracted) open_database();
  if (db_open && admin_mode == 0) adopt_working_file(working_file_left_over_);
  const bool write_statuses =
      extracted && db_open && kq::ask(api, "trelvane.info", "trelvane.statuses.update");
  load_model_objects(write_statuses);
  return model_loaded != 0;
}

void kq_core_t::find_archive_database(const ustring& entry) {
  archive_db_entry_.clear();
  several_databases_ = false;
  other_databases_ = false;
  for (const ustring& name : {entry, db_entry}) {
    if (kq::archive_entry_exists(archive_path, name)) {
      archive_db_entry_ = name;
      break;
    }
  }
  // The other database entries the archive holds: one of them stands in for a missing entry of
  // this model's name; the rest are carried over by every save.
  std::vector<ustring> names, databases;
  if (!platform::file_exists(archive_path) || !kq::archive_entry_names(archive_path, names))
    return;
  for (const ustring& name : names)
    if (name != archive_db_entry_ && name.size() > 4 && name.ends_with(u".sdb") &&
        name.find_first_of(u"/\\") == ustring::npos && kq::archive_entry_exists(archive_path, name))
      databases.push_back(name);
  if (archive_db_entry_.empty() && databases.size() == 1) {
    archive_db_entry_ = databases.front();
    databases.clear();
  }
  several_databases_ = archive_db_entry_.empty() && databases.size() > 1;
  other_databases_ = !databases.empty();
}

bool kq_core_t::read_archive_entry(const ustring& archive, const ustring& entry, std::string& bytes,
                                   bool* damaged) const {
  if (damaged != nullptr) *damaged = false;
  const int64_t length = host::zq_zip_get_file_length(archive.c_str(), entry.c_str());
  if (length <= 0) return false;
  bool ok = length <= kMaxEntryLength;
  if (ok) {
    try {
      bytes.assign(static_cast<size_t>(length), '\0');
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok &&
       host::zq_zip_read_buffer(archive.c_str(), entry.c_str(), bytes.data(), length) == length;
  if (!ok) {
    bytes.clear();
    if (damaged != nullptr) *damaged = true;
  }
  return ok;
}

bool kq_core_t::load_archive_list(const ustring& entry, bool is_groups) {
  std::string bytes;
  bool damaged = false;
  if (!read_archive_entry(archive_path, entry, bytes, &damaged)) {
    if (damaged)
      kq::report(api, "trelvane.warning", "trelvane.filecantopen", archive_path, kq::kBoxWarning);
    return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  const bool ok = is_groups ? dm_gm->load_buffer(data, length) : dm_tm->load_buffer(data, length);
  if (!ok)
    kq::report(api, "trelvane.warning", "trelvane.filecantopen", archive_path, kq::kBoxWarning);
  if (ok) base_lists_[entry] = std::move(bytes);
  return ok;
}

void kq_core_t::read_archive_groups() {
  groups_loaded = load_archive_list(groups_entry, true);
}

void kq_core_t::read_archive_templates() {
  templates_loaded = load_archive_list(templates_entry, false);
}

bool kq_core_t::extract_database(const ustring& entry) {
  const bool exists = platform::file_exists(db_path);
  admin_mode = exists ? 0 : 1;
  working_file_left_over_ = exists && platform::file_lock::unused(db_path);
  // (An import finds no working file: it set this viewer's file aside, and refuses to run while
  // another viewer holds one.)
  if (exists && working_file_left_over_ && !belongs_to_archive(db_path, archive_path, entry)) {
    // A file left behind that does not belong to the archive as it stands (the program ended
    // after a save replaced the archive, before it removed the file): its rows are numbered for
    // the old archive. It is set aside, and the archive's database is used.
    ustring aside;
    if (!set_aside(db_path, u".stale", &aside)) {
      // It cannot be moved: it is left where it is, unused, and the load goes on without a
      // database rather than with rows numbered for another archive.
      kq::report(api, "trelvane.warning", "trelvane.filecantopen", db_path, kq::kBoxWarning);
      working_file_left_over_ = false;
      return false;
    }
    kq::report(api, "trelvane.warning", "trelvane.setaside", aside, kq::kBoxWarning);
    admin_mode = 1;
    working_file_left_over_ = false;
    return kq::extract_entry(archive_path, entry, db_path);
  }
  if (exists) return true;
  return kq::extract_entry(archive_path, entry, db_path);
}

void kq_core_t::keep_session_lists() {
  std::map<ustring, std::string> lists;
  for (const bool is_groups : {true, false}) {
    if (!(is_groups ? groups_changed : templates_changed)) continue;
    const ustring& entry = is_groups ? groups_entry : templates_entry;
    uint8_t* buffer = nullptr;
    int64_t length = 0;
    const bool ok = is_groups ? dm_gm->save_buffer(entry, buffer, length, true)
                              : dm_tm->save_buffer(entry, buffer, length, true);
    std::unique_ptr<uint8_t[]> owned(buffer);
    if (!ok) continue;
    lists[entry].assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    // What the list grew from, for the merge of a later save with what others saved meanwhile.
    const auto base = base_lists_.find(entry);
    if (base != base_lists_.end()) lists[kKeptBase + entry] = base->second;
  }
  if (!lists.empty()) dm_sm->store_session_lists(lists);
}

void kq_core_t::keep_lists_without_database() {
  if (!groups_changed && !templates_changed) return;
  // A working file made from the archive's database (or from empty.sdb when the archive holds
  // none) belongs to the archive, so the next load uses it, with these lists.
  if (platform::file_exists(db_path) || !create_database()) return;
  if (open_database()) close_database(true);
}

void kq_core_t::adopt_working_file(bool left_over) {
  std::map<ustring, std::string> lists;
  if (!dm_sm->read_session_lists(lists)) lists.clear();
  adopted_lists_ = lists;
  // A kept list continues the session that kept it: its merge base is what that session read.
  for (const ustring& entry : {groups_entry, templates_entry}) {
    const auto base = lists.find(kKeptBase + entry);
    if (lists.contains(entry) && base != lists.end()) base_lists_[entry] = base->second;
  }
  const auto kept_groups = lists.find(groups_entry);
  if (kept_groups != lists.end()) {
    std::vector<group_t> archived;
    std::map<ustring, std::vector<int32_t>> archived_index;
    archived.swap(groups);
    archived_index.swap(element_groups);
    groups.push_back(group_t{});
    const auto* data = reinterpret_cast<const uint8_t*>(kept_groups->second.data());
    if (dm_gm->load_buffer(data, static_cast<int64_t>(kept_groups->second.size()))) {
      groups_loaded = 1;
      groups_changed = 1;
    } else {
      groups.swap(archived);
      element_groups.swap(archived_index);
    }
  }
  const auto kept_templates = lists.find(templates_entry);
  if (kept_templates != lists.end()) {
    std::vector<template_t> archived;
    archived.swap(templates);
    const auto* data = reinterpret_cast<const uint8_t*>(kept_templates->second.data());
    if (dm_tm->load_buffer(data, static_cast<int64_t>(kept_templates->second.size()))) {
      templates_loaded = 1;
      templates_changed = 1;
    } else {
      templates.swap(archived);
    }
  }
  if (left_over) {
    Tdm_sm::action_t action(*dm_sm);
    // The session that left the file ended without keeping its lists: the lists in use stand
    // (the archive's, or those an earlier failed save kept), and the rows follow them again. A
    // template the session deleted gets its rows back.
    if (templates_loaded)
      for (const template_t& t : templates) dm_sm->reattach_template_rows(t.id);
    if (groups_loaded) {
      // A row the session gave to an element its group does not hold is deleted, so that adding
      // the element again brings its dates back; a member's row the session deleted lives again.
      // Rows of elements that left the model are left alone.
      const std::unordered_set<ustring> model = model_guids();
      const auto in_model = [&](const ustring& guid) { return model.count(guid) != 0; };
      for (size_t p = 1; p < groups.size(); ++p) {
        dm_sm->delete_rows_of_nonmembers(groups[p].id, groups[p].elements, in_model);
        dm_sm->restore_group_rows(groups[p].id, groups[p].elements);
        if (templates_loaded) detach_stale_rows(groups[p].id);
      }
    }
    action.commit();
  }
  for (const group_t& g : groups) highest_group_id = std::max(highest_group_id, g.id);
  for (const template_t& t : templates) highest_template_id = std::max(highest_template_id, t.id);
  // Numbers the rows name that no list holds (a group or template of the session that never
  // reached a file) are never given out again.
  int32_t grp = 0, tpl = 0;
  if (dm_sm->highest_row_ids(grp, tpl)) {
    highest_group_id = std::max(highest_group_id, std::min(grp, kq::kMaxListId));
    highest_template_id = std::max(highest_template_id, std::min(tpl, kq::kMaxListId));
  }
}

std::unordered_set<ustring> kq_core_t::model_guids() {
  std::unordered_set<ustring> guids;
  const int32_t n = host::get_all_objects(api, nullptr, 0);
  if (n <= 0) return guids;
  std::vector<uint64_t> ids(static_cast<size_t>(n));
  std::vector<object_info_t> infos(static_cast<size_t>(n));
  host::get_all_objects(api, ids.data(), n);
  host::get_object_info2(api, ids.data(), infos.data(), n);
  guids.reserve(static_cast<size_t>(n));
  for (const object_info_t& info : infos)
    if (info.guid != nullptr) guids.emplace(info.guid);
  return guids;
}

bool kq_core_t::open_database() {
  db_open = dm_sm->open_database(db_path) ? 1 : 0;
  // A file this instance just made (from the archive or the template) that cannot be opened
  // (reported by the module) goes again: the archive or the template still holds it, and a later
  // load should not take it for a file someone left.
  if (!db_open && admin_mode == 1 && platform::file_lock::unused(db_path))
    platform::delete_file(db_path);
  if (db_open) db_lock_.lock_shared(db_path);
  // A list that was not read whole names none of the rows' groups or templates: new ones are
  // numbered above every number the rows hold, so that none inherits rows it never had.
  int32_t grp = 0, tpl = 0;
  if (db_open && (!groups_loaded || !templates_loaded) && dm_sm->highest_row_ids(grp, tpl)) {
    if (!groups_loaded) highest_group_id = std::max(highest_group_id, std::min(grp, kq::kMaxListId));
    if (!templates_loaded)
      highest_template_id = std::max(highest_template_id, std::min(tpl, kq::kMaxListId));
  }
  // A file this instance made from the archive holds no session's lists, whatever the database it
  // came from held (a save that stored a database uncompacted carries them along).
  if (db_open && admin_mode) dm_sm->drop_session_lists();
  return db_open != 0;
}

void kq_core_t::prepare_groups() {
  kq::progress_scope progress(api);
  build_group_zero();
  if (groups_loaded) {
    collect_removed_elements();
    remove_grouped_from_group_zero();
    if (!removed_elements.empty()) groups_changed = 1;
  }
}

bool kq_core_t::working_file_used_elsewhere() {
  if (db_path.empty() || !platform::file_exists(db_path)) return false;
  const bool held = db_lock_.held();
  if (held) db_lock_.release();
  const bool elsewhere = !platform::file_lock::unused(db_path);
  if (held) db_lock_.lock_shared(db_path);
  return elsewhere;
}

bool kq_core_t::import_project(const ustring& path) {
  if (archive_path.empty() || path.empty()) return false;
  if (!platform::copy_file_no_replace(path, archive_path)) return false;
  // A working file of this instance (made in this session, or kept by a failed save and found at
  // the load) would stand in for the imported database and take the imported groups for its own:
  // it goes aside, with the session's lists in it, and the user is told where.
  if (platform::file_exists(db_path)) {
    close_database(true);
    ustring aside;
    if (!set_aside(db_path, u".bak", &aside)) {
      platform::delete_file(archive_path);
      open_database();
      return false;
    }
    kq::report(api, "trelvane.warning", "trelvane.filesetaside", aside, kq::kBoxWarning);
  }
  ustring folder, name, extension;
  split_path(path, folder, name, extension);
  load_model(name + u".sdb");
  prepare_groups();
  return true;
}

bool kq_core_t::compact_database(Tdm_sm& dm) {
  Tdm_sm::action_t action(dm);
  dm.drop_session_lists();
  // Rows name only groups and templates that the files carry: a row of a group no longer listed
  // goes, and a row whose template the file does not carry (deleted, or without statuses and so
  // left out) keeps no template. Otherwise the renumbering, or a later new template or group,
  // would give its dates to another one. A list copied over unread names nothing we know of.
  if (compaction_.groups) dm.delete_rows_outside(*compaction_.groups);
  if (compaction_.drop_rows_of_others)
    for (size_t p = 1; p < groups.size(); ++p)
      dm.delete_rows_of_nonmembers(groups[p].id, groups[p].elements);
  dm.purge_deleted_rows();
  dm.release_detached_rows();
  if (compaction_.templates) dm.unbind_rows_outside(*compaction_.templates);
  // Rising ids (the usual case: deletions only open gaps) take one pass that touches only the
  // rows whose number changes. Otherwise two steps, old -> -new -> new, so that no number is
  // taken twice on the way.
  const bool groups_renumbered = groups_changed && compaction_.renumber;
  const bool templates_renumbered = templates_changed && compaction_.renumber;
  if (groups_renumbered && ids_rise(groups, 1)) {
    for (size_t j = 1; j < groups.size(); ++j)
      if (groups[j].id != static_cast<int32_t>(j))
        dm.renumber_group(static_cast<int32_t>(j), groups[j].id);
  } else if (groups_renumbered) {
    for (size_t j = 1; j < groups.size(); ++j)
      dm.renumber_group(-static_cast<int32_t>(j), groups[j].id);
    for (size_t j = 1; j < groups.size(); ++j)
      dm.renumber_group(static_cast<int32_t>(j), -static_cast<int32_t>(j));
  }
  if (templates_renumbered && ids_rise(templates, 0)) {
    for (size_t i = 0; i < templates.size(); ++i)
      if (templates[i].id != static_cast<int32_t>(i + 1))
        dm.renumber_template(static_cast<int32_t>(i + 1), templates[i].id);
  } else if (templates_renumbered) {
    for (size_t i = 0; i < templates.size(); ++i)
      dm.renumber_template(-static_cast<int32_t>(i + 1), templates[i].id);
    for (size_t i = 0; i < templates.size(); ++i)
      dm.renumber_template(static_cast<int32_t>(i + 1), -static_cast<int32_t>(i + 1));
  }
  if (compaction_.generation != 0) dm.set_generation(compaction_.generation);
  return action.commit();
}

std::optional<std::vector<int32_t>> kq_core_t::ids_in_list(bool is_groups,
                                                           const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  std::vector<int32_t> ids;
  if (is_groups) {
    std::vector<group_t> read{group_t{}};
    std::map<ustring, std::vector<int32_t>> index;
    Tdm_gm reader(nullptr, api, &read, &index);
    if (!reader.load_buffer(data, length)) return std::nullopt;
    for (size_t j = 1; j < read.size(); ++j) ids.push_back(read[j].id);
  } else {
    std::vector<template_t> read;
    Tdm_tm reader(nullptr, api, &read);
    if (!reader.load_buffer(data, length)) return std::nullopt;
    for (const template_t& t : read) ids.push_back(t.id);
  }
  return ids;
}

bool kq_core_t::list_bytes(bool is_groups, std::string& bytes, bool keep_ids) {
  const bool changed = is_groups ? groups_changed : templates_changed;
  const ustring& entry = is_groups ? groups_entry : templates_entry;
  bool damaged = false;
  if (!changed && read_archive_entry(archive_path, entry, bytes, &damaged)) return true;
  // An entry that reads short now is written from memory when the load read the list whole (the
  // list then counts as changed, so that the rows are renumbered with it); otherwise what cannot
  // be read is not replaced by an empty list.
  if (damaged && !(is_groups ? groups_loaded : templates_loaded)) return false;
  if (damaged) (is_groups ? groups_changed : templates_changed) = 1;
  uint8_t* buffer = nullptr;
  int64_t length = 0;
  const bool ok = is_groups ? dm_gm->save_buffer(entry, buffer, length, keep_ids)
                            : dm_tm->save_buffer(entry, buffer, length, keep_ids);
  std::unique_ptr<uint8_t[]> owned(buffer);
  if (!ok) return false;
  bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
  return true;
}

bool kq_core_t::write_entry(const ustring& archive, const ustring& entry,
                            const std::string& bytes) {
  return host::zq_zip_write_buffer(archive.c_str(), entry.c_str(), bytes.data(),
                                   static_cast<int64_t>(bytes.size())) &&
         host::zq_zip_get_file_length(archive.c_str(), entry.c_str()) ==
             static_cast<int64_t>(bytes.size());
}

bool kq_core_t::write_archive_groups(const ustring& archive) {
  std::string bytes;
  return list_bytes(true, bytes, false) && write_entry(archive, groups_entry, bytes);
}

bool kq_core_t::write_archive_templates(const ustring& archive) {
  std::string bytes;
  return list_bytes(false, bytes, false) && write_entry(archive, templates_entry, bytes);
}

bool kq_core_t::write_archive_database() {
  if (db_open) host::zq_zip_add(archive_path.c_str(), db_path.c_str());
  return true;
}

namespace {

// A list file's groups (without group 0) or templates; none when the text cannot be read.
std::optional<std::vector<group_t>> read_groups(host_api_t* api, const std::string& bytes) {
  std::vector<group_t> read{group_t{}};
  std::map<ustring, std::vector<int32_t>> index;
  Tdm_gm reader(nullptr, api, &read, &index);
  if (!reader.load_buffer(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int64_t>(bytes.size())))
    return std::nullopt;
  read.erase(read.begin());
  return read;
}

std::optional<std::vector<template_t>> read_templates(host_api_t* api, const std::string& bytes) {
  std::vector<template_t> read;
  Tdm_tm reader(nullptr, api, &read);
  if (!reader.load_buffer(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int64_t>(bytes.size())))
    return std::nullopt;
  return read;
}

}  // namespace

void kq_core_t::take_groups(std::vector<group_t> merged) {
  groups.resize(1);
  for (group_t& g : merged) groups.push_back(std::move(g));
  element_groups.clear();
  for (size_t p = 1; p < groups.size(); ++p)
    for (const auto& entry : groups[p].elements)
      element_groups[entry.first].push_back(groups[p].id);
}

void kq_core_t::move_rows_of_renamed(const std::vector<std::pair<int32_t, int32_t>>& renamed,
                                     const std::vector<group_t>& mine,
                                     const std::vector<group_t>& theirs) {
  // A group both viewers added under one id: the one that moved takes its rows (those of the
  // elements only it holds) to its new id, in the working file itself, which the archive's copy
  // is made from.
  if (!db_open || renamed.empty()) return;
  Tdm_sm::action_t action(*dm_sm);
  for (const auto& [old_id, new_id] : renamed) {
    const int32_t id = old_id;  // a structured binding cannot be captured by every compiler
    const auto m =
        std::find_if(mine.begin(), mine.end(), [&](const group_t& g) { return g.id == id; });
    const auto t =
        std::find_if(theirs.begin(), theirs.end(), [&](const group_t& g) { return g.id == id; });
    if (m == mine.end() || t == theirs.end()) continue;
    std::map<ustring, element_t> own;
    for (const auto& [guid, element] : m->elements)
      if (!t->elements.contains(guid)) own.emplace(guid, element);
    dm_sm->move_group_rows(old_id, new_id, own);
  }
  action.commit();
}

void kq_core_t::merge_with_archive() {
  kept_lists_merged_ = false;
  // Lists another viewer's failed save kept in the shared working file (not those this viewer
  // took over at its load) count as saved by that viewer.
  std::map<ustring, std::string> kept;
  // New ids go above every id a list or a row names.
  int32_t row_grp = 0, row_tpl = 0;
  if (db_open) {
    // (A database that cannot be read is reported when the save copies it.)
    Tdm_sm::quiet_t quiet(*dm_sm);
    if (!dm_sm->read_session_lists(kept) || kept == adopted_lists_) kept.clear();
    dm_sm->highest_row_ids(row_grp, row_tpl);
  }
  for (const bool is_groups : {true, false}) {
    const ustring& entry = is_groups ? groups_entry : templates_entry;
    const auto base = base_lists_.find(entry);
    std::string now;
    if (!read_archive_entry(archive_path, entry, now, nullptr)) continue;
    const auto other = kept.find(entry);
    const bool moved = base != base_lists_.end() && now != base->second;
    if (!moved && other == kept.end()) continue;
    if (is_groups && moved) compaction_.drop_rows_of_others = true;
    uint8_t& changed = is_groups ? groups_changed : templates_changed;
    if (!changed && other == kept.end()) {
      // The archive's list is copied as it is; the rows are checked against its groups.
      if (is_groups) {
        auto theirs = read_groups(api, now);
        if (theirs)
          take_groups(std::move(*theirs));
        else
          compaction_.drop_rows_of_others = false;
      }
      continue;
    }
    const auto other_base = kept.find(kKeptBase + entry);
    const std::string& kept_base = other_base != kept.end() ? other_base->second : now;
    std::vector<kq::id_change_t> renamed;
    if (is_groups) {
      auto theirs = read_groups(api, now);
      if (!theirs) continue;
      int32_t highest = std::max({highest_group_id, std::min(row_grp, kq::kMaxListId)});
      if (other != kept.end()) {
        const auto other_list = read_groups(api, other->second);
        const auto other_from = read_groups(api, kept_base);
        if (other_list && other_from) {
          std::vector<kq::id_change_t> kept_renamed;
          const std::vector<group_t> archived = *theirs;
          theirs = kq::merge_groups(*other_from, archived, *other_list, highest, kept_renamed);
          move_rows_of_renamed(kept_renamed, *other_list, archived);
          kept_lists_merged_ = true;
          compaction_.drop_rows_of_others = true;
        }
      }
      std::vector<group_t> mine(groups.begin() + 1, groups.end());
      const auto from = base != base_lists_.end() ? read_groups(api, base->second) : std::nullopt;
      // Without a list read whole at the load, the archive's list is what this one grew from;
      // an unchanged list is that one.
      const std::vector<group_t>& grew_from = from ? *from : *theirs;
      if (!changed) mine = grew_from;
      std::vector<group_t> merged = kq::merge_groups(grew_from, *theirs, mine, highest, renamed);
      move_rows_of_renamed(renamed, mine, *theirs);
      take_groups(std::move(merged));
      highest_group_id = highest;
    } else {
      auto theirs = read_templates(api, now);
      if (!theirs) continue;
      int32_t highest = std::max({highest_template_id, std::min(row_tpl, kq::kMaxListId)});
      if (other != kept.end()) {
        const auto other_list = read_templates(api, other->second);
        const auto other_from = read_templates(api, kept_base);
        if (other_list && other_from) {
          std::vector<kq::id_change_t> ignored;
          theirs = kq::merge_templates(*other_from, *theirs, *other_list, highest, ignored);
          kept_lists_merged_ = true;
        }
      }
      const auto from =
          base != base_lists_.end() ? read_templates(api, base->second) : std::nullopt;
      const std::vector<template_t>& grew_from = from ? *from : *theirs;
      templates = kq::merge_templates(grew_from, *theirs, changed ? templates : grew_from,
                                      highest, renamed);
      highest_template_id = highest;
    }
    changed = 1;
    // A failed save keeps the merged list, which grew from the archive's list as it is now.
    base_lists_[entry] = now;
  }
}

bool kq_core_t::stamp_working_file(uint32_t generation) {
  if (db_open) return dm_sm->set_generation(generation);
  Tdm_sm other(nullptr, api);
  const bool ok = other.open_database(db_path) && other.set_generation(generation);
  other.close_database();
  return ok;
}

bool kq_core_t::save_model() {
  if (!model_loaded) return true;
  kq::progress_scope progress(api);
  Tdm_sm::busy_t busy(*dm_sm);
  // The database goes into the archive from a compacted copy: the working file stays as it is
  // until the new archive is in place. When another host instance works on the same working
  // file, its rows keep their numbers (renumbering them would break that instance's session),
  // so this save renumbers nothing either and writes the lists with the ids they hold: the
  // archive and the shared file then use one numbering, whichever instance saves last.
  // The same holds while another viewer has the model open without the working file: its lists
  // keep their ids until it saves, and the merge of its save matches entries by id.
  bool shared = false;
  if (db_open) {
    db_lock_.release();
    shared = !platform::file_lock::unused(db_path);
    db_lock_.lock_shared(db_path);
  } else {
    shared = platform::file_exists(db_path) && !platform::file_lock::unused(db_path);
  }
  if (model_lock_.held()) {
    const ustring model_path = host::get_loaded_ifc_path(api);
    model_lock_.release();
    shared = shared || !platform::file_lock::unused(model_path);
  }
  remove_abandoned_save_folders(model_folder);
  private_folder work(model_folder);
  compaction_ = {};
  merge_with_archive();
  bool ok = work.ok();

  // What the old archive holds that this save cannot rewrite goes over as it is: a list the load
  // did not read whole and the user did not edit (a missing entry stays missing), a database
  // entry that cannot be extracted, the database entries of an archive that holds several. The
  // new container then starts as a copy of the old one, and only the entries written below
  // replace theirs.
  const bool archive_readable = platform::file_exists(archive_path) &&
                                !archive_unreadable(archive_path, archive_database_entry());
  const bool carry_groups = archive_readable && !groups_loaded && !groups_changed;
  const bool carry_templates = archive_readable && !templates_loaded && !templates_changed;
  // A list that was not read whole and that the user edited replaces what the archive held: the
  // old archive is kept beside the new one.
  const bool keep_old_archive =
      archive_readable &&
      ((!groups_read_whole_ && groups_changed) || (!templates_read_whole_ && templates_changed));

  ustring database;
  bool database_unread = false;  // the archive's database entry stays as it is
  if (ok && db_open) {
    dm_sm->post_pending_edit();
    database = work.file(db_entry);
    ok = dm_sm->copy_database_to(database, db_path);
  } else if (ok && !archive_db_entry_.empty() && archive_readable) {
    database = work.file(db_entry);
    const ustring extracted =
        archive_db_entry_ == db_entry ? database : work.file(archive_db_entry_);
    const bool got =
        host::zq_zip_get(archive_path.c_str(), archive_db_entry_.c_str(), work.folder().c_str()) &&
        platform::file_exists(extracted) &&
        (extracted == database || platform::move_file_no_replace(extracted, database));
    if (!got) {
      database.clear();
      database_unread = true;
    }
  }
  // Rows that are not renumbered keep the ids the lists hold.
  const bool keep_ids = shared || database_unread;
  std::string group_bytes, template_bytes;
  ok = ok && (carry_groups || list_bytes(true, group_bytes, keep_ids)) &&
       (carry_templates || list_bytes(false, template_bytes, keep_ids));

  bool database_carried = false;  // stored without compaction
  if (ok && !database.empty()) {
    compaction_.renumber = !shared;
    if (groups_changed) {
      compaction_.groups.emplace();
      for (size_t j = 1; j < groups.size(); ++j) compaction_.groups->push_back(groups[j].id);
    } else if (!carry_groups) {
      compaction_.groups = ids_in_list(true, group_bytes);
    }
    if (templates_changed) {
      compaction_.templates.emplace();
      for (const template_t& t : templates)
        if (!t.statuses.empty()) compaction_.templates->push_back(t.id);
    } else if (!carry_templates) {
      compaction_.templates = ids_in_list(false, template_bytes);
    }
    compaction_.generation = kq::new_generation();
    // Compaction rewrites most pages of the copy: the module's page cache spares it re-reading
    // them for every statement.
    Tdm_sm copy(nullptr, api);
    // A failure names the file the user knows, not the copy.
    ok = copy.open_database(database, db_open ? db_path : archive_path) && compact_database(copy);
    copy.close_database();
    if (!ok && platform::file_exists(database)) {
      // The database cannot be opened or compacted (reported): the compaction was rolled back, so
      // the copy goes into the new archive as it was, with lists that keep the ids its rows
      // name, and the lists are saved all the same. Otherwise every later save would fail too.
      ok = (carry_groups || list_bytes(true, group_bytes, true)) &&
           (carry_templates || list_bytes(false, template_bytes, true));
      database_carried = ok;
    }
  }

  // The new container, complete and checked, replaces the old one. It is built in the private
  // folder under a short name: the container library adds a suffix of its own to the name while
  // it writes, and the archive's own name may be as long as a file name can be.
  const ustring next = ok ? work.file(u"new.kqf") : ustring();
  if (ok) {
    const bool carry = archive_readable && (carry_groups || carry_templates || database_unread ||
                                            other_databases_);
    if (carry) ok = platform::copy_file_no_replace(archive_path, next);
    ok = ok && (carry_groups || write_entry(next, groups_entry, group_bytes)) &&
         (carry_templates || write_entry(next, templates_entry, template_bytes));
    if (ok && !database.empty()) {
      host::zq_zip_add(next.c_str(), database.c_str());
      ok = host::zq_zip_get_file_length(next.c_str(), db_entry.c_str()) == file_size(database);
    }
    // An archive that cannot be read as a container is kept under another name, and so is one
    // whose list the new archive replaces without having read it.
    if (ok && platform::file_exists(archive_path) && !archive_readable)
      ok = set_aside(archive_path, u".damaged");
    else if (ok && keep_old_archive)
      ok = keep_copy_aside(archive_path, u".damaged");
    // A working file another instance still works on keeps its numbering, which is the new
    // archive's: it takes the new archive's generation, so that it is used, not set aside, when
    // that instance ends without a save. Should the archive stay as it was, so does the file.
    uint32_t stamped_over = 0;
    const bool stamp = ok && shared && !database.empty() && !database_carried &&
                       kq::file_generation(db_path, stamped_over) &&
                       (db_open || belongs_to_archive(db_path, archive_path, db_entry));
    if (stamp) ok = stamp_working_file(compaction_.generation);
    ok = ok && platform::replace_file(next, archive_path);
    if (!ok && stamp) stamp_working_file(stamped_over);
    if (ok && kq::after_archive_replaced != nullptr) kq::after_archive_replaced();
  }
  // The lists a failed save kept (taken over at the load, or another viewer's merged in now) are
  // in the archive now.
  if (ok && db_open) dm_sm->drop_session_lists();
  if (!ok && !db_open) keep_lists_without_database();
  model_loaded = 0;
  if (ok && database_carried)
    kq::report(api, "trelvane.warning", "trelvane.filecantsave", db_entry, kq::kBoxWarning);
  return ok;
}
