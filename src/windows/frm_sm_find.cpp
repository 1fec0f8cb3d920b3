// Tfrm_sm: between the rows and the model. Find mode (a move to a row selects its element in the
// host), the marking of the rows of the host's selection, the statuses drawn into the model as
// colours, and the CSV export of the shown rows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "rtl/files.h"
#include "windows/frm_sm.h"
#include "windows/sm_columns.h"

namespace {

constexpr char16_t kCsvFilter[] = u"CSV Files|*.csv";

// A UTF-8 text built from UTF-16 pieces in one buffer that grows by doubling; nothing is
// written to its spare room until a piece is encoded there.
class utf8_text {
 public:
  // Appends the text; a lone surrogate becomes U+FFFD.
  void append(platform::ustring_view text) {
    // A code unit takes at most 3 bytes (a surrogate pair, two units, takes 4).
    char* p = room(3 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      uint32_t c = text[i];
      if (c < 0x80) {
        *p++ = static_cast<char>(c);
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
        *p++ = static_cast<char>(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    size_ = static_cast<size_t>(p - bytes_.get());
  }
  void append(std::string_view ascii) {
    std::memcpy(room(ascii.size()), ascii.data(), ascii.size());
    size_ += ascii.size();
  }
  std::string_view bytes() const { return {bytes_.get(), size_}; }

 private:
  // Makes room for n more bytes; returns where they go.
  char* room(size_t n) {
    if (size_ + n > capacity_) {
      capacity_ = std::max(2 * capacity_, size_ + n);
      std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity_);
      if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
      bytes_ = std::move(grown);
    }
    return bytes_.get() + size_;
  }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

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
  utf8_text text;
  text.append(kq::text(core->api, "sts.name"));
  // The file's columns as the query's field indexes: the name, then each shown status column.
  std::vector<int> columns{q->FieldByName(u"name").Index()};
  for (int k = 1; k <= n; ++k) {
    for (int j = 0; j < 4; ++j) {
      const int c = 4 * (k - 1) + 1 + j;
      if (!sm::bit(*visible, c)) continue;
      const std::string key = "sts." + platform::to_utf8(sm::kSubColumns[static_cast<size_t>(j)]);
      text.append(std::string_view(" ; "));
      text.append(t->statuses[static_cast<size_t>(k - 1)].name + u":" +
                  kq::text(core->api, key.c_str()));
      columns.push_back(q->FieldByName(sm::status_field(k, j)).Index());
    }
  }
  text.append(std::string_view("\n"));
  // Each row's cells are read in one pass over its stored cells: `slot` gives a field's place in
  // the line (-1: not written), `cells` holds the line's cells, null where the row has none.
  std::vector<int> slot(static_cast<size_t>(q->FieldCount()), -1);
  for (size_t i = 0; i < columns.size(); ++i)
    slot[static_cast<size_t>(columns[i])] = static_cast<int>(i);
  std::vector<db::row_store::cell_view> cells(columns.size());
  const auto take_cell = [&](int column, const db::row_store::cell_view& cell) {
    const int at = column < static_cast<int>(slot.size()) ? slot[static_cast<size_t>(column)] : -1;
    if (at >= 0) cells[static_cast<size_t>(at)] = cell;
  };
  // The grid and the counter do not follow each row of the walk; they show where it ends,
  // after the last row.
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  ustring field_text;
  for (q->First(); q->Active() && !q->Eof(); q->Next()) {
    std::fill(cells.begin(), cells.end(), db::row_store::cell_view());
    const bool stored = q->for_each_current_cell(take_cell);
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text.append(std::string_view(" ; "));
      if (!stored) {
        field_text.clear();
        q->append_field_text(columns[i], field_text);
        text.append(field_text);
      } else if (cells[i].kind == db::TValueKind::vkText) {
        text.append(cells[i].text);
      } else if (cells[i].kind != db::TValueKind::vkNull) {
        text.append(cells[i].to_value().AsString());
      }
    }
    text.append(std::string_view("\n"));
  }
  ds_sm->SetDataSet(q);
  hook_query();
  show_record_count();
  // Written whole or not at all: a failure leaves no partial file behind.
  if (platform::write_whole_file(path, text.bytes())) return true;
  return kq::report(core->api, "trelvane.error", "trelvane.filecantsave", path, kq::kBoxError);
}
