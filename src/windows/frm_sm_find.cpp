// Tfrm_sm: between the rows and the model. Find mode (a move to a row selects its element in the
// host), the marking of the rows of the host's selection, the statuses drawn into the model as
// colours, and the CSV export of the shown rows.
#include "host/host_functions.h"
#include "kq_core/report.h"
#include "rtl/files.h"
#include "windows/frm_sm.h"
#include "windows/sm_columns.h"

namespace {

constexpr char16_t kCsvFilter[] = u"CSV Files|*.csv";

// Appends the text as UTF-8; a lone surrogate becomes U+FFFD.
void append_utf8(std::string& out, platform::ustring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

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
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  std::vector<ustring> guids;
  core->selected_guids(guids);
  {
    Tdm_sm::action_t action(*core->dm_sm);
    bool ok = static_cast<bool>(q->SetFiltered(false));
    db::TField& select = q->FieldByName(u"select");
    for (q->First(); ok && !q->Eof(); q->Next())
      if (select.AsInteger() != 0) ok = set_row_select(0);
    sm_dbg->SelectedRows().Clear();
    ds_sm->SetDataSet(q);
    for (size_t i = 0; ok && i < guids.size(); ++i) {
      if (!q->Locate(u"guid", guids[i], true)) continue;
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
  const int recno = q->RecNo();
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  core->apply_all_rows(true);
  q->SetRecNo(recno);
  ds_sm->SetDataSet(q);
  hook_query();
  show_record_count();
}

// ---- CSV export ---------------------------------------------------------------------------------

void Tfrm_sm::sm_csvExecute(ui::TObject* /*sender*/) {
  host_api_t* api = core->api;
  host::set_save_dialog_params(api, kCsvFilter, core->model_folder.c_str(), u"statuses");
  host::set_save_dialog_default_extension(api, kCsvFilter);
  if (!host::save_dialog(api, false)) return;
  // A dialog that names no file was cancelled.
  const ustring path = host::get_save_dialog_name(api);
  if (path.empty()) return;
  write_csv(path);
}

// One line per shown row in the query's order and under its filter: the name, then the text of
// each column the grid shows, " ; " between fields, nothing quoted, a null as an empty text.
bool Tfrm_sm::write_csv(const ustring& path) {
  const template_t* t = shown_template();
  const sm::bits_t* visible = visible_bits();
  if (cb_tpl->ItemIndex() == -1 || t == nullptr || visible == nullptr) return true;
  db::TFDQuery* q = core->get_status_query();
  const int n = sm::shown_statuses(*t);
  std::string text;
  append_utf8(text, kq::text(core->api, "sts.name"));
  std::vector<db::TField*> fields;
  for (int k = 1; k <= n; ++k) {
    for (int j = 0; j < 4; ++j) {
      const int c = 4 * (k - 1) + 1 + j;
      if (!sm::bit(*visible, c)) continue;
      const std::string key = "sts." + platform::to_utf8(sm::kSubColumns[static_cast<size_t>(j)]);
      text += " ; ";
      append_utf8(text, t->statuses[static_cast<size_t>(k - 1)].name + u":" +
                            kq::text(core->api, key.c_str()));
      fields.push_back(&q->FieldByName(sm::status_field(k, j)));
    }
  }
  text += '\n';
  db::TField& name = q->FieldByName(u"name");
  // The grid and the counter do not follow each row of the walk; they show where it ends,
  // after the last row.
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  ustring line;
  for (q->First(); q->Active() && !q->Eof(); q->Next()) {
    line.clear();
    q->append_field_text(name.Index(), line);
    for (db::TField* field : fields) {
      line += u" ; ";
      q->append_field_text(field->Index(), line);
    }
    line += u'\n';
    append_utf8(text, line);
  }
  ds_sm->SetDataSet(q);
  hook_query();
  show_record_count();
  // Written whole or not at all: a failure leaves no partial file behind.
  if (platform::write_whole_file(path, text)) return true;
  return kq::report(core->api, "trelvane.error", "trelvane.filecantsave", path, kq::kBoxError);
}
