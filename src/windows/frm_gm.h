// Tfrm_gm: the groups window. A toolbar (import, export, add group, undo, redo) over a scroll box
// that holds one editor frame per group of the core, group 0's at the top. The window keeps the
// frames in step with the core's groups, turns every edit a frame reports into an undo step, and
// undoes and redoes those steps, changing group data only through kq_core_t.
//
// Messages (sent synchronously; each answers 0): WM_GM_GROUP_DELETE, _RENAME, _ADDED,
// WM_GM_ITEMS_REMOVED and _ADDED record a step (the deletion is carried out here);
// WM_GM_REFRESH_GROUP refills one frame, WM_GM_REFRESH_ALL every frame.
//
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It owns its frames and holds a non-owning pointer to the core object.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kq_core/kq_core.h"
#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/buttons.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "windows/callbacks.h"
#include "windows/frame_gm.h"
#include "windows/frame_list.h"
#include "windows/undo_history.h"
#include "winsys/winsys.h"

// The kinds of step, numbered as the messages that record them (minus WM_USER).
enum gm_undo_type_t : int32_t {
  gm_group_deleted = 1,
  gm_group_renamed = 2,
  gm_group_added = 3,
  gm_items_removed = 4,
  gm_items_added = 5,
};

// One undo or redo step. `group` holds what the step needs of the group: the whole group for a
// deletion or an addition, its id and name for a rename, its id alone for removed or added
// elements, which `changed` lists.
struct gm_undo_rec_t {
  gm_undo_type_t type = gm_group_deleted;
  group_t group;
  std::vector<element_t> changed;
  int32_t index = 0;
  bool expanded = false;
};

class Tfrm_gm : public ui::TForm {
 public:
  Tfrm_gm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close);
  ~Tfrm_gm() override;

  // Resets the window for a new model: a visible window is closed first (through its close
  // path); the frames and the history go, and the next show builds the frames anew.
  void free_frames();

  void create_frame(int32_t i);
  // Deletes the group at i through the core first; when the core's list changed, releases its
  // frame and renumbers the later ones. True when the group was deleted.
  bool delete_group(int32_t i);
  // Puts the group back at i through the core and rebuilds every frame; false when the core
  // refused it (nothing changed).
  bool insert_group(int32_t i, const group_t& group, bool expand);
  void clear_history();
  void clear_redo();
  // One step back or forth. True when done: the record is then the one for the other stack.
  // False when the step failed: the record is as it was.
  bool apply_undo(gm_undo_rec_t& rec);
  bool apply_redo(gm_undo_rec_t& rec);
  // Undoes (redoes) the newest step, and updates the actions.
  void step(bool undo);
  void create_frames();
  void apply_colors();

  // Told the id of every group this window deletes (a deletion or the undo of an addition):
  // before the core changes anything for it, and after the core let it go.
  std::function<void(int32_t group_id)> on_group_deleting;
  std::function<void(int32_t group_id)> on_group_deleted;

  const frame_list<Tframe_gm>& frames() const { return frames_; }
  const undo_history<gm_undo_rec_t>& history() const { return history_; }

  // Event handlers.
  void FormShow(ui::TObject* sender);
  void FormClose(ui::TObject* sender, ui::TCloseAction& action);
  void gm_addExecute(ui::TObject* sender);
  void gm_impExecute(ui::TObject* sender);
  void gm_expExecute(ui::TObject* sender);
  void gm_undoExecute(ui::TObject* sender);
  void gm_redoExecute(ui::TObject* sender);

  // Components.
  ui::TToolBar* gm_tb;
  ui::TScrollBox* sb_main;
  ui::TImageList* gm_il;
  ui::TActionList* gm_al;
  ui::TPopupMenu* gm_pm;
  ui::TAction* gm_add;
  ui::TAction* gm_imp;
  ui::TAction* gm_exp;
  ui::TAction* gm_undo;
  ui::TAction* gm_redo;

 protected:
  std::u16string_view ClassName() const override { return u"Tfrm_gm"; }
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;

 private:
  void build_components();
  void record(winsys::UINT message, int32_t index, bool expanded);
  // Releases every frame and builds one per group; history untouched.
  void rebuild_frames();
  void update_export();
  void update_history_actions();

  kq_core_t* core;
  bool rebuild = true;
  frame_list<Tframe_gm> frames_;
  undo_history<gm_undo_rec_t> history_;
  close_callback_t on_close;
};
