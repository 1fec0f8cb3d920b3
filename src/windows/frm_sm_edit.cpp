// Tfrm_sm: editing the rows. Dates come through the two pickers (over a data cell and over a fill
// cell), texts are typed into the data grid or into the fill row, a whole column is filled from
// the fill row, the current row's element is removed from the group, and every change becomes a
// record of the history; the keys move between the header grid and the data grid.
#include <algorithm>

#include "host/host_functions.h"
#include "kq_core/helpers.h"
#include "kq_core/report.h"
#include "rtl/dates.h"
#include "windows/frm_sm.h"
#include "windows/sm_rows.h"
#include "winsys/winsys.h"

namespace {

// The text every picked date is stored as: four-digit year, two-digit month and day.
ustring date_text(const platform::date_t& date) {
  return platform::format_date(date, u"yyy.MM.dd");
}

bool editing(const db::TFDQuery& q) {
  return q.State() == db::TDataSetState::dsEdit || q.State() == db::TDataSetState::dsInsert;
}

bool is_date_field(const ustring& name) {
  return name.find(u"date") != ustring::npos;
}

}  // namespace

void Tfrm_sm::clear_history() {
  stacks.clear();
  unposted_records = 0;
  sm_undo->SetEnabled(false);
  sm_redo->SetEnabled(false);
}

void Tfrm_sm::clear_redo() {
  stacks.clear_redo();
  sm_redo->SetEnabled(false);
}

void Tfrm_sm::record(sm_undo_rec_t rec) {
  stacks.record(std::move(rec));
  sm_redo->SetEnabled(false);
  sm_undo->SetEnabled(true);
}

void Tfrm_sm::unhook_query() {
  core->get_status_query()->AfterScroll = nullptr;
  ds_sm->OnDataChange = nullptr;
}

void Tfrm_sm::hook_query() {
  // The data-change event belongs to a loaded group only (load_group attaches it).
  if (group_id != 0)
    ds_sm->OnDataChange = [this](ui::TObject* sender, db::TField* field) {
      ds_smDataChange(sender, field);
    };
  core->get_status_query()->AfterScroll = [this](db::TFDQuery* dataset) {
    on_dataset_scroll(dataset);
  };
}

bool Tfrm_sm::date_column_at(int column) const {
  const ui::TColumn* c = sm_dbg->Columns().Items(column);
  return c != nullptr && is_date_field(c->FieldName);
}

// ---- the pickers --------------------------------------------------------------------------------

// The picker over a date cell: the stored date, or today when the cell holds none (nothing is
// written until the user picks).
void Tfrm_sm::place_date_picker(ui::TDateTimePicker* picker, const ustring& text, ui::TRect rect) {
  const std::optional<platform::date_t> date = platform::parse_date(text);
  picker->SetDate(date ? *date : platform::today());
  picker->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  picker->SetVisible(true);
}

void Tfrm_sm::sm_dtpChange(ui::TObject* /*sender*/) {
  db::TFDQuery* q = core->get_status_query();
  db::TField* field = sm_dbg->SelectedField();
  if (!q->Active() || q->IsEmpty() || field == nullptr || !is_date_field(field->FieldName()))
    return;
  if (!editing(*q) && !q->Edit()) return;
  field->SetAsString(date_text(sm_dtp->Date()));
  // The unposted date counts for the element's statuses in the model at once.
  core->write_row_properties();
  sm_dbg->Invalidate();
}

// Keys on a picker act on the grid under it.
void Tfrm_sm::sm_dtpKeyDown(ui::TObject* /*sender*/, uint16_t& key, ui::TShiftState /*shift*/) {
  sm_dbg->SetFocus();
  winsys::SendMessageW(sm_dbg->Handle(), winsys::WM_KEYDOWN, key, 0);
  key = 0;
}

// Enter stays with the fill-row picker: its key press fills the column with the picked date
// (the grid under it would take Enter for its own editor).
void Tfrm_sm::sg_dtpKeyDown(ui::TObject* /*sender*/, uint16_t& key, ui::TShiftState /*shift*/) {
  if (key == winsys::VK_RETURN) return;
  sm_sg->SetFocus();
  winsys::SendMessageW(sm_sg->Handle(), winsys::WM_KEYDOWN, key, 0);
  key = 0;
}

void Tfrm_sm::sg_dtpKeyPress(ui::TObject* /*sender*/, char16_t& key) {
  if (key != u'\r') return;
  key = 0;
  if (header_col < 1 || header_col >= sm_sg->ColCount() || !date_column_at(header_col)) return;
  sm_sg->SetCells(header_col, 2, date_text(sg_dtp->Date()));
  fill_column();
  sm_dbg->Invalidate();
}

// ---- focus and keys between the grids ---------------------------------------------------------

void Tfrm_sm::sm_sgEnter(ui::TObject* /*sender*/) {
  header_focused = true;
  sm_dtp->SetVisible(false);
}

void Tfrm_sm::sm_dbgEnter(ui::TObject* /*sender*/) {
  header_focused = false;
  sg_dtp->SetVisible(false);
}

void Tfrm_sm::sm_dbgColExit(ui::TObject* /*sender*/) {
  if (date_column_at(sm_dbg->SelectedIndex())) sm_dtp->SetVisible(false);
}

void Tfrm_sm::clear_fill_row() {
  for (int c = 1; c < sm_sg->ColCount(); ++c) sm_sg->SetCells(c, 2, ustring());
}

void Tfrm_sm::sm_sgExit(ui::TObject* /*sender*/) {
  clear_fill_row();
}

void Tfrm_sm::sm_sgClick(ui::TObject* /*sender*/) {
  // Re-runs the fill-row picker rule for the remembered cell; the next paint gives the size.
  sm_sgDrawCell(sm_sg, header_col, header_row, ui::TRect{}, ui::gdSelected);
}

void Tfrm_sm::sm_sgSelectCell(ui::TObject* /*sender*/, int col, int row, bool& /*can_select*/) {
  clear_fill_row();
  scroll_to_column(col);
  header_col = col;
  header_row = row;
  apply_scroll_pos();
}

void Tfrm_sm::sm_sgKeyPress(ui::TObject* /*sender*/, char16_t& key) {
  if (header_col < 0 || header_col >= sm_sg->ColCount()) return;
  const ustring text = sm_sg->Cells(header_col, 2);
  if (header_col > 1 && !text.empty() && key == u'\r') fill_column();
  // Text goes only into the fill cells of the oper, cont and subc columns; a date column is
  // filled through its picker.
  if (header_col < 2 || date_column_at(header_col)) key = 0;
}

void Tfrm_sm::sm_sgKeyDown(ui::TObject* /*sender*/, uint16_t& key, ui::TShiftState /*shift*/) {
  if (key == winsys::VK_DOWN) {
    sm_dbg->SetFocus();
    core->get_status_query()->First();
    sm_dbg->SetSelectedIndex(header_col);
    header_focused = false;
    sg_dtp->SetVisible(false);
    sm_dbgColEnter(sm_dbg);
    return;
  }
  scroll_to_column(header_col);
  apply_scroll_pos();
}

void Tfrm_sm::sm_dbgKeyDown(ui::TObject* /*sender*/, uint16_t& key, ui::TShiftState /*shift*/) {
  db::TFDQuery* q = core->get_status_query();
  if (key == winsys::VK_ESCAPE && !sm_dbg->EditorMode() && editing(*q)) {
    // The row's edit is dropped: whatever its picked dates put into the model follows the
    // stored row again.
    const ustring guid = q->FieldByName(u"guid").AsString();
    // What the edit recorded goes with it: an undo or redo must not bring the dropped values
    // back.
    for (; unposted_records > 0 && stacks.can_undo(); --unposted_records) {
      const sm_undo_rec_t& newest = stacks.undo_stack().back();
      if (newest.op != sm_undo_edit || newest.guid.view() != guid) break;
      stacks.drop_newest_undo();
    }
    unposted_records = 0;
    q->Cancel();
    sm_undo->SetEnabled(stacks.can_undo());
    update_template_rule();
    core->write_stored_properties(guid);
    key = 0;
    return;
  }
  sm_dbgColEnter(sm_dbg);
  const int selected = sm_dbg->SelectedIndex();
  if (q->RecNo() == 1 && selected != 0 && key == winsys::VK_UP) {
    sm_sg->SetFocus();
    sm_sg->SetSelection({selected, 2, selected, 2});
    bool can_select = true;
    sm_sgSelectCell(sm_sg, selected, 2, can_select);
    sm_dtp->SetVisible(false);
  }
}

void Tfrm_sm::sm_dbgKeyPress(ui::TObject* /*sender*/, char16_t& key) {
  db::TFDQuery* q = core->get_status_query();
  // A refused post has been reported by the query's post-error handler.
  if (key == u'\r' && editing(*q)) q->Post();
}

// ---- records of edits ---------------------------------------------------------------------------

void Tfrm_sm::ds_smDataChange(ui::TObject* /*sender*/, db::TField* field) {
  // A move or a re-read of the rows names no field.
  if (field == nullptr) return;
  db::TFDQuery* q = core->get_status_query();
  sm_undo_rec_t rec;
  rec.op = sm_undo_edit;
  rec.group = group_id;
  rec.template_id = template_id;
  rec.field_name = field->FieldName();
  rec.new_value = field->AsString();
  rec.old_value = field->OldValue().AsString();
  rec.guid = q->FieldByName(u"guid").AsString();
  rec.type = q->FieldByName(u"type").AsString();
  rec.name = q->FieldByName(u"name").AsString();
  record(std::move(rec));
  ++unposted_records;
  if (is_date_field(field->FieldName())) update_template_rule();
}

// ---- the column fill ----------------------------------------------------------------------------

// Writes the fill cell's text into the column of every shown row: by one statement over the
// group's live rows, or, while filtered, into each shown row. One record per shown row, all of one
// fill.
//
// When nothing but this window's own writes changed the table since the rows were read, no row
// can have changed under them: the statements write without comparing each row, and the rows held
// take the new values in place of a re-read. Otherwise a filtered fill posts row by row, and the
// first row another viewer changed refuses the whole fill.
void Tfrm_sm::fill_column() {
  db::TFDQuery* q = core->get_status_query();
  const ui::TColumn* column = sm_dbg->Columns().Items(header_col);
  if (!q->Active() || column == nullptr || header_col < 1) return;
  // A pending edit is stored first: the fill's statement would change its row under it.
  core->dm_sm->post_pending_edit();
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  const ustring field = column->FieldName;
  // What the statement stores: the value without surrounding whitespace.
  const ustring value = trim(sm_sg->Cells(header_col, 2), kWhitespace);
  clear_redo();
  const uint32_t batch = ++last_batch;
  // The field name and the value are held once for all the fill's records.
  sm_shared_text_t shared_field, shared_value;
  shared_field = field;
  shared_value = value;
  std::vector<sm_undo_rec_t> recs;
  recs.reserve(static_cast<size_t>(q->RecordCount()));
  // The rows' GUIDs and old values, in one block for all the records.
  sm_text_pool_t texts;
  texts.text().reserve(static_cast<size_t>(q->RecordCount()) * 32);
  // In place: the record numbers of the rows the statement changed.
  std::vector<int> changed;
  bool in_place = false;
  bool ok = true;
  {
    Tdm_sm::action_t action(*core->dm_sm);
    db::TField& id = q->FieldByName(u"id");
    db::TField& guid = q->FieldByName(u"guid");
    db::TField& tpl = q->FieldByName(u"tpl");
    db::TField& target = q->FieldByName(field);
    const bool filtered = q->Filtered();
    in_place = target.DataType() == db::TFieldType::ftWideString && q->RowsCurrent();
    std::vector<std::pair<int64_t, platform::ustring_view>> rows;
    for (q->First(); !q->Eof(); q->Next()) {
      sm_undo_rec_t& rec = recs.emplace_back();
      rec.op = sm_undo_fill;
      rec.group = group_id;
      rec.template_id = template_id;
      size_t at = texts.text().size();
      q->append_field_text(guid.Index(), texts.text());
      rec.guid = texts.since(at);
      rec.field_name = shared_field;
      rec.new_value = shared_value;
      at = texts.text().size();
      q->append_field_text(target.Index(), texts.text());
      rec.old_value = texts.since(at);
      rec.batch = batch;
      if (in_place) {
        if (filtered) rows.emplace_back(id.AsLargeInt(), value);
        if (filtered || tpl.AsInteger() == template_id) changed.push_back(q->RecNo());
      } else if (filtered) {
        // The first refused post (one box) ends the walk.
        if (!q->Edit() || !target.SetAsString(value) || !q->Post()) {
          ok = false;
          break;
        }
      }
    }
    if (ok && !filtered) core->set_group_column(group_id, template_id, field, value, !in_place);
    if (ok && filtered && in_place) ok = core->set_rows_column(field, std::move(rows));
    // A refused row leaves the action uncommitted: it rolls back whole.
    if (ok) ok = action.commit();
  }
  if (ok && in_place) {
    q->SetStoredValues(q->FieldByName(field).Index(), changed, db::TValue::Text(value));
    q->StoredValuesChanged(true);
  }
  if (!ok) q->Refresh();
  if (ok) {
    for (sm_undo_rec_t& rec : recs) stacks.push_undo(std::move(rec));
    if (is_date_field(field)) {
      if (in_place)
        core->apply_held_rows(group_id);
      else
        core->apply_all_rows(false);
    }
  }
  sm_sg->SetCells(header_col, 2, ustring());
  sm_undo->SetEnabled(stacks.can_undo());
  ds_sm->SetDataSet(q);
  q->SetRecNo(saved_recno);
  hook_query();
  sm_dbg->SelectedRows().SetCurrentRowSelected(true);
  show_record_count();
  if (is_date_field(field)) update_template_rule(ok && in_place);
}

// ---- removal ------------------------------------------------------------------------------------

// Takes the current row's element out of the shown group (an element that left the model only
// loses its row), after the question when the row's first status is dated.
void Tfrm_sm::sm_rmvExecute(ui::TObject* /*sender*/) {
  db::TFDQuery* q = core->get_status_query();
  if (group_id == 0 || !q->Active() || q->IsEmpty()) return;
  const int32_t position = sm::group_position(*core, group_id);
  if (position < 1) return;
  // No refresh while the question is open or the rows change.
  Tdm_sm::busy_t busy(*core->dm_sm);
  core->dm_sm->post_pending_edit();
  if (!q->FieldByName(u"st01_date").AsString().empty() &&
      !kq::ask(core->api, "trelvane.info", "sm_rmv.info"))
    return;
  sm_undo_rec_t rec;
  rec.op = sm_undo_remove;
  rec.group = group_id;
  rec.template_id = template_id;
  rec.name = q->FieldByName(u"name").AsString();
  rec.type = q->FieldByName(u"type").AsString();
  rec.guid = q->FieldByName(u"guid").AsString();
  rec.added = q->FieldByName(u"added").AsInteger();
  if (apply_removal(rec, false) != step_t::done) {
    enable_row_actions(q->RecordCount() > 0);
    return;
  }
  if (rec.added >= 0) {
    on_group_changed(position);
    // The element may have gone back to the ungrouped elements.
    on_group_changed(0);
  }
  record(std::move(rec));
  enable_row_actions(q->RecordCount() > 0);
  show_record_count();
  update_template_rule();
}

// ---- the filter ---------------------------------------------------------------------------------

// The filter shows the marked rows only; switching it off unmarks every row of the group and
// returns to the remembered record. Only rows whose mark changes are written, as their posts
// would write them, all in one transaction: a refused row (one box) leaves every mark as it was
// and the filter off (switched on, it leaves the highlight too).
void Tfrm_sm::sm_fltExecute(ui::TObject* /*sender*/) {
  core->dm_sm->post_pending_edit();
  clear_history();
  db::TFDQuery* q = core->get_status_query();
  unhook_query();
  sm_flt->SetChecked(!sm_flt->Checked());
  bool ok = true;
  {
    Tdm_sm::action_t action(*core->dm_sm);
    db::TField& select = q->FieldByName(u"select");
    if (sm_flt->Checked()) {
      // The highlighted records, in the order of the bookmarks; those not yet marked change.
      int last = 0;
      std::vector<int> records;
      for (int i = 0; i < sm_dbg->SelectedRows().Count(); ++i) {
        const int recno = q->RecNoOf(sm_dbg->SelectedRows().Items(i));
        if (recno == 0) continue;
        last = recno;
        const db::row_store::cell_view mark = q->StoredCell(recno, select.Index());
        if (mark.kind != db::TValueKind::vkInteger || mark.integer != 1) records.push_back(recno);
      }
      ok = static_cast<bool>(q->PostFieldValue(select.Index(), records, db::TValue::Integer(1)));
      if (ok) {
        // On the last row marked, as a walk to each would leave it.
        if (last > 0) q->SetRecNo(last);
        sm_dbg->SelectedRows().Clear();
        q->SetFilter(u"select = 1");
        q->SetFiltered(true);
      }
    } else {
      ds_sm->SetDataSet(nullptr);
      q->SetFiltered(false);
      q->SetFilter(u"");
      std::vector<int> marked;
      for (q->First(); !q->Eof(); q->Next())
        if (select.AsInteger() != 0) marked.push_back(q->RecNo());
      ok = static_cast<bool>(q->PostFieldValue(select.Index(), marked, db::TValue::Integer(0)));
      ds_sm->SetDataSet(q);
      q->SetRecNo(saved_recno);
    }
    if (ok) ok = action.commit();
  }
  if (!ok) {
    q->Refresh();
    // The filter is off either way: not switched on, or switched off with the marks left.
    sm_flt->SetChecked(false);
  }
  hook_query();
  // The moves above ran unhooked: the counter shows where the rows now stand.
  show_record_count();
}
