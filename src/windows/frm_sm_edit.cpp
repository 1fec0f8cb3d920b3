// Tfrm_sm: the undo history and the filter switch, as far as the choice of a group uses them.
// Recording edits, undo, redo and the host-selection sync build on these.
#include "windows/frm_sm.h"

void Tfrm_sm::clear_history() {
  stacks.clear();
  sm_undo->SetEnabled(false);
  sm_redo->SetEnabled(false);
}

void Tfrm_sm::ds_smDataChange(ui::TObject* /*sender*/, db::TField* /*field*/) {}

void Tfrm_sm::sm_undoExecute(ui::TObject* /*sender*/) {}

void Tfrm_sm::sm_redoExecute(ui::TObject* /*sender*/) {}

void Tfrm_sm::sync_model_selection() {}

void Tfrm_sm::set_row_select(int32_t flag) {
  db::TFDQuery* q = core->get_status_query();
  if (!q->Edit()) return;
  q->FieldByName(u"select").SetAsInteger(flag);
  q->Post();
}

// The filter shows the marked rows only; switching it off unmarks every row of the group and
// returns to the remembered record.
void Tfrm_sm::sm_fltExecute(ui::TObject* /*sender*/) {
  clear_history();
  db::TFDQuery* q = core->get_status_query();
  q->AfterScroll = nullptr;
  ds_sm->OnDataChange = nullptr;
  sm_flt->SetChecked(!sm_flt->Checked());
  {
    Tdm_sm::action_t action(*core->dm_sm);
    if (sm_flt->Checked()) {
      // In the order of the bookmarks; a copy, as the walk moves the grid's rows.
      std::vector<db::TBookmark> marks;
      for (int i = 0; i < sm_dbg->SelectedRows().Count(); ++i)
        marks.push_back(sm_dbg->SelectedRows().Items(i));
      for (const db::TBookmark& mark : marks) {
        if (!q->BookmarkValid(mark) || !q->GotoBookmark(mark)) continue;
        set_row_select(1);
      }
      sm_dbg->SelectedRows().Clear();
      q->SetFilter(u"select = 1");
      q->SetFiltered(true);
    } else {
      ds_sm->SetDataSet(nullptr);
      q->SetFiltered(false);
      q->SetFilter(u"");
      for (q->First(); !q->Eof(); q->Next()) set_row_select(0);
      ds_sm->SetDataSet(q);
      q->SetRecNo(saved_recno);
    }
    action.commit();
  }
  if (group_id != 0)
    ds_sm->OnDataChange = [this](ui::TObject* sender, db::TField* field) {
      ds_smDataChange(sender, field);
    };
  q->AfterScroll = [this](db::TFDQuery* dataset) { on_dataset_scroll(dataset); };
  // The moves above ran unhooked: the counter shows where the rows now stand.
  show_record_count();
}
