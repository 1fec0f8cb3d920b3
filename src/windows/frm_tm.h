// Tfrm_tm: the templates window. A toolbar (import, export, add template, undo, redo) over a
// scroll box that holds one editor frame per template of the core. The window keeps the frames
// in step with the core's templates, turns every edit a frame reports into an undo step, and
// undoes and redoes those steps, changing template data only through kq_core_t (and, for the
// undo of renames and status changes, through the template record the core hands out).
//
// Messages (sent synchronously; each answers 0): the eight of windows/tm_messages.h, each
// recorded as one step; the template deletion is carried out here.
//
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It owns its frames and holds a non-owning pointer to the core object.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "kq_core/kq_core.h"
#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/buttons.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "windows/callbacks.h"
#include "windows/frame_list.h"
#include "windows/frame_tm.h"
#include "windows/tm_messages.h"
#include "windows/tm_undo.h"
#include "winsys/winsys.h"

class Tfrm_tm : public ui::TForm, private tm_undo_target_t {
 public:
  Tfrm_tm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close);
  ~Tfrm_tm() override;

  // Resets the window for a new model: a visible window is closed first (through its close
  // path); the frames and the history go, and the next show builds the frames anew.
  void free_frames();
  // Hands a status name typed in a frame and not yet committed to the core, as one step.
  void commit_pending_edit();

  void create_frame(int32_t i);
  void create_frames();
  // Deletes the template at i through the core; when the core's list changed, releases its frame
  // and renumbers the later ones. True when the template was deleted.
  bool delete_template(int32_t i) override;
  // Puts the template back at i through the core and rebuilds every frame, expanding frame i
  // when asked; false when the core refused it (nothing changed).
  bool insert_template(int32_t i, const template_t& snapshot, bool expand) override;
  void clear_history();
  void clear_redo();
  void apply_colors();

  const frame_list<Tframe_tm>& frames() const { return frames_; }
  const tm_history_t& history() const { return history_; }

  // Event handlers.
  void FormShow(ui::TObject* sender);
  void FormClose(ui::TObject* sender, ui::TCloseAction& action);
  void tm_addExecute(ui::TObject* sender);
  void tm_impExecute(ui::TObject* sender);
  void tm_expExecute(ui::TObject* sender);
  void tm_undoExecute(ui::TObject* sender);
  void tm_redoExecute(ui::TObject* sender);

  // Components.
  ui::TToolBar* tm_tb;
  ui::TScrollBox* sb_main;
  ui::TImageList* tm_il;
  ui::TActionList* tm_al;
  ui::TPopupMenu* tm_pm;
  ui::TAction* tm_add;
  ui::TAction* tm_imp;
  ui::TAction* tm_exp;
  ui::TAction* tm_undo;
  ui::TAction* tm_redo;

 protected:
  std::u16string_view ClassName() const override { return u"Tfrm_tm"; }
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;

 private:
  // The frame operations undo and redo call on frame t.
  bool delete_status_at(int32_t t, int32_t s) override;
  bool insert_status_at(int32_t t, int32_t s, const status_t& status) override;
  bool move_status_up_at(int32_t t, int32_t s) override;
  bool move_status_down_at(int32_t t, int32_t s) override;
  void refresh_name(int32_t t) override;
  void select_row(int32_t t, int32_t r) override;

  void build_components();
  void record(winsys::UINT message, int32_t wparam, int32_t lparam);
  void step(bool undo);
  void update_export();
  void update_history_actions();

  kq_core_t* core;
  bool rebuild = true;
  frame_list<Tframe_tm> frames_;
  tm_history_t history_;
  close_callback_t on_close;
};
