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
// the filter off they are highlighted in the grid too, with it on the grid shows just them. The
// marks are written as posts of those rows would write them, all in the action's transaction: a
// refused row (one box) leaves the marks and the highlight as they were.
void Tfrm_sm::sync_model_selection() {
  db::TFDQuery* q = core->get_status_query();
  if (!Visible() || !sm_fnd->Checked() || group_id == 0 || !q->Active()) return;
  // Before the grid lets go of the rows: what it holds unwritten goes with the edit.
  core->dm_sm->post_pending_edit();
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  std::vector<ustring> guids;
  core->selected_guids(guids);
  bool ok = true;
  {
    Tdm_sm::action_t action(*core->dm_sm);
    ok = static_cast<bool>(q->SetFiltered(false));
    db::TField& select_field = q->FieldByName(u"select");
    const int select = select_field.Index();
    const int guid = q->FieldByName(u"guid").Index();
    // The first record of each selected GUID, found as the query's locate finds it (0: none).
    std::unordered_map<ustring, int> record_of;
    record_of.reserve(guids.size());
    for (const ustring& g : guids) record_of.emplace(guid_key(g), 0);
    std::vector<int> marked;
    ustring key;
    for (q->First(); ok && !q->Eof(); q->Next()) {
      const int recno = q->RecNo();
      if (select_field.AsInteger() != 0) marked.push_back(recno);
      key.clear();
      q->append_field_text(guid, key);
      to_guid_key(key);
      const auto it = record_of.find(key);
      if (it != record_of.end() && it->second == 0) it->second = recno;
    }
    // In the order of the host's selection.
    std::vector<int> chosen;
    chosen.reserve(guids.size());
    for (const ustring& g : guids)
      if (const int recno = record_of[guid_key(g)]; recno > 0) chosen.push_back(recno);
    ok = ok && q->PostFieldValue(select, marked, db::TValue::Integer(0)) &&
         q->PostFieldValue(select, chosen, db::TValue::Integer(1));
    ds_sm->SetDataSet(q);
    if (ok) {
      sm_dbg->SelectedRows().Clear();
      if (!sm_flt->Checked()) sm_dbg->SelectedRows().SelectRecords(chosen);
      // On the last row marked, as a walk to each would leave it.
      if (!chosen.empty()) q->SetRecNo(chosen.back());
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
