/*
 * Implements the groups window: one toolbar, action list and popup menu over a frame box, and one
 * Tframe_gm per core group kept in frames_ at the same index as its group. The `rebuild` flag
 * links construction, show and reset: while it is set, FormShow places the window, sets its texts
 * and builds the frames, and every path that drops the frames sets it and disables export first.
 * Group data changes only through the core, and after each change the frame list is brought back
 * in step by index. update_export then decides again whether export is allowed.
 */
#include "windows/frm_gm.h"

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "windows/gm_icons.h"
#include "windows/window_parts.h"

namespace {

using platform::ustring;

// Serves as both the dialog filter and the default extension, for import and for export.
constexpr char16_t kGroupFilter[] = u"GRP Files|*.grp";

}  // namespace

Tfrm_gm::Tfrm_gm(ui::TComponent* owner, kq_core_t* core_object, close_callback_t close)
    : ui::TForm(owner), core(core_object), on_close(close) {
  build_components();
  // The first FormShow therefore places the window, sets its texts and builds one frame per group.
  rebuild = true;
}

Tfrm_gm::~Tfrm_gm() {
  // Same steps as free_frames, without the close path or the action update.
  rebuild = true;
  gm_exp->SetEnabled(false);
  frames_.release_all();
  history_.clear();
}

void Tfrm_gm::build_components() {
  SetName(u"frm_gm");
  SetCaption(u"gm_frm.caption");
  SetClientWidth(641);
  SetClientHeight(501);
  Color = ui::clBtnFace;
  Font.Name = u"Tahoma";
  Font.Height = -11;
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnClose = [this](ui::TObject* s, ui::TCloseAction& a) { FormClose(s, a); };

  gm_il = make_image_list(this, u"gm_il", frm_gm_icons());

  gm_al = new ui::TActionList(this);
  gm_al->SetName(u"gm_al");
  gm_al->Images = gm_il;
  // One helper binds each action to a member handler through a pointer to member. The bool is the
  // starting enabled state, so undo and redo stay off until the history holds a step.
  const auto action = [this](const char16_t* name, int image, bool enabled,
                             void (Tfrm_gm::*handler)(ui::TObject*)) {
    return make_action(this, gm_al, name, image, enabled,
                       [this, handler](ui::TObject* s) { (this->*handler)(s); });
  };
  gm_add = action(u"gm_add", 2, true, &Tfrm_gm::gm_addExecute);
  gm_imp = action(u"gm_imp", 0, true, &Tfrm_gm::gm_impExecute);
  gm_exp = action(u"gm_exp", 1, true, &Tfrm_gm::gm_expExecute);
  gm_undo = action(u"gm_undo", 4, false, &Tfrm_gm::gm_undoExecute);
  gm_redo = action(u"gm_redo", 3, false, &Tfrm_gm::gm_redoExecute);

  gm_pm = new ui::TPopupMenu(this);
  gm_pm->SetName(u"gm_pm");
  gm_pm->Images = gm_il;
  add_menu_items(this, gm_pm,
                 {{u"mi_gm_load", gm_imp},
                  {u"mi_gm_crte", gm_exp},
                  {u"mi_sep1", nullptr},
                  {u"mi_gm_add", gm_add},
                  {u"mi_sep3", nullptr},
                  {u"gmundocaption1", gm_undo},
                  {u"gmredocaption1", gm_redo}});

  gm_tb = make_list_toolbar(this, u"gm_tb", gm_il, gm_pm,
                            {{u"tb_imp", gm_imp},
                             {u"tb_exp", gm_exp},
                             {u"tb_sep1", nullptr},
                             {u"tb_add", gm_add},
                             {u"tb_sep2", nullptr},
                             {u"tb_undo", gm_undo},
                             {u"tb_redo", gm_redo}});

  sb_main = make_frame_box(this, gm_pm);
}

void Tfrm_gm::update_export() {
  // Export needs at least two groups. With group 0 alone the count is 1 and the action is
  // disabled.
  gm_exp->SetEnabled(core->group_count() > 1);
}

void Tfrm_gm::update_history_actions() {
  gm_undo->SetEnabled(history_.can_undo());
  gm_redo->SetEnabled(history_.can_redo());
}

void Tfrm_gm::FormShow(ui::TObject*) {
  host_api_t* api = core->api;
  // Frames made now take the viewer's colours as they are made.
  const bool made_now = rebuild;
  if (rebuild) {
    place_over_view(this, api);
    SetCaption(kq::text(api, "gm_frm.caption"));
    set_action_texts(api, {{gm_add, "gm_add"},
                           {gm_imp, "gm_imp"},
                           {gm_exp, "gm_xpr"},
                           {gm_undo, "gm_undo"},
                           {gm_redo, "gm_redo"}});
    create_frames();
    rebuild = false;
    append_mode_to_caption(this, *core);
  }
  // Adding groups needs admin mode. Import is allowed only while no database is open, which
  // gm_impExecute checks again.
  gm_add->SetEnabled(core->admin_mode != 0);
  gm_imp->SetEnabled(core->db_open == 0);
  update_export();
  apply_colors();
  if (!made_now)
    for (Tframe_gm* frame : frames_) frame->apply_colors();
}

void Tfrm_gm::apply_colors() {
  apply_list_window_colors(this, gm_tb, sb_main, core->api);
}

void Tfrm_gm::FormClose(ui::TObject* sender, ui::TCloseAction& action) {
  if (on_close != nullptr) on_close(this, sender, action);
}

void Tfrm_gm::create_frame(int32_t i) {
  // Appends at the end of frames_, so i must be the core's last index for frames and groups to
  // stay matched. gm_addExecute passes count - 1.
  frames_.append(add_frame<Tframe_gm>(this, sb_main, Handle(), core, i));
}

void Tfrm_gm::create_frames() {
  // The frame box lays the new frames out once, not once per frame.
  add_frames<Tframe_gm>(this, sb_main, Handle(), core, core->group_count(), frames_);
}

void Tfrm_gm::rebuild_frames() {
  // Export stays disabled when this returns. The caller has to run update_export, as step does
  // after an undo or redo.
  rebuild = true;
  gm_exp->SetEnabled(false);
  frames_.release_all();
  create_frames();
  rebuild = false;
}

bool Tfrm_gm::delete_group(int32_t i) {
  // The core's answer says whether elements went back to group 0; whether the group went is
  // told by the count.
  const int32_t before = core->group_count();
  // An index outside the core's list gives id 0, and id 0 suppresses both notifications.
  const int32_t id = i >= 0 && i < before ? core->group_at(i)->id : 0;
  if (id != 0 && on_group_deleting) on_group_deleting(id);
  const bool returned = core->delete_group(i);
  const bool deleted = core->group_count() < before;
  // The frame goes only when the count really dropped. Returned elements landed in group 0, so its
  // frame refills. Example: deleting group 3 of 5 takes the count to 4, releases frames_[3] and
  // refills frames_[0].
  if (deleted && static_cast<size_t>(i) < frames_.size()) {
    frames_.release(static_cast<size_t>(i));
    if (returned && !frames_.empty()) frames_[0]->fill_grid();
  }
  update_export();
  if (deleted && on_group_deleted) on_group_deleted(id);
  return deleted;
}

bool Tfrm_gm::insert_group(int32_t i, const group_t& group, bool expand) {
  if (!core->restore_group(i, group)) return false;
  rebuild_frames();
  // at() gives null when no frame stands at i, so expand is skipped there.
  if (Tframe_gm* frame = frames_.at(i); frame != nullptr && expand) frame->expand();
  return true;
}

void Tfrm_gm::clear_history() {
  history_.clear();
  update_history_actions();
}

void Tfrm_gm::clear_redo() {
  history_.clear_redo();
  gm_redo->SetEnabled(false);
}

void Tfrm_gm::free_frames() {
  // A window left open would show frames of the old model; it is closed the way the user
  // closes it, and the next show builds the new model's frames.
  if (Visible()) Close();
  rebuild = true;
  gm_exp->SetEnabled(false);
  frames_.release_all();
  // Also disables undo and redo.
  clear_history();
}

void Tfrm_gm::gm_addExecute(ui::TObject*) {
  const ustring name = kq::text(core->api, "gm_grp_n.caption");
  // add_group returns the new count, and the new group is the last one. Example: with 4 groups the
  // count becomes 5, and the frame and message both use index 4.
  const int32_t count = core->add_group(name);
  create_frame(count - 1);
  update_export();
  // The synchronous message reaches WndProc, which records the addition as an undo step. lparam 0
  // records it as collapsed.
  winsys::SendMessageW(Handle(), WM_GM_GROUP_ADDED, static_cast<winsys::WPARAM>(count - 1), 0);
}

void Tfrm_gm::gm_impExecute(ui::TObject*) {
  // The rows of the open database name groups by id; an import would rebind them.
  if (core->db_open != 0) return;
  host_api_t* api = core->api;
  host::set_open_dialog_params(api, kGroupFilter, core->model_folder.c_str());
  // The user confirms before the file dialog opens; declining ends the import.
  if (!kq::ask(api, "trelvane.info", "gm_imp.info")) return;
  if (!host::open_file_dialog(api, false)) return;
  const ustring path = host::get_open_dialog_file_nr(api, 0);
  // An empty path means no file was chosen, and nothing changes.
  if (path.empty()) return;
  // The core reads the whole file before it replaces anything; a failure leaves the groups,
  // and so the frames and the history, as they were.
  if (!core->import_groups(path)) return;
  // After a successful import every frame is rebuilt and the history is emptied, because its
  // records hold indexes and groups of the replaced list.
  rebuild = true;
  gm_exp->SetEnabled(false);
  frames_.release_all();
  clear_history();
  create_frames();
  rebuild = false;
  update_export();
}

void Tfrm_gm::gm_expExecute(ui::TObject*) {
  host_api_t* api = core->api;
  host::set_save_dialog_params(api, kGroupFilter, core->model_folder.c_str(), u"groups");
  host::set_save_dialog_default_extension(api, kGroupFilter);
  if (!host::save_dialog(api, false)) return;
  const ustring path = host::get_save_dialog_name(api);
  if (path.empty()) return;
  // A failed write is reported with its path; groups and frames are untouched.
  if (!core->export_groups(path))
    kq::report(api, "trelvane.error", "trelvane.filecantsave", path, kq::kBoxError);
}
