// Tfrm_sm: the form, its components, the group and template lists, the choice of a group and of a
// template, closing, resizing and reset.
#include "windows/frm_sm.h"

#include <algorithm>

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "windows/frm_st.h"
#include "windows/sm_draw.h"
#include "windows/sm_rows.h"

namespace {

// Looks up a text key through the core's host api.
ustring text_of(kq_core_t* core, const char* key) {
  return kq::text(core->api, key);
}

}  // namespace

Tfrm_sm::Tfrm_sm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close,
                 group_changed_callback_t on_group_changed)
    : ui::TForm(owner), core(core), on_close(on_close), on_group_changed(on_group_changed) {
  // Components must exist first, because reset_state clears the combos, actions and grids. While
  // the window is hidden, reset runs only reset_state.
  create_components();
  reset();
  ds_sm->SetDataSet(core->get_status_query());
  fd_aed.Caption = text_of(core, "trelvane.fdac.caption");
  fd_aed.Prompt = text_of(core, "trelvane.fdac.prompt");
  frm_st = new Tfrm_st(this, core);
  // Every scroll of the core's status query now reaches on_dataset_scroll, which keeps saved_recno
  // and the l_rec counter current.
  core->get_status_query()->AfterScroll = [this](db::TFDQuery* q) { on_dataset_scroll(q); };
}

Tfrm_sm::~Tfrm_sm() {
  // No close path here: the glue is shutting down.
  reset_state();
  // The query is the core's and outlives the window.
  core->get_status_query()->AfterScroll = nullptr;
  // Detaches the form's data source from the core's query before the form's components are freed.
  ds_sm->SetDataSet(nullptr);
  delete frm_st;
  frm_st = nullptr;
}

// The form description: components, their settings and events.
void Tfrm_sm::create_components() {
  SetName(u"frm_sm");
  SetCaption(u"sm_frm.caption");
  SetBounds(0, 0, 512, 332);
  Constraints.MinWidth = 500;
  Constraints.MinHeight = 300;
  Font.Name = u"Tahoma";
  Font.Height = -11;
  OnClose = [this](ui::TObject* sender, ui::TCloseAction& action) { FormClose(sender, action); };
  OnResize = [this](ui::TObject* sender) { FormResize(sender); };
  OnShow = [this](ui::TObject* sender) { FormShow(sender); };

  ds_sm = new db::TDataSource(this);
  ds_sm->SetName(u"ds_sm");
  // A row posted or cancelled ends its edit: its records are steps of their own from then on.
  ds_sm->OnStateChange = [this](ui::TObject*) {
    if (core->get_status_query()->State() == db::TDataSetState::dsBrowse) unposted_records = 0;
  };

  sm_il = new ui::TImageList(this);
  sm_il->SetName(u"sm_il");
  make_images();

  sm_al = new ui::TActionList(this);
  sm_al->SetName(u"sm_al");
  sm_al->Images = sm_il;
  // Every action starts disabled with its key as caption. The first show sets the translated
  // caption and hint, and enable_row_actions or the history turn the actions on.
  const auto action = [this](ui::TAction*& a, const char16_t* name, const char16_t* caption,
                             int image) {
    a = new ui::TAction(this);
    a->SetName(name);
    a->SetCaption(caption);
    a->ImageIndex = image;
    a->SetActionList(sm_al);
    a->SetEnabled(false);
  };
  action(sm_undo, u"sm_undo", u"sm_undo.caption", 0);
  action(sm_redo, u"sm_redo", u"sm_redo.caption", 1);
  action(sm_fnd, u"sm_fnd", u"sm_find.caption", 2);
  // Find and filter each get their own GroupIndex, so each toggles on its own. AllowAllUp on their
  // buttons lets each be released again.
  sm_fnd->GroupIndex = 1;
  action(sm_rmv, u"sm_rmv", u"sm_rmv.caption", 3);
  action(sm_drw, u"sm_drw", u"sm_drw.caption", 7);
  action(sm_csv, u"sm_csv", u"sm_csv.caption", 8);
  action(sm_flt, u"sm_flt", u"sm_flt.caption", 9);
  sm_flt->GroupIndex = 2;
  sm_undo->OnExecute = [this](ui::TObject* s) { sm_undoExecute(s); };
  sm_redo->OnExecute = [this](ui::TObject* s) { sm_redoExecute(s); };
  sm_flt->OnExecute = [this](ui::TObject* s) { sm_fltExecute(s); };
  sm_fnd->OnExecute = [this](ui::TObject* s) { sm_fndExecute(s); };
  sm_rmv->OnExecute = [this](ui::TObject* s) { sm_rmvExecute(s); };
  sm_drw->OnExecute = [this](ui::TObject* s) { sm_drwExecute(s); };
  sm_csv->OnExecute = [this](ui::TObject* s) { sm_csvExecute(s); };

  sm_pm = new ui::TPopupMenu(this);
  sm_pm->SetName(u"sm_pm");
  sm_pm->Images = sm_il;
  // A null action makes the item a separator.
  const auto menu_item = [this](ui::TMenuItem*& item, const char16_t* name, ui::TAction* a) {
    item = new ui::TMenuItem(this);
    item->SetName(name);
    if (a != nullptr)
      item->SetAction(a);
    else
      item->Caption = u"-";
    sm_pm->Items().Add(item);
  };
  menu_item(smdrwcaption1, u"smdrwcaption1", sm_drw);
  menu_item(mi_fnd, u"mi_fnd", sm_fnd);
  menu_item(mi_rmv, u"mi_rmv", sm_rmv);
  menu_item(mi_sep, u"mi_sep", nullptr);
  menu_item(mi_sm_undo, u"mi_sm_undo", sm_undo);
  menu_item(mi_sm_redo, u"mi_sm_redo", sm_redo);

  sg_pm = new ui::TPopupMenu(this);
  sg_pm->SetName(u"sg_pm");
  sg_pm->OnPopup = [this](ui::TObject* s) { sg_pmPopup(s); };

  p_top = new ui::TPanel(this);
  p_top->SetName(u"p_top");
  p_top->SetParent(this);
  p_top->SetAlign(ui::TAlign::alTop);
  p_top->SetHeight(30);
  p_top->ShowCaption = false;
  p_top->PopupMenu = sm_pm;

  cb_grp = new ui::TComboBox(this);
  cb_grp->SetName(u"cb_grp");
  cb_grp->SetParent(p_top);
  cb_grp->SetBounds(4, 4, 220, 21);
  cb_grp->Style = ui::TComboBoxStyle::csDropDownList;
  cb_grp->AutoDropDown = true;
  cb_grp->AutoCloseUp = true;
  cb_grp->ShowHint = true;
  cb_grp->OnChange = [this](ui::TObject* s) { cb_grpChange(s); };

  cb_tpl = new ui::TComboBox(this);
  cb_tpl->SetName(u"cb_tpl");
  cb_tpl->SetParent(p_top);
  cb_tpl->SetBounds(230, 4, 220, 21);
  cb_tpl->Style = ui::TComboBoxStyle::csDropDownList;
  cb_tpl->ShowHint = true;
  cb_tpl->SetEnabled(false);
  cb_tpl->OnChange = [this](ui::TObject* s) { cb_tplChange(s); };

  // Buttons on p_top are 24 by 24 at y 3; those on p_bot are 22 by 22 at y 0.
  const auto speed_button = [this](ui::TSpeedButton*& b, const char16_t* name,
                                   ui::TWinControl* parent, int left, ui::TAction* a) {
    b = new ui::TSpeedButton(this);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(left, parent == p_top ? 3 : 0, parent == p_top ? 24 : 22,
                 parent == p_top ? 24 : 22);
    b->Flat = true;
    b->ShowHint = true;
    b->Images = sm_il;
    b->SetAction(a);
  };
  speed_button(sb_undo, u"sb_undo", p_top, 456, sm_undo);
  speed_button(sb_del, u"sb_del", p_top, 482, sm_redo);

  p_bot = new ui::TPanel(this);
  p_bot->SetName(u"p_bot");
  p_bot->SetParent(this);
  p_bot->SetAlign(ui::TAlign::alBottom);
  p_bot->SetHeight(22);
  p_bot->ShowCaption = false;
  p_bot->PopupMenu = sm_pm;

  l_rec = new ui::TLabel(this);
  l_rec->SetName(u"l_rec");
  l_rec->SetParent(p_bot);
  l_rec->SetBounds(6, 4, 120, 14);
  l_rec->SetCaption(u"0 / 0");

  speed_button(sb_fnd, u"sb_fnd", p_bot, 140, sm_fnd);
  sb_fnd->GroupIndex = 1;
  sb_fnd->AllowAllUp = true;
  speed_button(sb_flt, u"sb_flt", p_bot, 164, sm_flt);
  sb_flt->GroupIndex = 2;
  sb_flt->AllowAllUp = true;
  speed_button(sb_csv, u"sb_csv", p_bot, 188, sm_csv);
  speed_button(sb_drw, u"sb_drw", p_bot, 212, sm_drw);
  speed_button(sb_rmv, u"sb_rmv", p_bot, 236, sm_rmv);

  sb_main = new ui::TScrollBox(this);
  sb_main->SetName(u"sb_main");
  sb_main->SetParent(this);
  sb_main->SetAlign(ui::TAlign::alClient);
  sb_main->HorzScrollBar.Smooth = true;
  sb_main->HorzScrollBar.Tracking = true;
  // Only horizontal scrolling belongs to the box; the grid scrolls its own rows. The box stays
  // hidden until fill_group_combo keeps a chosen group.
  sb_main->VertScrollBar.Visible = false;
  sb_main->AutoScroll = false;
  sb_main->SetVisible(false);

  sm_sg = new ui::TStringGrid(this);
  sm_sg->SetName(u"sm_sg");
  sm_sg->SetParent(sb_main);
  sm_sg->SetRowCount(3);
  // Two fixed header rows and one ordinary row. reset_state sets header_row to 2, that ordinary
  // row.
  sm_sg->SetFixedRows(2);
  sm_sg->SetFixedCols(0);
  sm_sg->SetDefaultRowHeight(sm::kRowHeight);
  // Every cell of the two fixed rows reports its click (the status titles sort, the top-left cell
  // opens the picker), the fixed column's as well.
  sm_sg->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                   ui::goRangeSelect | ui::goDrawFocusSelected | ui::goEditing |
                   ui::goFixedColClick | ui::goFixedRowClick | ui::goFixedHotTrack;
  sm_sg->ScrollBars = ui::TScrollStyle::ssVertical;
  sm_sg->PopupMenu = sg_pm;
  sm_sg->OnDrawCell = [this](ui::TObject* s, int c, int r, ui::TRect rect, ui::TGridDrawState st) {
    sm_sgDrawCell(s, c, r, rect, st);
  };
  sm_sg->OnFixedCellClick = [this](ui::TObject* s, int c, int r) { sm_sgFixedCellClick(s, c, r); };
  sm_sg->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x,
                              int y) { sm_sgMouseDown(s, b, sh, x, y); };
  sm_sg->OnMouseMove = [this](ui::TObject* s, ui::TShiftState sh, int x, int y) {
    sm_sgMouseMove(s, sh, x, y);
  };
  sm_sg->OnClick = [this](ui::TObject* s) { sm_sgClick(s); };
  sm_sg->OnEnter = [this](ui::TObject* s) { sm_sgEnter(s); };
  sm_sg->OnExit = [this](ui::TObject* s) { sm_sgExit(s); };
  sm_sg->OnKeyDown = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) {
    sm_sgKeyDown(s, key, sh);
  };
  sm_sg->OnKeyPress = [this](ui::TObject* s, char16_t& key) { sm_sgKeyPress(s, key); };
  sm_sg->OnSelectCell = [this](ui::TObject* s, int c, int r, bool& can) {
    sm_sgSelectCell(s, c, r, can);
  };

  sm_dbg = new ui::TDBGrid(this);
  sm_dbg->SetName(u"sm_dbg");
  sm_dbg->SetParent(sb_main);
  sm_dbg->SetDataSource(ds_sm);
  // No title row: the header grid stands in its place. No row is ever deleted through the grid.
  sm_dbg->Options = ui::dgEditing | ui::dgIndicator | ui::dgColLines | ui::dgRowLines | ui::dgTabs |
                    ui::dgCancelOnExit | ui::dgMultiSelect | ui::dgTitleClick | ui::dgTitleHotTrack;
  sm_dbg->TitleFont.Style = ui::fsBold;
  sm_dbg->PopupMenu = sm_pm;
  sm_dbg->OnDrawColumnCell = [this](ui::TObject* s, ui::TRect rect, int dc, ui::TColumn* column,
                                    ui::TGridDrawState st) {
    sm_dbgDrawColumnCell(s, rect, dc, column, st);
  };
  sm_dbg->OnMouseEnter = [this](ui::TObject* s) { sm_dbgMouseEnter(s); };
  sm_dbg->OnColEnter = [this](ui::TObject* s) { sm_dbgColEnter(s); };
  sm_dbg->OnCellClick = [this](ui::TColumn* column) { sm_dbgCellClick(column); };
  sm_dbg->OnColExit = [this](ui::TObject* s) { sm_dbgColExit(s); };
  sm_dbg->OnEnter = [this](ui::TObject* s) { sm_dbgEnter(s); };
  sm_dbg->OnKeyDown = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) {
    sm_dbgKeyDown(s, key, sh);
  };
  sm_dbg->OnKeyPress = [this](ui::TObject* s, char16_t& key) { sm_dbgKeyPress(s, key); };
  sm_dbg->OnKeyUp = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) {
    sm_dbgKeyUp(s, key, sh);
  };
  sm_dbg->OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    sm_dbgMouseUp(s, b, sh, x, y);
  };

  sm_dtp = new ui::TDateTimePicker(this);
  sm_dtp->SetName(u"sm_dtp");
  sm_dtp->SetParent(sb_main);
  sm_dtp->Format = u"yyyy.MM.dd";
  sm_dtp->SetVisible(false);
  sm_dtp->OnChange = [this](ui::TObject* s) { sm_dtpChange(s); };
  sm_dtp->OnKeyDown = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) {
    sm_dtpKeyDown(s, key, sh);
  };

  sg_dtp = new ui::TDateTimePicker(this);
  sg_dtp->SetName(u"sg_dtp");
  sg_dtp->SetParent(sb_main);
  sg_dtp->Format = u"yyyy.MM.dd";
  sg_dtp->SetVisible(false);
  sg_dtp->OnKeyDown = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) {
    sg_dtpKeyDown(s, key, sh);
  };
  sg_dtp->OnKeyPress = [this](ui::TObject* s, char16_t& key) { sg_dtpKeyPress(s, key); };
}

// Images by index: 0 undo, 1 redo, 2 find, 3 remove, 4 ascending, 5 descending, 6 the picker,
// 7 draw, 8 export, 9 filter.
void Tfrm_sm::make_images() {
  const ui::TColor ink = 0x404040;
  const std::vector<std::vector<std::string>> images = {
      {"", "", "", "    #", "   ##", "  ########", " #########", "  ########  #", "   ##      #",
       "    #      #", "           #", "          #", "        ##"},
      {"", "", "", "          #", "          ##", "   ########", "   #########", "#  ########",
       "#      ##", "#      #", "#", " #", "  ##"},
      {"", "", "   ####", "  #    #", " #      #", " #      #", " #      #", " #      #",
       "  #    #", "   #####", "        ##", "         ##", "          ##", "           ##"},
      {"", "", "", "  #        #", "   #      #", "    #    #", "     #  #", "      ##", "      ##",
       "     #  #", "    #    #", "   #      #", "  #        #"},
      {"", "", "", "", "", "       #", "      ###", "     #####", "    #######", "   #########", "",
       "", ""},
      {"", "", "", "", "", "   #########", "    #######", "     #####", "      ###", "       #", "",
       "", ""},
      {"", " ############", " #  #  #  #  #", " #  #  #  #  #", " ############", " #  #  #  #  #",
       " #  #  #  #  #", " ############", " #  #  #  #  #", " #  #  #  #  #", " ############"},
      {"", "", "  #########", "  #########", "  ##     ##", "  ##     ##", "  ##     ##",
       "  #########", "  #########", "", "", ""},
      {"", " ##########", " #        #", " # ## ### #", " #        #", " # ### ## #", " #        #",
       " # ## ### #", " #        #", " ##########"},
      {"", " ############", "  #        #", "   #      #", "    #    #", "     #  #", "     #  #",
       "     #  #", "     #  #", "     ####"},
  };
  // Images are added in list order, so their positions must match the ImageIndex values the
  // actions received above.
  for (const auto& rows : images) sm_il->Add(ui::image_from_rows(rows, ink));
}

void Tfrm_sm::reset() {
  // A reset of a shown window goes through the close path: the pending edit is posted and the
  // glue hears of the close; the next show rebuilds from the core.
  if (Visible()) Close();
  // Runs whether or not the window was shown; the constructor reaches it while the window is
  // hidden.
  reset_state();
}

void Tfrm_sm::reset_state() {
  first_show = true;
  header_focused = true;
  find_on = false;
  group_id = 0;
  template_id = 0;
  header_col = 0;
  header_row = 2;
  scroll_pos = 0;
  // Record 1 and header row 2 are the positions a freshly loaded group starts from, as
  // cb_grpChange sets them too.
  saved_recno = 1;
  sort_column.clear();
  sort_ascending.clear();
  // The per-group vectors are emptied; size_group_vectors grows them again on the next show.
  column_visible.clear();
  cb_grp->ClearItems();
  cb_tpl->ClearItems();
  cb_grp->SetItemIndex(-1);
  cb_tpl->SetItemIndex(-1);
  cb_tpl->SetEnabled(false);
  sb_main->SetVisible(false);
  sm_dtp->SetVisible(false);
  sg_dtp->SetVisible(false);
  enable_row_actions(false);
  // The counter of another model's rows goes with them.
  l_rec->SetCaption(u"0 / 0");
  // Records made for another model's rows must never be applied.
  clear_history();
}

void Tfrm_sm::on_dataset_scroll(db::TFDQuery* dataset) {
  // Only a scroll through the unfiltered rows updates saved_recno; the counter is updated in both
  // cases.
  if (!dataset->Filtered()) saved_recno = dataset->RecNo();
  show_record_count();
}

void Tfrm_sm::show_record_count() {
  db::TFDQuery* q = core->get_status_query();
  // Shows the current record over the total, for example "3 / 12".
  l_rec->SetCaption(platform::int_to_text(q->RecNo()) + u" / " +
                    platform::int_to_text(q->RecordCount()));
}

void Tfrm_sm::enable_row_actions(bool enabled) {
  for (ui::TAction* a : {sm_fnd, sm_rmv, sm_drw, sm_flt, sm_csv}) a->SetEnabled(enabled);
}

const template_t* Tfrm_sm::shown_template() const {
  return sm::template_by_id(*core, template_id);
}

sm::bits_t* Tfrm_sm::visible_bits() {
  // The vectors are indexed by group id. Group 0, or an id past their size, gives null, which
  // callers must check.
  if (group_id <= 0 || static_cast<size_t>(group_id) >= column_visible.size()) return nullptr;
  return &column_visible[static_cast<size_t>(group_id)];
}

sm::bits_t* Tfrm_sm::ascending_bits() {
  if (group_id <= 0 || static_cast<size_t>(group_id) >= sort_ascending.size()) return nullptr;
  return &sort_ascending[static_cast<size_t>(group_id)];
}

void Tfrm_sm::FormShow(ui::TObject* /*sender*/) {
  // Only the first show sizes the window to 600 by 600, places it over the host view and sets the
  // translated texts. Later shows keep the size and position.
  if (first_show) {
    SetWidth(600);
    SetHeight(600);
    RECT r{0, 0, 0, 0};
    host::get_view_rect(core->api, &r);
    SetLeft((r.left + r.right - Width()) / 2);
    SetTop(r.top);
    SetCaption(text_of(core, "sm_frm.caption"));
    cb_grp->SetText(text_of(core, "cb_grp.text"));
    cb_grp->Hint = text_of(core, "cb_grp.hint");
    cb_tpl->SetText(text_of(core, "cb_tpl.text"));
    cb_tpl->Hint = text_of(core, "cb_tpl.hint");
    const auto texts = [this](ui::TAction* a, const char* caption, const char* hint) {
      a->SetHint(text_of(core, hint));
      a->SetCaption(text_of(core, caption));
    };
    texts(sm_rmv, "sm_rmv.caption", "sm_rmv.hint");
    texts(sm_fnd, "sm_fnd.caption", "sm_fnd.hint");
    texts(sm_drw, "sm_drw.caption", "sm_drw.hint");
    texts(sm_csv, "sm_csv.caption", "sm_csv.hint");
    texts(sm_flt, "sm_flt.caption", "sm_flt.hint");
    texts(sm_undo, "sm_undo.caption", "sm_undo.hint");
    texts(sm_redo, "sm_redo.caption", "sm_redo.hint");
    fd_aed.Caption = text_of(core, "trelvane.fdac.caption");
    fd_aed.Prompt = text_of(core, "trelvane.fdac.prompt");
    first_show = false;
  }
  apply_colors();
  size_group_vectors();
  // The template list is filled before load_group, because load_group looks template_id up among
  // cb_tpl's items.
  fill_template_combo();
  fill_group_combo();
  load_group();
  // A lost template item enabled the list; it may change only while the group's rows are
  // undated.
  update_template_rule();
  // Resize() runs FormResize now that first_show is false, so the columns are fitted and the grids
  // placed.
  Resize();
}

void Tfrm_sm::update_template_rule(bool held_rows) {
  // No group means no change. held_rows chooses which core rule decides.
  bool changeable =
      group_id != 0 &&
      (held_rows ? sm::template_changeable_from_held_rows(*core, group_id, template_id)
                 : sm::template_changeable(*core, group_id, template_id));
  db::TFDQuery* q = core->get_status_query();
  const db::TDataSetState state = q->State();
  // While a row is being edited or inserted, the first field of each of statuses 1 to 20 must also
  // be empty. A filled one, say status 3's, stops the loop and locks the list; a missing field is
  // skipped.
  if (changeable && (state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert)) {
    for (int k = 1; changeable && k <= 20; ++k)
      if (const db::TField* f = q->FindField(sm::status_field(k, 0)); f != nullptr)
        changeable = f->AsString().empty();
  }
  cb_tpl->SetEnabled(changeable);
}

void Tfrm_sm::group_deleting(int32_t id) {
  // Acts only for the group on show: its pending edit is posted and an active filter is switched
  // off.
  if (id == 0 || id != group_id) return;
  core->dm_sm->post_pending_edit();
  if (sm_flt->Checked()) sm_fltExecute(sm_flt);
}

void Tfrm_sm::forget_group(int32_t id) {
  if (id == 0 || id != group_id) return;
  sm_dtp->SetVisible(false);
  sg_dtp->SetVisible(false);
  // The group is no longer in the core's list: the refill finds it lost and chooses none.
  fill_group_combo();
  // fill_group_combo has just set group_id to 0, so load_group only rebuilds the name column and
  // disables the row actions.
  template_id = 0;
  load_group();
  cb_tpl->SetEnabled(false);
  // The history's steps refer to rows of the group that went.
  clear_history();
}

void Tfrm_sm::apply_colors() {
  const auto color = [this](int32_t index) {
    return static_cast<ui::TColor>(host::get_gui_color(core->api, index));
  };
  Color = color(5);
  p_top->Color = color(5);
  sb_main->Color = color(5);
  p_bot->Color = color(1);
  sm_sg->Color = color(6);
  sm_sg->FixedColor = color(8);
  sm_sg->GradientStartColor = color(11);
  sm_sg->GradientEndColor = color(12);
  sm_dbg->Color = color(6);
  sm_dbg->FixedColor = color(8);
  sm_dbg->GradientStartColor = color(11);
  sm_dbg->GradientEndColor = color(12);
  sm_dtp->Color = color(6);
  sm_dtp->CalColors.BackColor = color(6);
  sm_dtp->CalColors.MonthBackColor = color(6);
  sm_dtp->CalColors.TitleBackColor = color(2);
}

void Tfrm_sm::size_group_vectors() {
  if (core->groups.empty()) return;
  // n is the last group's id plus one, and index 0 stays unused. Example: a last id of 7 gives 8
  // entries. The vectors only grow, so state kept for other ids stays.
  const size_t n = static_cast<size_t>(std::max(core->groups.back().id, 0)) + 1;
  if (column_visible.size() < n) column_visible.resize(n);
  if (sort_ascending.size() < n) sort_ascending.resize(n);
  if (sort_column.size() < n) sort_column.resize(n, 0);
}

void Tfrm_sm::fill_template_combo() {
  // The old index is read before the list is cleared, so refill_choice can keep the same choice.
  const int32_t remembered = cb_tpl->ItemIndex();
  std::vector<ustring> items;
  for (const template_t& t : core->templates) items.push_back(sm::item_text(t.id, t.name));
  cb_tpl->ClearItems();
  for (const ustring& item : items) cb_tpl->AddItem(item);
  const sm::refill_t r = sm::refill_choice(remembered, items, template_id);
  cb_tpl->SetItemIndex(r.item_index);
  if (r.kept) return;
  cb_tpl->SetText(text_of(core, "cb_tpl.text"));
  // header_col becomes 1 only when an item had been chosen before the refill. template_id drops to
  // 0 and the list is enabled so a template can be picked.
  if (remembered >= 0 && static_cast<size_t>(remembered) < items.size()) header_col = 1;
  template_id = 0;
  cb_tpl->SetEnabled(true);
}

void Tfrm_sm::fill_group_combo() {
  const int32_t remembered = cb_grp->ItemIndex();
  std::vector<ustring> items;
  // Starts at 1: group 0 is never offered.
  for (size_t i = 1; i < core->groups.size(); ++i)
    items.push_back(sm::item_text(core->groups[i].id, core->groups[i].name));
  cb_grp->ClearItems();
  for (const ustring& item : items) cb_grp->AddItem(item);
  const sm::refill_t r = sm::refill_choice(remembered, items, group_id);
  cb_grp->SetItemIndex(r.item_index);
  // A kept group shows the grid box. Otherwise the prompt text returns, group_id becomes 0 and the
  // box hides.
  if (r.kept) {
    sb_main->SetVisible(true);
    return;
  }
  cb_grp->SetText(text_of(core, "cb_grp.text"));
  group_id = 0;
  sb_main->SetVisible(false);
}

void Tfrm_sm::load_group() {
  // Change events stay off while the columns are rebuilt. They come back only once a group is
  // open, so with no group they stay off.
  ds_sm->OnDataChange = nullptr;
  build_name_column();
  if (group_id == 0) {
    // No group: nothing may act on rows of another group.
    enable_row_actions(false);
    return;
  }
  // open_group returns the group's template id. An id missing from cb_tpl's items becomes 0, and
  // the group shows no status columns.
  template_id = sm::open_group(*core, group_id);
  cb_tpl->SetItemIndex(sm::find_item_by_id(template_id, cb_tpl->Items()));
  if (cb_tpl->ItemIndex() == -1) template_id = 0;
  build_status_columns();
  // Row actions need at least one row.
  enable_row_actions(core->get_status_query()->RecordCount() > 0);
  show_record_count();
  ds_sm->OnDataChange = [this](ui::TObject* sender, db::TField* field) {
    ds_smDataChange(sender, field);
  };
}

void Tfrm_sm::cb_grpChange(ui::TObject* /*sender*/) {
  // The pending edit belongs to the old group and is posted before the switch.
  core->dm_sm->post_pending_edit();
  // Through the handler itself: the action may be disabled (after a reset) while checked.
  if (sm_flt->Checked()) sm_fltExecute(sm_flt);
  sm_dtp->SetVisible(false);
  sg_dtp->SetVisible(false);
  // The group id is parsed from the chosen item's text.
  group_id = sm::parse_item_id(cb_grp->Text());
  load_group();
  update_template_rule();
  sb_main->SetVisible(true);
  header_row = 2;
  saved_recno = 1;
  sm_dbg->SetSelectedIndex(1);
  if (template_id != 0) {
    scroll_pos = 0;
    header_col = 1;
    fit_columns();
    place_grids();
    sm_sg->SetFocus();
    // Applies the group's stored sort again through the fixed-cell handler, with row -1. The size
    // check covers vectors not yet grown for this id.
    if (static_cast<size_t>(group_id) < sort_column.size())
      sm_sgFixedCellClick(sm_sg, sort_column[static_cast<size_t>(group_id)], -1);
    build_column_menu();
  } else {
    cb_tpl->SetFocus();
    header_col = 0;
  }
  // Steps recorded for the previous group's rows must not be applied to this one.
  clear_history();
  core->reset_colors();
}

void Tfrm_sm::cb_tplChange(ui::TObject* /*sender*/) {
  core->dm_sm->post_pending_edit();
  // Dates recorded under the shown template would be read as another template's statuses.
  if (group_id == 0 || !sm::template_changeable(*core, group_id, template_id)) {
    // The selection goes back to the current template and the list is locked.
    cb_tpl->SetItemIndex(sm::find_item_by_id(template_id, cb_tpl->Items()));
    cb_tpl->SetEnabled(false);
    return;
  }
  sm_dtp->SetVisible(false);
  sg_dtp->SetVisible(false);
  build_name_column();
  template_id = sm::parse_item_id(cb_tpl->Text());
  // The core stores the new template for the group before the status columns are built from it.
  core->set_group_template(group_id, template_id);
  build_status_columns();
  // The stored sort column may lie beyond a smaller template's columns.
  const template_t* t = shown_template();
  // Example: a stored sort on column 7 and a new template with 5 columns reset the sort to column
  // 0.
  if (group_id > 0 && static_cast<size_t>(group_id) < sort_column.size() &&
      (t == nullptr || sort_column[static_cast<size_t>(group_id)] >= sm::column_count(*t)))
    sort_column[static_cast<size_t>(group_id)] = 0;
  header_col = 1;
  header_row = 2;
  sm_dbg->SetSelectedIndex(1);
  scroll_pos = 0;
  saved_recno = 1;
  place_grids();
  build_column_menu();
}

void Tfrm_sm::FormClose(ui::TObject* sender, ui::TCloseAction& action) {
  sm_dtp->SetVisible(false);
  // The pending edit is posted before the glue hears of the close.
  core->dm_sm->post_pending_edit();
  if (on_close != nullptr) on_close(this, sender, action);
  // The next show opens the chosen group's rows again; until then none are re-read.
  if (action != ui::TCloseAction::caNone) core->hide_group_rows();
}

void Tfrm_sm::FormResize(ui::TObject* /*sender*/) {
  // Before the first show nothing is sized yet; FormShow's final Resize runs this once first_show
  // is false.
  if (first_show) return;
  fit_columns();
  place_grids();
}
