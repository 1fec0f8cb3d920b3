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
// the filter off they are highlighted in the grid too, with it on the grid shows just them.
void Tfrm_sm::sync_model_selection() {
  db::TFDQuery* q = core->get_status_query();
  if (!Visible() || !sm_fnd->Checked() || group_id == 0 || !q->Active()) return;
  // Before the grid lets go of the rows: what it holds unwritten goes with the edit.
  core->dm_sm->post_pending_edit();
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  std::vector<ustring> guids;
  core->selected_guids(guids);
  {
    Tdm_sm::action_t action(*core->dm_sm);
    bool ok = static_cast<bool>(q->SetFiltered(false));
    db::TField& select = q->FieldByName(u"select");
    db::TField& guid = q->FieldByName(u"guid");
    // The first row of each GUID, found as the query's locate finds it.
    std::unordered_map<ustring, int> row_of;
    for (q->First(); ok && !q->Eof(); q->Next()) {
      if (select.AsInteger() != 0) ok = set_row_select(0);
      row_of.emplace(guid_key(guid.AsString()), q->RecNo());
    }
    sm_dbg->SelectedRows().Clear();
    ds_sm->SetDataSet(q);
    for (size_t i = 0; ok && i < guids.size(); ++i) {
      const auto row = row_of.find(guid_key(guids[i]));
      if (row == row_of.end() || !q->SetRecNo(row->second)) continue;
      if (!sm_flt->Checked()) sm_dbg->SelectedRows().SetCurrentRowSelected(true);
      ok = set_row_select(1);
    }
    q->SetFiltered(sm_flt->Checked());
    if (!action.commit()) q->Refresh();
  }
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
