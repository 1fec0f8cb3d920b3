// Tframe_gm: the editor of one group in the groups window. A header bar with the group's name
// and buttons, a grid of the group's elements (number, name, IFC entity type, GUID) and a bottom
// bar with the row counter and the item buttons. The frame is either collapsed to its header bar
// or expanded.
//
// The frame keeps no copy of the group: the grid is refilled from the core after every change,
// and its actions read the elements back from the grid's cells. Group data changes only through
// kq_core_t. Every edit is reported to the window with a synchronous message: a deletion request
// and a rename before the change, removals and additions after it, and a refill request for
// group 0's frame when elements went back to group 0 or left it.
//
// Owned by the groups window (its owner); holds non-owning pointers to the core and the window.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kq_core/kq_core.h"
#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/buttons.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "winsys/winsys.h"

// Messages of the groups window (see Tfrm_gm).
inline constexpr winsys::UINT WM_GM_GROUP_DELETE = winsys::WM_USER + 1;
inline constexpr winsys::UINT WM_GM_GROUP_RENAME = winsys::WM_USER + 2;
inline constexpr winsys::UINT WM_GM_GROUP_ADDED = winsys::WM_USER + 3;
inline constexpr winsys::UINT WM_GM_ITEMS_REMOVED = winsys::WM_USER + 4;
inline constexpr winsys::UINT WM_GM_ITEMS_ADDED = winsys::WM_USER + 5;
// Requests to the groups window: refill one group frame (wParam: the group's position, 0 for
// the ungrouped elements) or every frame.
inline constexpr winsys::UINT WM_GM_REFRESH_GROUP = winsys::WM_USER + 100;
inline constexpr winsys::UINT WM_GM_REFRESH_ALL = winsys::WM_USER + 101;

struct frame_fold_t;

class Tframe_gm : public ui::TFrame {
 public:
  // Built collapsed, bound to nothing until init.
  explicit Tframe_gm(ui::TComponent* owner);
  ~Tframe_gm() override;

  // Binds the frame to its window and to the group at `index`; called once, before the frame is
  // shown. The header bar takes the focus unless `focus` is false (a build of many frames
  // focuses the last one only).
  void init(winsys::HWND owner_window, kq_core_t* core, int32_t index, bool focus = true);
  void apply_colors();
  // Refills the grid from the core, keeping the sort column and direction.
  void fill_grid();
  void clear_grid();
  void expand();
  void collapse();
  void set_column_widths();
  void sort_grid(int32_t column, bool ascending);
  // Removes the elements of the selected rows from the group (one action of the core). False
  // when the core refused it (nothing changed, nothing sent) or there was no data row.
  bool remove_selected_items();
  // Adds the host's selection to the group; false when the core refused it.
  bool add_model_selection();
  // Undo and redo of removals and additions: the core's batch edits, then a refill. False when
  // the core refused them (nothing changed). A removal lends the step's list to the core, which
  // gives it back.
  bool add_items(const std::vector<element_t>& elements);
  bool remove_items(std::vector<element_t>& elements);
  void decrement_index() { --index; }
  // Shows the group's current name without reporting a rename.
  void refresh_name();

  int32_t group_index() const { return index; }
  int32_t selected_row() const { return row; }
  bool is_expanded() const { return expanded; }
  int32_t sorted_by() const { return sort_column; }
  bool ascending_at(int32_t column) const { return ascending[static_cast<size_t>(column)]; }

  // Event handlers.
  void e_nameChange(ui::TObject* sender);
  void gm_sgDrawCell(ui::TObject* sender, int col, int row, const ui::TRect& rect,
                     ui::TGridDrawState state);
  void gm_sgSelectCell(ui::TObject* sender, int col, int row, bool& can_select);
  void gm_sgFixedCellClick(ui::TObject* sender, int col, int row);
  void FrameConstrainedResize(ui::TObject* sender);
  void gm_expExecute(ui::TObject* sender);
  void gm_clpExecute(ui::TObject* sender);
  void gm_delExecute(ui::TObject* sender);
  void gm_selExecute(ui::TObject* sender);
  void gi_addExecute(ui::TObject* sender);
  void gi_rmvExecute(ui::TObject* sender);
  void gi_fndExecute(ui::TObject* sender);

  // The body (p_main and what lies on it, and the item menu) is made when the frame is first
  // expanded or its rows are first needed (a selection, a removal, a sort), or with build_body;
  // until then those members are null and the frame keeps only the row count and the selected
  // row its grid would show. Importing thousands of groups builds thousands of frames, nearly
  // all of them collapsed.
  bool body_built() const;
  void build_body();

  // Components.
  ui::TPanel* p_top;
  ui::TSpeedButton* sb_exp;
  ui::TSpeedButton* sb_clp;
  ui::TEdit* e_name;
  ui::TSpeedButton* sb_sel;
  ui::TSpeedButton* sb_del;
  ui::TPanel* p_main = nullptr;
  ui::TStringGrid* gm_sg = nullptr;
  ui::TPanel* p_bot = nullptr;
  ui::TLabel* l_rec = nullptr;
  ui::TSpeedButton* sb_fnd = nullptr;
  ui::TSpeedButton* sb_add = nullptr;
  ui::TSpeedButton* sb_rmv = nullptr;
  ui::TSpeedButton* sb_qms = nullptr;
  ui::TActionList* gm_al;
  ui::TImageList* gm_il;
  ui::TPopupMenu* gi_pm = nullptr;
  ui::TAction* gm_exp;
  ui::TAction* gm_clp;
  ui::TAction* gm_del;
  ui::TAction* gm_sel;
  ui::TAction* gi_add;
  ui::TAction* gi_rmv;
  ui::TAction* gi_fnd;
  ui::TAction* gi_qms;

 protected:
  std::u16string_view ClassName() const override { return u"Tframe_gm"; }

 private:
  // The header bar, its expand and collapse buttons and the body, for folding.
  frame_fold_t fold_parts();
  void build_components();
  void place_bar_controls();
  // The number of elements the grid lists (its rows below the header).
  int32_t data_rows() const;
  // The first and last data row of the grid's selection, clamped to the data rows; false when
  // the grid has none.
  bool selected_rows(int32_t& top, int32_t& bottom) const;
  element_t row_element(int32_t r) const;
  // Makes `r` the grid's only selected row and shows it in l_rec ("0 / 0" without data rows).
  void select_row(int32_t r);
  // Sorts the rows a fill numbered 1, 2, ... in the group's order by the sort column.
  void sort_filled_rows();
  // Shows the given rows (in the group's order) in the built grid as the refill does, sorted.
  void show_rows(std::vector<element_t> rows);
  void update_remove_action();
  void send(winsys::UINT message, int32_t wparam, int32_t lparam) const;
  bool admin() const { return core != nullptr && core->admin_mode != 0; }

  winsys::HWND owner_window = nullptr;
  kq_core_t* core = nullptr;
  int32_t index = 0;
  int32_t row = 0;
  // The rows of the last refill (GUID, type, name, in the group's order) while the grid is not
  // made: their texts one after another in one block, which a refill of a large group fills
  // without making a text of its own per row, and the next refill reuses.
  class held_rows_t {
   public:
    int32_t size() const { return static_cast<int32_t>(ends_.size() / 3); }
    bool empty() const { return ends_.empty(); }
    void clear() {
      texts_.clear();
      ends_.clear();
    }
    void add(platform::ustring_view guid, platform::ustring_view type, platform::ustring_view name);
    // The rows as elements; leaves none held, and no block either.
    std::vector<element_t> take();

   private:
    platform::ustring texts_;
    std::vector<size_t> ends_;  // where each row's GUID, type and name end in texts_
  };
  held_rows_t filled_;
  int32_t kept_height = 250;
  bool expanded = false;
  std::array<bool, 4> ascending{true, false, false, false};
  int32_t sort_column = 0;
};
