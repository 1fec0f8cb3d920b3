/*
 * Builds and runs the templates window. The constructor creates the image list, the five actions,
 * the popup menu, the toolbar and the frame box. While rebuild is set, FormShow creates one
 * Tframe_tm per core template, then refreshes texts, enabled states and colours. Frames report
 * their edits as WM_TM_* messages; WndProc hands them to record, which turns each into a step in
 * history_, and step replays those steps through apply_tm_undo_rec, which calls back into the
 * delete, insert and status methods here. Each rebuild path sets rebuild, disables export,
 * releases the frames and creates them again from the core's template count.
 */
#include "windows/frm_tm.h"

#include <string>
#include <utility>

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "windows/tm_icons.h"
#include "windows/window_parts.h"

namespace {

using platform::ustring;

// Shared by the open dialog of import and the save dialog of export, so both filter on the same
// extension.
constexpr char16_t kTemplateFilter[] = u"STS Files|*.sts";

}  // namespace

Tfrm_tm::Tfrm_tm(ui::TComponent* owner, kq_core_t* core_object, close_callback_t close)
    : ui::TForm(owner), core(core_object), on_close(close) {
  // The components are built here, but rebuild stays set so the first FormShow creates the frames
  // and loads the translated texts.
  build_components();
  rebuild = true;
}

Tfrm_tm::~Tfrm_tm() {
  rebuild = true;
  tm_exp->SetEnabled(false);
  frames_.release_all();
  history_.clear();
}

void Tfrm_tm::build_components() {
  SetName(u"frm_tm");
  SetCaption(u"tm_frm.caption");
  SetClientWidth(396);
  SetClientHeight(500);
  Font.Name = u"Tahoma";
  Font.Height = -11;
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnClose = [this](ui::TObject* s, ui::TCloseAction& a) { FormClose(s, a); };

  tm_il = make_image_list(this, u"tm_il", frm_tm_icons());

  tm_al = new ui::TActionList(this);
  tm_al->SetName(u"tm_al");
  tm_al->Images = tm_il;
  // Wraps make_action so each action joins tm_al and calls a member handler of this form through a
  // member pointer. The third argument is the initial enabled state, so undo and redo start
  // disabled until a step is recorded.
  const auto action = [this](const char16_t* name, int image, bool enabled,
                             void (Tfrm_tm::*handler)(ui::TObject*)) {
    return make_action(this, tm_al, name, image, enabled,
                       [this, handler](ui::TObject* s) { (this->*handler)(s); });
  };
  // The templates window's pictures put undo before redo.
  tm_add = action(u"tm_add", 2, true, &Tfrm_tm::tm_addExecute);
  tm_imp = action(u"tm_imp", 0, true, &Tfrm_tm::tm_impExecute);
  tm_exp = action(u"tm_exp", 1, true, &Tfrm_tm::tm_expExecute);
  tm_undo = action(u"tm_undo", 3, false, &Tfrm_tm::tm_undoExecute);
  tm_redo = action(u"tm_redo", 4, false, &Tfrm_tm::tm_redoExecute);

  tm_pm = new ui::TPopupMenu(this);
  tm_pm->SetName(u"tm_pm");
  tm_pm->Images = tm_il;
  // The menu and the toolbar list the same action objects, so enabling an action changes both;
  // entries paired with nullptr carry no action.
  add_menu_items(this, tm_pm,
                 {{u"mi_tm_load", tm_imp},
                  {u"mi_tm_crte", tm_exp},
                  {u"mi_sep1", nullptr},
                  {u"mi_tm_add", tm_add},
                  {u"mi_sep3", nullptr},
                  {u"mi_tm_undo", tm_undo},
                  {u"mi_tm_redo", tm_redo}});

  tm_tb = make_list_toolbar(this, u"tm_tb", tm_il, tm_pm,
                            {{u"tb_imp", tm_imp},
                             {u"tb_exp", tm_exp},
                             {u"tb_sep1", nullptr},
                             {u"tb_add", tm_add},
                             {u"tb_sep2", nullptr},
                             {u"tb_undo", tm_undo},
                             {u"tb_redo", tm_redo}});

  sb_main = make_frame_box(this, tm_pm);
  sb_main->DoubleBuffered = true;
}

void Tfrm_tm::update_export() {
  // Export needs at least one template; every path that changes the template count calls this
  // afterwards.
  tm_exp->SetEnabled(core->template_count() >= 1);
}

void Tfrm_tm::update_history_actions() {
  tm_undo->SetEnabled(history_.can_undo());
  tm_redo->SetEnabled(history_.can_redo());
}

void Tfrm_tm::FormShow(ui::TObject*) {
  host_api_t* api = core->api;
  // Frames made now take the viewer's colours as they are made.
  const bool made_now = rebuild;
  if (rebuild) {
    place_over_view(this, api);
    rebuild = true;
    tm_exp->SetEnabled(false);
    frames_.release_all();
    SetCaption(kq::text(api, "tm_frm.caption"));
    set_action_texts(api, {{tm_add, "tm_add"},
                           {tm_imp, "tm_imp"},
                           {tm_exp, "tm_xpr"},
                           {tm_undo, "tm_undo"},
                           {tm_redo, "tm_redo"}});
    create_frames();
    rebuild = false;
    append_mode_to_caption(this, *core);
  }
  // These states are read on every show, not only on a rebuild.
  tm_add->SetEnabled(core->admin_mode != 0);
  tm_imp->SetEnabled(core->db_open == 0);
  update_export();
  apply_colors();
  if (!made_now)
    for (Tframe_tm* frame : frames_) frame->apply_colors();
}

void Tfrm_tm::apply_colors() {
  apply_list_window_colors(this, tm_tb, sb_main, core->api);
}

void Tfrm_tm::FormClose(ui::TObject* sender, ui::TCloseAction& action) {
  // A status name still being typed would otherwise be lost with the window.
  commit_pending_edit();
  // The callback receives the close action by reference, so the owner can change how the close
  // ends; a null callback is skipped.
  if (on_close != nullptr) on_close(this, sender, action);
}

void Tfrm_tm::commit_pending_edit() {
  for (Tframe_tm* frame : frames_) frame->commit_pending_edit();
}

void Tfrm_tm::create_frame(int32_t i) {
  // Appends a frame for template i at the end of frames_, so i must be the next index;
  // tm_addExecute passes count - 1.
  frames_.append(add_frame<Tframe_tm>(this, sb_main, Handle(), core, i));
}

void Tfrm_tm::create_frames() {
  // The frame box lays the new frames out once, not once per frame.
  add_frames<Tframe_tm>(this, sb_main, Handle(), core, core->template_count(), frames_);
}

bool Tfrm_tm::delete_template(int32_t i) {
  // The core erases the template only when the statement detaching its rows succeeded.
  const int32_t before = core->template_count();
  core->delete_template(i);
  const bool deleted = core->template_count() < before;
  if (deleted && i >= 0 && static_cast<size_t>(i) < frames_.size())
    frames_.release(static_cast<size_t>(i));
  update_export();
  return deleted;
}

bool Tfrm_tm::insert_template(int32_t i, const template_t& snapshot, bool expand) {
  // Restoring shifts the index of every later template, so all frames are rebuilt rather than one
  // inserted. frames_.at(i) may yield null, which is checked before expanding.
  if (!core->restore_template(i, snapshot)) return false;
  rebuild = true;
  tm_exp->SetEnabled(false);
  frames_.release_all();
  create_frames();
  if (Tframe_tm* frame = frames_.at(i); frame != nullptr && expand) frame->expand();
  rebuild = false;
  return true;
}

void Tfrm_tm::clear_history() {
  history_.clear();
  update_history_actions();
}

void Tfrm_tm::clear_redo() {
  history_.clear_redo();
  tm_redo->SetEnabled(false);
}

void Tfrm_tm::free_frames() {
  // A window left open would show frames of the old model; it is closed the way the user
  // closes it, and the next show builds the new model's frames.
  if (Visible()) Close();
  rebuild = true;
  tm_exp->SetEnabled(false);
  frames_.release_all();
  // Steps recorded against the old model's templates are dropped together with its frames.
  clear_history();
}

void Tfrm_tm::tm_addExecute(ui::TObject*) {
  // The pending edit is committed first so that its step is recorded before the add.
  commit_pending_edit();
  const ustring name = kq::text(core->api, "tm_tpl_n.caption");
  // add_template returns the new count, so count - 1 is the new template's index. The message is
  // sent to this window's own handle and reaches WndProc, which records it when it falls in the
  // WM_TM range.
  const int32_t count = core->add_template(name);
  create_frame(count - 1);
  update_export();
  winsys::SendMessageW(Handle(), WM_TM_TEMPLATE_ADDED, static_cast<winsys::WPARAM>(count - 1), 0);
}

void Tfrm_tm::tm_impExecute(ui::TObject*) {
  commit_pending_edit();
  host_api_t* api = core->api;
  host::set_open_dialog_params(api, kTemplateFilter, core->model_folder.c_str());
  // A declined prompt, a cancelled dialog, an empty path or a failed import each return without
  // touching the frames or the history.
  if (!kq::ask(api, "trelvane.info", "tm_imp.info")) return;
  if (!host::open_file_dialog(api, false)) return;
  const ustring path = host::get_open_dialog_file_nr(api, 0);
  if (path.empty()) return;
  // The core reads the whole file before it replaces anything; a failure leaves the templates,
  // and so the frames and the history, as they were.
  if (!core->import_templates(path)) return;
  // After an import every template may differ, so the frames are rebuilt and the whole history is
  // dropped instead of being recorded as a step.
  rebuild = true;
  tm_exp->SetEnabled(false);
  frames_.release_all();
  clear_history();
  create_frames();
  rebuild = false;
  update_export();
}

void Tfrm_tm::tm_expExecute(ui::TObject*) {
  commit_pending_edit();
  host_api_t* api = core->api;
  host::set_save_dialog_params(api, kTemplateFilter, core->model_folder.c_str(), u"template");
  host::set_save_dialog_default_extension(api, kTemplateFilter);
  if (!host::save_dialog(api, false)) return;
  const ustring path = host::get_save_dialog_name(api);
  // A cancelled dialog or an empty name returns silently; only a failed write shows an error box
  // naming the path.
  if (path.empty()) return;
  if (!core->export_templates(path))
    kq::report(api, "trelvane.error", "trelvane.filecantsave", path, kq::kBoxError);
}

winsys::LRESULT Tfrm_tm::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                 winsys::LPARAM lparam) {
  // The check treats the WM_TM messages as one contiguous range, from template deletion to status
  // moved down. Each is recorded and answered 0 without reaching the base window procedure. wparam
  // passes through intptr_t before it is narrowed to the 32-bit index.
  if (message >= WM_TM_TEMPLATE_DELETE && message <= WM_TM_STATUS_MOVED_DOWN) {
    record(message, static_cast<int32_t>(static_cast<intptr_t>(wparam)),
           static_cast<int32_t>(lparam));
    return 0;
  }
  return ui::TForm::WndProc(message, wparam, lparam);
}

void Tfrm_tm::record(winsys::UINT message, int32_t wparam, int32_t lparam) {
  tm_undo_rec_t rec;
  // A message that names no template (or, for a status step, no status of it) makes no step.
  if (!make_tm_undo_rec(*core, message, wparam, lparam, rec)) return;
  // A deletion the core refused changed nothing, so there is nothing to undo.
  if (message == WM_TM_TEMPLATE_DELETE && !delete_template(wparam)) return;
  history_.record(std::move(rec));
  // A newly recorded step disables redo and enables undo.
  tm_redo->SetEnabled(false);
  tm_undo->SetEnabled(true);
}

void Tfrm_tm::step(bool undo) {
  // Committing first records a typed status name as its own step before undo or redo acts.
  commit_pending_edit();
  const auto apply = [this, undo](tm_undo_rec_t rec) {
    return apply_tm_undo_rec(*core, *this, rec, undo);
  };
  // A step that failed on the database stays to be tried again.
  const uint32_t failures = core->dm_sm->database_failures();
  // Reports whether the core's database failure count has moved since this step began; for
  // example, 3 before and 4 after yields true.
  const auto passing = [&] { return core->dm_sm->database_failures() != failures; };
  if (undo)
    history_.undo(apply, passing);
  else
    history_.redo(apply, passing);
  // Both the history and the template count may have changed, so the undo, redo and export states
  // are all refreshed.
  update_history_actions();
  update_export();
}

void Tfrm_tm::tm_undoExecute(ui::TObject*) {
  step(true);
}

void Tfrm_tm::tm_redoExecute(ui::TObject*) {
  step(false);
}

bool Tfrm_tm::delete_status_at(int32_t t, int32_t s) {
  // Undo and redo address frame t by index; when no frame exists there, the operation returns
  // false.
  Tframe_tm* frame = frames_.at(t);
  return frame != nullptr && frame->delete_status_at(s);
}

bool Tfrm_tm::insert_status_at(int32_t t, int32_t s, const status_t& status) {
  Tframe_tm* frame = frames_.at(t);
  return frame != nullptr && frame->insert_status_at(s, status);
}

bool Tfrm_tm::move_status_up_at(int32_t t, int32_t s) {
  Tframe_tm* frame = frames_.at(t);
  return frame != nullptr && frame->move_status_up_at(s);
}

bool Tfrm_tm::move_status_down_at(int32_t t, int32_t s) {
  Tframe_tm* frame = frames_.at(t);
  return frame != nullptr && frame->move_status_down_at(s);
}

void Tfrm_tm::refresh_name(int32_t t) {
  // refresh_name and select_row do nothing when frame t does not exist.
  if (Tframe_tm* frame = frames_.at(t)) frame->refresh_name();
}

void Tfrm_tm::select_row(int32_t t, int32_t r) {
  if (Tframe_tm* frame = frames_.at(t)) frame->select_row(r);
}
