// Tfrm_sm: the status manager, where the user chooses a user group and the status template of its
// rows and sees one row per element with four cells per status: a data-aware grid over the core's
// status query under a three-row header grid (status names, sub-column titles, a fill row).
//
// A top-level form owned by the host's main window; created hidden at plug-in load, shown
// modelessly by the status manager button, freed at unload. It holds a non-owning pointer to the
// core object and changes data only through it and the core's status query; it owns its
// components and the status-column picker. The column model and the drawing are plain functions
// (sm_columns.h, sm_draw.h); the choice of a group's rows goes through sm_rows.h.
//
// The window is split by concern: frm_sm.cpp (form, lists, group and template choice, close,
// resize and reset), frm_sm_columns.cpp (columns, fit, placing, column menu, header clicks),
// frm_sm_draw.cpp (the grids' draw handlers, hints), frm_sm_edit.cpp (editing dates and texts,
// column fills, removal, the history's records, the filter switch), frm_sm_undo.cpp (undo and
// redo), frm_sm_find.cpp (find mode, the host's selection, the colours drawn into the model) and
// frm_sm_csv.cpp (the CSV export).
//
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "db/data_source.h"
#include "kq_core/kq_core.h"
#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/buttons.h"
#include "ui/db_grid.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/lists.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "windows/callbacks.h"
#include "windows/sm_columns.h"
#include "windows/undo_history.h"

class Tfrm_st;

// One undo or redo step of the status manager.
enum sm_undo_op_t : int32_t { sm_undo_remove = 1, sm_undo_edit = 2, sm_undo_fill = 3 };

// A block of text held once for the records that share it (the field name and the new value of
// a column fill are the same in every row's record, and its rows' GUIDs and old values lie in one
// block), freed with the last record. Counted without atomics: records live on the UI thread.
struct sm_text_block_t {
  ustring text;
  size_t refs = 0;
};

// A record's text: a part of a block, shared with the block's other texts.
class sm_text_t {
 public:
  sm_text_t() = default;
  sm_text_t(const sm_text_t& other) : sm_text_t(other.block_, other.offset_, other.length_) {}
  sm_text_t(sm_text_t&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)),
        offset_(other.offset_),
        length_(other.length_) {}
  sm_text_t& operator=(sm_text_t other) noexcept {
    std::swap(block_, other.block_);
    std::swap(offset_, other.offset_);
    std::swap(length_, other.length_);
    return *this;
  }
  ~sm_text_t() {
    if (block_ != nullptr && --block_->refs == 0) delete block_;
  }
  // A text in a block of its own.
  sm_text_t& operator=(platform::ustring_view text) {
    auto* block = new sm_text_block_t{ustring(text)};
    return *this = sm_text_t(block, 0, block->text.size());
  }
  // The text of `block` from `offset` to its end, sharing the block.
  static sm_text_t tail(sm_text_block_t* block, size_t offset) {
    return sm_text_t(block, offset, block->text.size() - offset);
  }
  platform::ustring_view view() const {
    return block_ == nullptr ? platform::ustring_view()
                             : platform::ustring_view(block_->text).substr(offset_, length_);
  }
  operator platform::ustring_view() const { return view(); }
  operator ustring() const { return ustring(view()); }

 private:
  sm_text_t(sm_text_block_t* block, size_t offset, size_t length)
      : block_(block),
        offset_(static_cast<uint32_t>(offset)),
        length_(static_cast<uint32_t>(length)) {
    if (block_ != nullptr) ++block_->refs;
  }
  sm_text_block_t* block_ = nullptr;
  uint32_t offset_ = 0;
  uint32_t length_ = 0;
};

// Texts appended one after another into one block, each then taken as an sm_text_t sharing it.
class sm_text_pool_t {
 public:
  sm_text_pool_t() : block_(new sm_text_block_t{}) { held_ = sm_text_t::tail(block_, 0); }
  ustring& text() { return block_->text; }
  // What was appended since the text's size was `offset`.
  sm_text_t since(size_t offset) const { return sm_text_t::tail(block_, offset); }

 private:
  sm_text_block_t* block_;
  sm_text_t held_;
};

// A whole text held once and shared by the records that copy it.
class sm_shared_text_t {
 public:
  sm_shared_text_t() = default;
  sm_shared_text_t(const sm_shared_text_t& other) : block_(other.block_) {
    if (block_ != nullptr) ++block_->refs;
  }
  sm_shared_text_t(sm_shared_text_t&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)) {}
  sm_shared_text_t& operator=(sm_shared_text_t other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~sm_shared_text_t() {
    if (block_ != nullptr && --block_->refs == 0) delete block_;
  }
  sm_shared_text_t& operator=(const ustring& text) {
    sm_shared_text_t held;
    held.block_ = new sm_text_block_t{text, 1};
    return *this = std::move(held);
  }
  const ustring& text() const {
    static const ustring none;
    return block_ != nullptr ? block_->text : none;
  }
  operator const ustring&() const { return text(); }

 private:
  sm_text_block_t* block_ = nullptr;
};

struct sm_undo_rec_t {
  int32_t op = 0;
  int32_t group = 0;  // the group's id (also for a removal: its position is looked up at use)
  int32_t template_id = 0;
  int32_t added = 0;
  sm_shared_text_t field_name;
  sm_shared_text_t new_value;
  sm_text_t old_value;
  sm_text_t guid;
  sm_shared_text_t type;
  sm_shared_text_t name;
  // The fill a record of a column fill belongs to: undo and redo take a whole fill at once.
  uint32_t batch = 0;
};

// The caption and prompt of the dialog shown while a long statement runs.
struct async_dialog_t {
  ustring Caption;
  ustring Prompt;
};

class Tfrm_sm : public ui::TForm {
 public:
  Tfrm_sm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close,
          group_changed_callback_t on_group_changed);
  ~Tfrm_sm() override;

  // Returns the window to the state without a chosen group for its next show: both lists
  // emptied, the scroll box, the pickers and the five row actions hidden or off, the history
  // emptied. A reset while shown hides the window through its close path first.
  void reset();
  // Marks the rows of the elements the host has selected, while the window is shown in find
  // mode.
  void sync_model_selection();
  // The group with the id is about to be deleted: when it is the one shown, a pending edit is
  // stored and the filter switched off (which unmarks the group's rows) while its rows are live.
  void group_deleting(int32_t id);
  // The group with the id was deleted: when it is the one shown, the window goes at once to the
  // state without a chosen group (no template change, no row action, no history acts on it).
  void forget_group(int32_t id);

  // Components, in the order of the form description.
  db::TDataSource* ds_sm;
  ui::TPanel* p_top;
  ui::TDBGrid* sm_dbg;
  ui::TComboBox* cb_grp;
  ui::TComboBox* cb_tpl;
  ui::TStringGrid* sm_sg;
  ui::TPanel* p_bot;
  ui::TLabel* l_rec;
  ui::TScrollBox* sb_main;
  ui::TDateTimePicker* sm_dtp;
  ui::TActionList* sm_al;
  ui::TAction* sm_undo;
  ui::TAction* sm_redo;
  ui::TImageList* sm_il;
  ui::TPopupMenu* sm_pm;
  ui::TMenuItem* mi_sm_undo;
  ui::TMenuItem* mi_sm_redo;
  ui::TMenuItem* mi_sep;
  ui::TMenuItem* mi_fnd;
  ui::TMenuItem* mi_rmv;
  ui::TMenuItem* smdrwcaption1;
  ui::TSpeedButton* sb_undo;
  ui::TSpeedButton* sb_del;
  ui::TDateTimePicker* sg_dtp;
  ui::TAction* sm_fnd;
  ui::TAction* sm_rmv;
  ui::TSpeedButton* sb_rmv;
  ui::TSpeedButton* sb_fnd;
  ui::TSpeedButton* sb_drw;
  ui::TSpeedButton* sb_flt;
  ui::TSpeedButton* sb_csv;
  ui::TPopupMenu* sg_pm;
  async_dialog_t fd_aed;
  ui::TAction* sm_drw;
  ui::TAction* sm_csv;
  ui::TAction* sm_flt;

  // Event handlers.
  void FormShow(ui::TObject* sender);
  void FormClose(ui::TObject* sender, ui::TCloseAction& action);
  void FormResize(ui::TObject* sender);
  void cb_grpChange(ui::TObject* sender);
  void cb_tplChange(ui::TObject* sender);
  void sm_sgFixedCellClick(ui::TObject* sender, int col, int row);
  void sm_sgDrawCell(ui::TObject* sender, int col, int row, ui::TRect rect,
                     ui::TGridDrawState state);
  void sm_dbgDrawColumnCell(ui::TObject* sender, ui::TRect rect, int data_col, ui::TColumn* column,
                            ui::TGridDrawState state);
  void sg_pmClick(ui::TObject* sender);
  void sg_pmPopup(ui::TObject* sender);
  void sm_sgMouseMove(ui::TObject* sender, ui::TShiftState shift, int x, int y);
  void sm_sgMouseDown(ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                      int y);
  void sm_dbgMouseEnter(ui::TObject* sender);
  void sm_dbgColEnter(ui::TObject* sender);
  void sm_dbgCellClick(ui::TColumn* column);
  void ds_smDataChange(ui::TObject* sender, db::TField* field);
  void sm_fltExecute(ui::TObject* sender);
  void sm_undoExecute(ui::TObject* sender);
  void sm_redoExecute(ui::TObject* sender);
  // Editing (frm_sm_edit.cpp).
  void sm_dtpChange(ui::TObject* sender);
  void sm_dtpKeyDown(ui::TObject* sender, uint16_t& key, ui::TShiftState shift);
  void sg_dtpKeyDown(ui::TObject* sender, uint16_t& key, ui::TShiftState shift);
  void sg_dtpKeyPress(ui::TObject* sender, char16_t& key);
  void sm_dbgColExit(ui::TObject* sender);
  void sm_dbgEnter(ui::TObject* sender);
  void sm_dbgKeyDown(ui::TObject* sender, uint16_t& key, ui::TShiftState shift);
  void sm_dbgKeyPress(ui::TObject* sender, char16_t& key);
  void sm_sgEnter(ui::TObject* sender);
  void sm_sgExit(ui::TObject* sender);
  void sm_sgClick(ui::TObject* sender);
  void sm_sgSelectCell(ui::TObject* sender, int col, int row, bool& can_select);
  void sm_sgKeyDown(ui::TObject* sender, uint16_t& key, ui::TShiftState shift);
  void sm_sgKeyPress(ui::TObject* sender, char16_t& key);
  void sm_rmvExecute(ui::TObject* sender);
  // Find and the model's colours (frm_sm_find.cpp).
  void sm_fndExecute(ui::TObject* sender);
  void sm_dbgKeyUp(ui::TObject* sender, uint16_t& key, ui::TShiftState shift);
  void sm_dbgMouseUp(ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                     int y);
  void sm_drwExecute(ui::TObject* sender);
  // The CSV export (frm_sm_csv.cpp).
  void sm_csvExecute(ui::TObject* sender);
  // Writes the shown rows as CSV text to the file; false (after the box) when it could not be
  // written, which leaves no file behind. Nothing is written while no template is shown.
  bool write_csv(const ustring& path);

  // Sum of the widths and grid lines of the first `count` header columns plus 12; all columns
  // for -1.
  int32_t columns_width(int32_t count);

  // State, for the plug-in's tests.
  int32_t shown_group_id() const { return group_id; }
  int32_t shown_template_id() const { return template_id; }
  int32_t horizontal_position() const { return scroll_pos; }
  const undo_history<sm_undo_rec_t>& history() const { return stacks; }
  Tfrm_st* column_picker() const { return frm_st; }

 protected:
  std::u16string_view ClassName() const override { return u"Tfrm_sm"; }

 private:
  // GUIDs compare without regard to ASCII case, as the query's locate does.
  static ustring guid_key(const ustring& guid);
  static void to_guid_key(ustring& guid);
  void create_components();
  void reset_state();
  void make_images();
  void apply_colors();
  void size_group_vectors();
  void fill_template_combo();
  void fill_group_combo();
  void load_group();
  void on_dataset_scroll(db::TFDQuery* dataset);
  void show_record_count();
  void enable_row_actions(bool enabled);
  // cb_tpl is enabled only while a group is shown and none of its rows under the template has
  // a date, stored or picked and not yet posted. Run after every write of a date; `held_rows`
  // after the group's rows were just written in place (they answer, as stored).
  void update_template_rule(bool held_rows = false);
  // The template shown, found by template_id (never by the list's index); null for none.
  const template_t* shown_template() const;
  // The group's bit vectors; null while the group has none (no group chosen).
  sm::bits_t* visible_bits();
  sm::bits_t* ascending_bits();

  // Columns (frm_sm_columns.cpp).
  void build_name_column();
  void build_status_columns();
  void fit_columns();
  void place_grids();
  void scroll_to_column(int column);
  void apply_scroll_pos();
  void build_column_menu();
  std::vector<int> header_widths() const;

  // History and filter (frm_sm_edit.cpp, frm_sm_undo.cpp).
  void clear_history();
  void clear_redo();
  void clear_fill_row();
  void fill_column();
  // Records a new step: the redo stack is emptied, undo enabled and redo disabled.
  void record(sm_undo_rec_t rec);
  // How a step went: applied; failed on the database (nothing changed, the step can be tried
  // again); refused for good (its group is gone).
  enum class step_t { done, failed, refused };
  // Apply one step (a field edit or a removal) or a whole fill.
  step_t apply_undo(std::vector<sm_undo_rec_t>& recs);
  step_t apply_redo(std::vector<sm_undo_rec_t>& recs);
  step_t apply_edit(const sm_undo_rec_t& rec, bool undo);
  step_t apply_fill(const std::vector<sm_undo_rec_t>& recs, bool undo);
  step_t apply_removal(const sm_undo_rec_t& rec, bool undo);
  // Returns the records of a failed step (newest first) to the stack they came from.
  void put_back(std::vector<sm_undo_rec_t>& recs, bool undo);
  // After an undo or redo: the actions by the stacks, the groups window told.
  void after_history_step(bool element_moved);
  // The data-change event and the query's after-scroll hook, off for a walk and on again.
  void unhook_query();
  void hook_query();
  void place_date_picker(ui::TDateTimePicker* picker, const ustring& text, ui::TRect rect);
  bool date_column_at(int column) const;

  Tfrm_st* frm_st = nullptr;
  kq_core_t* core;
  bool first_show = true;
  bool header_focused = true;
  bool find_on = false;
  int32_t group_id = 0;
  int32_t template_id = 0;
  int32_t header_col = 0;
  int32_t header_row = 2;
  int32_t scroll_pos = 0;
  int32_t saved_recno = 1;
  std::vector<int32_t> sort_column;
  std::vector<sm::bits_t> sort_ascending;
  std::vector<sm::bits_t> column_visible;
  close_callback_t on_close;
  group_changed_callback_t on_group_changed;
  undo_history<sm_undo_rec_t> stacks;
  uint32_t last_batch = 0;
  // The last fill step wrote its rows in place (the rows held are the group's as stored).
  bool rows_written_in_place = false;
  // How many of the newest undo records belong to the row's edit not yet posted; a cancel of the
  // edit takes them back.
  int32_t unposted_records = 0;
  int fill_picker_col = -1;  // the fill cell sg_dtp was last placed over
};
