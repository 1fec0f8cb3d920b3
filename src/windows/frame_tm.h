// Tframe_tm: the editor of one status template in the templates window. A header bar with the
// template's name, a colour strip with one block per status and a delete button; below it, while
// expanded, a grid of the template's statuses (number, name, colour) and a bottom bar with the
// row counter and the status buttons (add, remove, up, down, gradient).
//
// What the frame does with the template lives in its tm_editor_t (windows/tm_editor.h); the
// frame shows the editor's state in its widgets after every event and hands its widget events to
// it. Every edit reaches the templates window as a synchronous message (windows/tm_messages.h).
//
// Owned by the templates window (its owner); holds non-owning pointers to the core and the
// window. Thread: the host's UI thread.
#pragma once

#include <cstdint>

#include "kq_core/kq_core.h"
#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/buttons.h"
#include "ui/dialogs.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "windows/tm_editor.h"
#include "winsys/winsys.h"

// The status grid: a string grid that hands every change its in-place editor makes to the
// frame.
class tm_status_grid : public ui::TStringGrid {
 public:
  explicit tm_status_grid(ui::TComponent* owner) : ui::TStringGrid(owner) {}
  std::function<void(int col, int row, const std::u16string& text)> on_edit_text;

 protected:
  void SetEditText(int col, int row, const std::u16string& text) override;
};

struct frame_fold_t;

class Tframe_tm : public ui::TFrame {
 public:
  // Built collapsed, bound to nothing until init.
  explicit Tframe_tm(ui::TComponent* owner);
  ~Tframe_tm() override;

  // Binds the frame to its window and to the template at `template_index`; called once, before
  // the frame is shown. The header bar takes the focus unless `focus` is false (a build of many
  // frames focuses the last one only).
  void init(winsys::HWND owner_window, kq_core_t* core, int32_t template_index, bool focus = true);
  void decrement_index() { editor_.decrement_index(); }
  void expand();
  void collapse();
  // Shows the template's current name without reporting a rename.
  void refresh_name();
  // Refills the grid and the strip and selects row r.
  void select_row(int32_t r);
  // Status edits for undo and redo (no message); false when the core refused them.
  bool delete_status_at(int32_t status_index);
  bool insert_status_at(int32_t status_index, const status_t& status);
  bool move_status_down_at(int32_t status_index);
  bool move_status_up_at(int32_t status_index);
  void apply_colors();
  void set_column_widths();
  // Hands a pending status name to the core (one undo step); nothing when none is pending.
  void commit_pending_edit();

  int32_t template_index() const { return editor_.template_index(); }
  bool is_expanded() const { return expanded; }
  const tm_editor_t& editor() const { return editor_; }

  // Event handlers.
  void e_nameChange(ui::TObject* sender);
  void pb_clrPaint(ui::TObject* sender);
  void FrameConstrainedResize(ui::TObject* sender);
  void tm_sgDrawCell(ui::TObject* sender, int col, int row, const ui::TRect& rect,
                     ui::TGridDrawState state);
  void tm_sgSelectCell(ui::TObject* sender, int col, int row, bool& can_select);
  void tm_sgKeyPress(ui::TObject* sender, char16_t& key);
  void tm_sgMouseDown(ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                      int y);
  void tm_expExecute(ui::TObject* sender);
  void tm_clpExecute(ui::TObject* sender);
  void tm_delExecute(ui::TObject* sender);
  void ti_addExecute(ui::TObject* sender);
  void ti_rmvExecute(ui::TObject* sender);
  void ti_upExecute(ui::TObject* sender);
  void ti_downExecute(ui::TObject* sender);
  void ti_gradExecute(ui::TObject* sender);

  // The body (p_main and what lies on it, the status actions and menu and the colour dialog) is
  // made when the frame is first expanded, or first asked for with build_body; until then those
  // members are null and the frame shows the editor's state on its header bar only. Importing
  // thousands of templates builds thousands of frames, nearly all of them collapsed.
  bool body_built() const;
  void build_body();

  // Components.
  ui::TPanel* p_top;
  ui::TSpeedButton* sb_exp;
  ui::TSpeedButton* sb_clp;
  ui::TEdit* e_name;
  ui::TPanel* p_clr;
  ui::TPaintBox* pb_clr;
  ui::TSpeedButton* sb_del;
  ui::TPanel* p_main = nullptr;
  ui::TPanel* p_bot = nullptr;
  ui::TLabel* l_rec = nullptr;
  ui::TSpeedButton* sb_fnd = nullptr;
  ui::TSpeedButton* sb_add = nullptr;
  ui::TSpeedButton* sb_up = nullptr;
  ui::TSpeedButton* sb_down = nullptr;
  ui::TSpeedButton* sb_grad = nullptr;
  tm_status_grid* tm_sg = nullptr;
  ui::TActionList* tm_al;
  ui::TImageList* tm_il;
  ui::TPopupMenu* ti_pm = nullptr;
  ui::TColorDialog* ti_cd = nullptr;
  ui::TAction* tm_exp;
  ui::TAction* tm_clp;
  ui::TAction* tm_del;
  ui::TAction* ti_add = nullptr;
  ui::TAction* ti_rmv = nullptr;
  ui::TAction* ti_up = nullptr;
  ui::TAction* ti_down = nullptr;
  ui::TAction* ti_grad = nullptr;

 protected:
  std::u16string_view ClassName() const override { return u"Tframe_tm"; }

 private:
  // The header bar, its expand and collapse buttons and the body, for folding.
  frame_fold_t fold_parts();
  void build_components();
  void place_bar_controls();
  // Shows the editor's state: the grid's rows, texts, selection and editing mode, l_rec, the
  // actions' enabled states, and the colour strip.
  void show_state();
  // The editor's enable rule on the actions.
  void show_actions();
  // Closes the grid's in-place editor, when there is one.
  void close_cell_editor();
  void attach_name_change();
  // The status actions' captions and hints.
  void set_status_action_texts();

  kq_core_t* core = nullptr;
  tm_editor_t editor_;
  int32_t kept_height = 450;
  bool expanded = true;
  bool showing_state_ = false;
};
