// kq_core_t: the plug-in's single core object. It holds everything that belongs to the loaded
// model: the host's object table, the groups, the status templates, the lists of changed and
// removed elements, the paths of the model, its project archive, the plug-in data folder and the
// working status database, the load and change flags, and the three data modules it owns.
//
// Windows and frames hold non-owning pointers to it and change model data only through its
// operations. Thread: the host's UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "classes/component.h"
#include "host/host_abi.h"
#include "kq_core/dm_gm.h"
#include "kq_core/dm_sm.h"
#include "kq_core/dm_tm.h"
#include "kq_core/guid_index.h"
#include "kq_core/records.h"
#include "rtl/file_lock.h"

// The key of the host installer's uninstall entry, whose value "InstallLocation" names the
// folder the plug-in data folder lies in.
inline constexpr char16_t kInstallerKey[] =
    u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    u"{3C1F0B9A-52D7-4E86-B0A3-7D9E2C41F658}_is1";

class kq_core_t : public classes::TObject {
 public:
  // Makes no host call. Creates the three data modules.
  explicit kq_core_t(host_api_t* api);
  // Makes no host call, saves nothing and deletes no file.
  ~kq_core_t() override;

  // Fills data_folder from the registry: "InstallLocation" followed by "plugins/trelvane/".
  // Never throws; a missing value or a registry failure leaves data_folder empty.
  void read_data_folder();
  // When the database is open: closes it and deletes the working database file, unless
  // keep_file is set (a save that failed) or another host instance still uses the file.
  void close_database(bool keep_file = false);
  // Empties the object table and the groups. Nothing calls it: load_model, save_model and
  // import_groups take these steps themselves.
  void clear_model_objects();
  // Empties the groups (group 0 included), the element index and the removed elements, and
  // clears groups_changed. Leaves changed_elements, the object table and the templates alone.
  void clear_groups();

  // Model objects, status properties and colours.
  // Reads the model's object table once per model; with write_statuses, writes every element's
  // current statuses into the model as properties.
  void load_model_objects(bool write_statuses);
  // Deletes the element's status property set and writes one property per template of the list
  // (emptied) that has the status: the status's name under the template's name.
  void write_status_properties(int32_t object_index, std::vector<current_status_t>& statuses);
  // The same with the set's name ("trelvane.statuses") given, for a walk over many objects.
  void write_status_properties(int32_t object_index, std::vector<current_status_t>& statuses,
                               const ustring& set_name);
  // Colours the object by each status of the list (emptied) in turn.
  void color_object(int32_t object_index, std::vector<current_status_t>& statuses);
  // Rewrites the status properties of the element of the status query's current row, from all
  // its rows with the current row's unposted values in place of its stored ones.
  void write_row_properties();
  db::TFDQuery* get_status_query();
  // Rewrites the element's status properties from its stored rows (after an edit that never
  // reached the database); an element not in the model is left alone.
  void write_stored_properties(const ustring& guid);
  // Walks the status query's rows: colours their elements (true) or writes their properties.
  void apply_all_rows(bool colors);
  // apply_all_rows(false) for rows the grid query holds as they are stored (after a refresh, or
  // with db::TFDQuery::RowsCurrent): the statuses of the group's own rows come from the rows
  // held, and only the live rows of the other groups are read.
  void apply_held_rows(int32_t group_id);
  void reset_colors();
  // Fills group 0 with every model element that has a GUID, with its type and name.
  void build_group_zero();
  void read_type_and_name(uint64_t object_id, element_t& element, uint32_t percent);
  void read_object_properties(uint64_t object_id, std::vector<object_property_t>& properties);

  // Selection and view.
  // Adds the object with the GUID to the host's selection; an unknown GUID selects nothing.
  void select_element(const ustring& guid);
  // Redraws the host's model view.
  void refresh_view();
  // Takes every selected object out of the host's selection (only while a model is loaded),
  // then redraws.
  void clear_selection();
  // Appends the GUIDs of the host's selected objects, in the host's order; objects without a
  // GUID add nothing.
  void selected_guids(std::vector<ustring>& guids);

  // Makes sure the working database file exists: "empty.sdb" of the data folder must exist;
  // a missing working file is made from the archive's database entry when the archive holds
  // one, else copied from "empty.sdb". Reports a failure and returns false.
  bool create_database();

  // Model load, save and the project archive.
  // Loads the model the host reports as loaded: paths, groups and templates from the archive,
  // the working database (extracted unless a working file exists) and the object table. An
  // empty entry name means the model's name + ".sdb". Always true.
  bool load_model(const ustring& db_entry_name);
  // Copies another model's archive to this model's archive path (never over an existing one),
  // then loads it and prepares the groups. A working database file of this instance is closed
  // and moved aside first (db_path + ".bak", named in a box), so that the imported lists and
  // database are used. False when the copy or the move failed (nothing changed then).
  bool import_project(const ustring& path);
  // True when another host instance holds the working database file: an import must not run.
  bool working_file_used_elsewhere();
  // Builds group 0 and reconciles the groups read from the archive with the model.
  void prepare_groups();
  void read_archive_groups();
  void read_archive_templates();
  bool extract_database(const ustring& entry);
  bool open_database();
  // Writes the project archive: a new container is made beside the old one and replaces it only
  // when every entry was written and verified; a failure keeps the old archive. Unchanged group
  // and template lists are copied over byte for byte. True when the archive was written.
  bool save_model();
  // Purges deleted rows and renumbers grp and tpl to the numbers the files will carry, in one
  // transaction of the given module (the working database's or a copy's), as the save planned
  // it; also gives the copy the save's generation.
  bool compact_database(Tdm_sm& dm);
  // Write the group or template entry into the given container, or the working database into
  // the archive. Nothing calls them: save_model writes the entries into the new archive itself
  // and adds the database from a compacted copy.
  bool write_archive_groups(const ustring& archive);
  bool write_archive_templates(const ustring& archive);
  bool write_archive_database();

  // Groups. A position is an index into `groups` (0 is group 0); a group id is what the status
  // database stores in column grp. Ids equal positions after a load and drift apart when
  // groups are deleted.
  // Reads a group file in place of the groups (object table and group 0 read again from the
  // host); on failure everything stays as it was.
  bool import_groups(const ustring& path);
  // collect_removed_elements, then remove_grouped_from_group_zero; the groups count as changed
  // when elements were removed. Nothing calls it: import_groups and prepare_groups take these
  // steps themselves.
  void reconcile_groups();
  // Moves the elements of user groups that are no longer in the model (group 0 built from the
  // model holds them not) to removed_elements and marks their rows missing.
  void collect_removed_elements();
  void remove_grouped_from_group_zero();
  void drop_from_group_zero(const element_t& element);
  // Writes the group file; an empty path means `groups_entry`.
  bool export_groups(const ustring& path);
  // Appends an empty group with a new id; returns the new number of groups.
  int32_t add_group(const ustring& name);
  void rename_group(int32_t position, const ustring& name);
  // Deletes the group's rows first; when that succeeded (or the database is closed) every element
  // leaves the group and the group is erased. True when an element went back to group 0.
  bool delete_group(int32_t position);
  bool leave_group(int32_t group_id, const element_t& element);
  // The database steps of delete_group and restore_group alone. Nothing calls them: the two
  // take their database steps themselves.
  bool db_delete_group(int32_t group_id);
  // Re-inserts a snapshot at the position unless an equal group is present; undeletes the rows
  // of the snapshot's elements first.
  bool restore_group(int32_t position, const group_t& group);
  bool db_restore_group(int32_t group_id);  // see db_delete_group
  void add_element(int32_t position, const element_t& element);
  // Erases the element from the group; for a user group it also leaves the group, its row is
  // deleted and it is recorded in changed_elements. True when it went back to group 0.
  bool remove_element(int32_t position, const element_t& element);
  bool db_remove_element(int32_t group_id, const ustring& guid);
  bool db_add_element(int32_t group_id, const element_t& element);
  // Adds every selected model object with a GUID to the group, in one action. False, after the
  // status module's box, when a statement was refused: the rows and the groups stay as they were.
  bool add_selection(int32_t position);
  // Edits of several elements of one group, for the group editor and its undo and redo. Each runs
  // as one action of the status module: when a statement is refused (one box), the rows are
  // rolled back and the groups, group 0, the membership index, changed_elements and
  // groups_changed are put back as they were, and the result is false.
  // remove_element for each element in list order; `returned` is set when one went back to
  // group 0 (left as it was on failure).
  bool remove_elements(int32_t position, const std::vector<element_t>& elements, bool& returned);
  // The same with a list the caller gives up: changed_elements takes its elements over.
  bool remove_elements(int32_t position, std::vector<element_t>&& elements, bool& returned);
  // The same with a list the caller lends (an undo step's): changed_elements is cleared, and the
  // list comes back whole whether the edit stood or was refused.
  bool remove_lent_elements(int32_t position, std::vector<element_t>& elements, bool& returned);
  // add_element for each element in list order.
  bool add_elements(int32_t position, const std::vector<element_t>& elements);
  group_t* group_at(int32_t position) { return &groups[static_cast<size_t>(position)]; }
  void selected_ids(std::vector<uint64_t>& ids);
  // add_selection for the user group whose context-menu entry has this id.
  void add_selection_by_button(int32_t button_id);
  int32_t group_count() const { return static_cast<int32_t>(groups.size()); }
  // The highest group id read or handed out since the model was loaded; a new group's id is
  // above it, so a new group never revives the rows of a deleted one.
  int32_t highest_group_id = 0;

  // Status templates. An index is a 0-based position in `templates`; an index out of range
  // changes nothing and gives false, -1 or null.
  // Reads a template file in place of the list; on failure the list and flags stay as they were.
  bool import_templates(const ustring& path);
  // Writes the template file; an empty path means `templates_entry`.
  bool export_templates(const ustring& path);
  // Appends an empty template with a new id; returns the new number of templates.
  int32_t add_template(const ustring& name);
  void rename_template(int32_t index, const ustring& name);
  // Re-inserts a snapshot at index (index == count appends) unless an equal template, or another
  // template with the snapshot's id, is in the list; reattaches the template's rows first.
  bool restore_template(int32_t index, const template_t& snapshot);
  // The database steps of restore_template and delete_template alone. Nothing calls them: the
  // two take their database steps themselves.
  bool db_restore_template(int32_t template_id);
  // Detaches the template's rows first; erases the template only when that succeeded (or the
  // database is closed).
  bool delete_template(int32_t index);
  bool db_delete_template(int32_t template_id);  // see db_restore_template
  template_t* template_at(int32_t index);
  int32_t template_count() const { return static_cast<int32_t>(templates.size()); }
  bool delete_status(int32_t index, int32_t status_index);
  // Appends a copy of the status; returns the template's new number of statuses.
  int32_t add_status(int32_t index, const status_t& status);
  void rename_status(int32_t index, int32_t status_index, const ustring& name);
  void set_status_color(int32_t index, int32_t status_index, int32_t color);
  bool insert_status(int32_t index, int32_t status_index, const status_t& status);
  bool move_status_up(int32_t index, int32_t status_index);
  bool move_status_down(int32_t index, int32_t status_index);
  // Recolours the statuses of a template with two or more statuses with an even gradient from
  // the first status's colour to the last one's.
  void fill_color_gradient(int32_t index);
  // The highest template id read or handed out since the model was loaded; a new template's id
  // is above it, so rows detached from a deleted template never reach a new one.
  int32_t highest_template_id = 0;

  // Pass-throughs to the status module for the status manager. A group is named by its id
  // (column grp), a template by its id; none of them looks at db_open.
  check_t group_has_rows(int32_t group_id);
  // Opens the grid query on the group's live rows in that order; the rows' template id, 0 for
  // none.
  int32_t open_group_rows(int32_t group_id, const ustring& field, const ustring& direction);
  // The status manager closed: its rows are not re-read until it opens them again (the pending
  // edit is posted first).
  void hide_group_rows();
  // Inserts one row per element of the group with that id; false, with no statement, when no
  // group has the id or the group has no elements.
  bool insert_group_rows(int32_t group_id);
  check_t group_rows_undated(int32_t group_id, int32_t template_id);
  bool set_group_template(int32_t group_id, int32_t template_id);
  // Without `refresh`, the grid rows are not read again (see Tdm_sm::set_group_column).
  void set_group_column(int32_t group_id, int32_t template_id, const ustring& column,
                        const ustring& value, bool refresh = true);
  // Tdm_sm::set_rows_column: each {row id, value} written into the column, the grid rows not
  // read again.
  bool set_rows_column(const ustring& column,
                       std::vector<std::pair<int64_t, platform::ustring_view>> rows);
  // Makes the element's row of the group live again. Nothing calls it: Tdm_sm::add_element_row
  // revives a row itself.
  bool db_restore_element(int32_t group_id, const ustring& guid);
  // The grid query's in-memory order: field ascending ("A") or descending ("D").
  void sort_rows(const ustring& field, const ustring& direction);
  // The current status number (1 to 20, within the row's template) of the grid query's current
  // row; 0 for none or when the query is not open.
  int32_t current_row_status();

  // Lists.
  void clear_changed_elements();
  void copy_changed_elements(std::vector<element_t>& out) const;
  // Moves the list into `out` and leaves it empty, for its one reader (a step's record).
  void take_changed_elements(std::vector<element_t>& out);
  std::vector<element_t>& get_removed_elements() { return removed_elements; }

  host_api_t* api;
  uint8_t admin_mode = 1;
  uint8_t groups_loaded = 0;
  uint8_t templates_loaded = 0;
  uint8_t db_open = 0;
  uint8_t model_loaded = 0;
  uint8_t groups_changed = 0;
  uint8_t templates_changed = 0;
  ustring model_folder;
  ustring data_folder;
  ustring archive_path;
  ustring groups_entry = u"groups.grp";
  ustring templates_entry = u"templates.sts";
  ustring db_entry = u"statuses.sdb";
  ustring db_path;
  std::vector<uint64_t> object_ids;
  std::vector<object_info_t> object_infos;
  kq::guid_index object_index;
  std::map<ustring, std::vector<int32_t>> element_groups;
  std::vector<group_t> groups;
  std::vector<element_t> changed_elements;
  std::vector<element_t> removed_elements;
  std::vector<template_t> templates;
  Tdm_gm* dm_gm = nullptr;
  Tdm_tm* dm_tm = nullptr;
  Tdm_sm* dm_sm = nullptr;

 private:
  // The memory side of add_element: the group holds the element, which leaves group 0 when it
  // had no group. True when the element was new to a group other than group 0.
  bool hold_element(int32_t position, const element_t& element);
  // The memory side of remove_element; true when the element went back to group 0.
  bool release_element(int32_t position, const element_t& element);
  // remove_elements; with `movable` (the list itself), changed_elements takes the elements over.
  bool remove_listed(int32_t position, const std::vector<element_t>& elements, bool& returned,
                     std::vector<element_t>* movable);
  // Rewrites the status property set of each shown row's element (the rows' order) from all its
  // live rows, read in one pass; nothing is written after a failed read (reported once).
  void write_rows_properties(db::TFDQuery& query);
  // After rows of the group became live again or were added: those that name a template no
  // longer in the list are detached like the group's other rows, so undoing the template's
  // deletion attaches them again. Only while the database is open.
  bool detach_stale_rows(int32_t group_id);
  // After a failed save: the lists the session changed go into the working file that is kept,
  // with ids as they are (the file's rows were not renumbered).
  void keep_session_lists();
  // A working file found at load, opened: the lists a failed save kept in it replace the
  // archive's; a file left by a session that ended unsaved (not in use by another instance) is
  // reconciled with the lists in use, both ways: rows the lost session gave to non-members go,
  // members' rows it deleted and rows of templates it deleted come back; rows of elements that
  // left the model stay as they are. New ids start above every number its rows name.
  void adopt_working_file(bool left_over);
  // The GUIDs of the model's objects, read from the host.
  std::unordered_set<ustring> model_guids();
  // The bytes of an archive entry: true with the bytes when it was read whole, false when it is
  // absent (length 0); a damaged or unreadable entry also gives false and sets `damaged`.
  bool read_archive_entry(const ustring& archive, const ustring& entry, std::string& bytes,
                          bool* damaged) const;
  bool load_archive_list(const ustring& entry, bool is_groups);
  // The bytes to store for a list: the old entry as it was while the list is unchanged,
  // otherwise the list written anew.
  bool list_bytes(bool is_groups, std::string& bytes, bool keep_ids);
  // The ids a list file's text gives its groups or templates (those with statuses); none when
  // the text cannot be read.
  std::optional<std::vector<int32_t>> ids_in_list(bool is_groups, const std::string& bytes);
  // Before a save: what another viewer saved into the archive since this viewer read it, and the
  // lists another viewer's failed save kept in the shared working file, are merged into this
  // viewer's lists (see list_merge.h). Sets what the compaction must do about it.
  void merge_with_archive();
  // Groups of `mine` that the merge with `theirs` gave new ids take their rows along.
  void move_rows_of_renamed(const std::vector<std::pair<int32_t, int32_t>>& renamed,
                            const std::vector<group_t>& mine, const std::vector<group_t>& theirs);
  // Puts merged lists in place of the session's (group 0 stays).
  void take_groups(std::vector<group_t> merged);
  // After a failed save with no database open: the session's changed lists go into a working
  // file made for them, so that the next load finds them as after any failed save.
  void keep_lists_without_database();
  // Gives the working file the save generation (through the open database, else a connection of
  // its own).
  bool stamp_working_file(uint32_t generation);
  // Writes one entry into the container and checks what the container then holds.
  bool write_entry(const ustring& archive, const ustring& entry, const std::string& bytes);

  // What the compaction of a save does to the archive's copy of the database: the group and
  // template ids the written files name (not known: no row is checked against them), whether
  // the rows are renumbered to positions, and the save generation the copy gets.
  struct compaction_t {
    std::optional<std::vector<int32_t>> groups;
    std::optional<std::vector<int32_t>> templates;
    bool renumber = true;
    uint32_t generation = 0;
    // The groups were merged with another viewer's: rows of elements a group does not hold go.
    bool drop_rows_of_others = false;
  };
  compaction_t compaction_;
  // Finds the archive's database entry for a load that asks for `entry`: that entry, else this
  // model's own, else the archive's only "*.sdb" entry whatever its name (an archive made for
  // a model of another name). Several such entries: none is used, all are carried over at
  // saves, and the user is told once.
  void find_archive_database(const ustring& entry);
  // The name the archive's database is stored under: the entry found at load, else db_entry.
  const ustring& archive_database_entry() const {
    return archive_db_entry_.empty() ? db_entry : archive_db_entry_;
  }
  ustring archive_db_entry_;         // the archive's database entry the load used; empty: none
  // The archive's lists as the load read them, before a working file's kept lists replaced them.
  bool groups_read_whole_ = false;
  bool templates_read_whole_ = false;
  bool several_databases_ = false;   // the archive holds several database entries, none used
  bool other_databases_ = false;     // database entries beside the one used, carried over
  platform::file_lock db_lock_;          // held while the working database is open
  bool working_file_left_over_ = false;  // the load found a working file nobody else used
  // The list entries as read whole from the archive (or kept with a session's lists): the base a
  // save merges against. Entry name -> bytes.
  std::map<ustring, std::string> base_lists_;
  // What a failed save had kept in the working file when this viewer took it over at its load.
  std::map<ustring, std::string> adopted_lists_;
  // Lists of another viewer's failed save that this save merged in: dropped from the working
  // file once the archive holds them.
  bool kept_lists_merged_ = false;
  platform::file_lock model_lock_;  // held on the model file while the model is loaded
};
