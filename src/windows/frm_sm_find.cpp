// Tfrm_sm: between the rows and the model. Find mode (a move to a row selects its element in the
// host), the marking of the rows of the host's selection and the statuses drawn into the model as
// colours.
#include <string>
#include <unordered_map>
#include <vector>

#include "windows/frm_sm.h"

// ---- find mode ----------------------------------------------------------------------------------

void Tfrm_sm::sm_fndExecute(ui::TObject* /*sender*/) {
  sm_fnd->SetChecked(!sm_fnd->Checked());
  find_on = sm_fnd->Checked();
  if (!find_on) core->clear_selection();
}

void Tfrm_sm::sm_dbgKeyUp(ui::TObject* /*sender*/, uint16_t& key, ui::TShiftState shift) {
  db::TFDQuery* q = core->get_status_query();
  if (!find_on || (key != winsys::VK_UP && key != winsys::VK_DOWN) || !q->Active() || q->IsEmpty())
    return;
  if (!(shift & ui::ssShift)) core->clear_selection();
  core->select_element(q->FieldByName(u"guid").AsString());
  core->refresh_view();
}

void Tfrm_sm::sm_dbgMouseUp(ui::TObject* /*sender*/, ui::TMouseButton /*button*/,
                            ui::TShiftState shift, int /*x*/, int /*y*/) {
  db::TFDQuery* q = core->get_status_query();
  if (!find_on || !q->Active() || q->IsEmpty()) return;
  if (!(shift & ui::ssCtrl)) core->clear_selection();
  core->select_element(q->FieldByName(u"guid").AsString());
  core->refresh_view();
}

// Marks the rows of the elements the host has selected (select := 1, every other row 0); with
// the filter off they are highlighted in the grid too, with it on the grid shows just them. Only
// rows whose mark changes are written, as their posts would write them, all in the action's
// transaction: a refused row (one box) leaves the marks and the highlight as they were.
void Tfrm_sm::sync_model_selection() {
  db::TFDQuery* q = core->get_status_query();
  if (!Visible() || !sm_fnd->Checked() || group_id == 0 || !q->Active()) return;
  // Before the step changes rows: what the grid holds unwritten goes with the edit.
  core->dm_sm->post_pending_edit();
  unhook_query();
  std::vector<ustring> guids;
  core->selected_guids(guids);
  bool ok = true;
  {
    Tdm_sm::action_t action(*core->dm_sm);
    ok = static_cast<bool>(q->SetFiltered(false));
    const int select = q->FieldByName(u"select").Index();
    const int guid = q->FieldByName(u"guid").Index();
    // The first record of each selected GUID, found as the query's locate finds it (0: none).
    std::unordered_map<ustring, int> record_of;
    record_of.reserve(guids.size());
    for (const ustring& g : guids) record_of.emplace(guid_key(g), 0);
    // Each record's mark: 0, 1, or 2 for any other value. Read without moving to the records.
    const int count = ok ? q->RecordCount() : 0;
    std::vector<uint8_t> mark(static_cast<size_t>(count) + 1, 0);
    ustring key;
    for (int recno = 1; recno <= count; ++recno) {
      int64_t value = 0;
      key.clear();
      q->for_each_stored_cell(recno, [&](int column, const db::row_store::cell_view& cell) {
        if (column == select) {
          value = cell.to_value().AsInteger();
        } else if (column == guid) {
          if (cell.kind == db::TValueKind::vkText)
            key.append(cell.text);
          else
            key += cell.to_value().AsString();
        }
      });
      mark[static_cast<size_t>(recno)] = value == 0 ? 0 : value == 1 ? 1 : 2;
      to_guid_key(key);
      const auto it = record_of.find(key);
      if (it != record_of.end() && it->second == 0) it->second = recno;
    }
    // In the order of the host's selection.
    std::vector<int> chosen;
    chosen.reserve(guids.size());
    std::vector<bool> is_chosen(mark.size(), false);
    for (const ustring& g : guids) {
      if (const int recno = record_of[guid_key(g)]; recno > 0) {
        chosen.push_back(recno);
        is_chosen[static_cast<size_t>(recno)] = true;
      }
    }
    std::vector<int> to_clear, to_mark;
    for (size_t recno = 1; recno < mark.size(); ++recno) {
      if (is_chosen[recno] ? mark[recno] != 1 : mark[recno] != 0)
        (is_chosen[recno] ? to_mark : to_clear).push_back(static_cast<int>(recno));
    }
    ok = ok && q->PostFieldValue(select, to_clear, db::TValue::Integer(0)) &&
         q->PostFieldValue(select, to_mark, db::TValue::Integer(1));
    if (ok) {
      sm_dbg->SelectedRows().Clear();
      if (!sm_flt->Checked()) sm_dbg->SelectedRows().SelectRecords(chosen);
      // On the last row marked, as a walk over the rows and then to each would leave it.
      q->SetRecNo(chosen.empty() ? count : chosen.back());
    }
    q->SetFiltered(sm_flt->Checked());
    if (ok) ok = action.commit();
  }
  if (!ok) q->Refresh();
  hook_query();
  show_record_count();
}

// ---- colours ------------------------------------------------------------------------------------

void Tfrm_sm::sm_drwExecute(ui::TObject* /*sender*/) {
  db::TFDQuery* q = core->get_status_query();
  core->dm_sm->post_pending_edit();
  const int recno = q->RecNo();
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  core->apply_all_rows(true);
  q->SetRecNo(recno);
  ds_sm->SetDataSet(q);
  hook_query();
  show_record_count();
}
