// Tfrm_sm: the CSV export of the shown rows, in the query's order and under its filter, written
// whole or not at all.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "codec/utf8.h"
#include "host/host_functions.h"
#include "kq_core/report.h"
#include "rtl/files.h"
#include "windows/frm_sm.h"
#include "windows/sm_columns.h"

namespace {

constexpr char16_t kCsvFilter[] = u"CSV Files|*.csv";

// UTF-8 bytes in one buffer that grows by doubling; its spare room is not cleared, only written.
// Grown with realloc, which moves a large buffer's pages instead of copying its bytes.
class utf8_text {
 public:
  // Room for n more bytes, where the caller writes; then `end_at` marks where it stopped.
  char* room(size_t n) {
    if (size_ + n > capacity_) {
      const size_t capacity = std::max(2 * capacity_, size_ + n);
      char* grown = static_cast<char*>(std::realloc(bytes_.get(), capacity));
      if (grown == nullptr) throw std::bad_alloc();
      static_cast<void>(bytes_.release());
      bytes_.reset(grown);
      capacity_ = capacity;
    }
    return bytes_.get() + size_;
  }
  void end_at(const char* end) { size_ = static_cast<size_t>(end - bytes_.get()); }

  void append(platform::ustring_view text) {
    end_at(codec::encode_utf8(room(codec::max_utf8_size(text.size())), text));
  }
  std::string_view bytes() const { return {bytes_.get(), size_}; }

 private:
  struct release_t {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, release_t> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

// ---- CSV export ---------------------------------------------------------------------------------

void Tfrm_sm::sm_csvExecute(ui::TObject* /*sender*/) {
  // The file holds what the rows show, a pending edit included.
  core->dm_sm->post_pending_edit();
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
  ustring header = kq::text(core->api, "sts.name");
  // The file's columns as the query's field indexes: the name, then each shown status column.
  std::vector<int> columns{q->FieldByName(u"name").Index()};
  for (int k = 1; k <= n; ++k) {
    for (int j = 0; j < 4; ++j) {
      const int c = 4 * (k - 1) + 1 + j;
      if (!sm::bit(*visible, c)) continue;
      const std::string key = "sts." + platform::to_utf8(sm::kSubColumns[static_cast<size_t>(j)]);
      header += u" ; " + t->statuses[static_cast<size_t>(k - 1)].name + u":" +
                kq::text(core->api, key.c_str());
      columns.push_back(q->FieldByName(sm::status_field(k, j)).Index());
    }
  }
  header += u'\n';
  text.append(header);
  // A row's texts are gathered in one pass over its stored cells: `slot` gives a field's place
  // in the line (-1: not written); a place holds this row's text when its `seen` is the row's
  // stamp, else the row has a null there. `converted` keeps texts that are not stored as such.
  const size_t count = columns.size();
  std::vector<int> slot(static_cast<size_t>(q->FieldCount()), -1);
  for (size_t i = 0; i < count; ++i) slot[static_cast<size_t>(columns[i])] = static_cast<int>(i);
  std::vector<platform::ustring_view> texts(count);
  std::vector<ustring> converted(count);
  std::vector<uint32_t> seen(count, 0);
  uint32_t stamp = 0;
  const auto take_cell = [&](int column, const db::row_store::cell_view& cell) {
    const int at = column < static_cast<int>(slot.size()) ? slot[static_cast<size_t>(column)] : -1;
    if (at < 0) return;
    const size_t i = static_cast<size_t>(at);
    if (cell.kind == db::TValueKind::vkText) {
      texts[i] = cell.text;
    } else {
      converted[i] = cell.to_value().AsString();
      texts[i] = converted[i];
    }
    seen[i] = stamp;
  };
  // The grid and the counter do not follow each row of the walk; they show where it ends,
  // after the last row.
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  for (q->First(); q->Active() && !q->Eof(); q->Next()) {
    ++stamp;
    if (!q->for_each_current_cell(take_cell)) {
      for (size_t i = 0; i < count; ++i) {
        converted[i].clear();
        q->append_field_text(columns[i], converted[i]);
        texts[i] = converted[i];
        seen[i] = stamp;
      }
    }
    size_t most = 4 * count;  // the separators and the LF
    for (size_t i = 0; i < count; ++i)
      if (seen[i] == stamp) most += codec::max_utf8_size(texts[i].size());
    char* p = text.room(most);
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) {
        *p++ = ' ';
        *p++ = ';';
        *p++ = ' ';
      }
      if (seen[i] == stamp) p = codec::encode_utf8(p, texts[i]);
    }
    *p++ = '\n';
    text.end_at(p);
  }
  ds_sm->SetDataSet(q);
  hook_query();
  show_record_count();
  // Written whole or not at all: a failure leaves no partial file behind.
  if (platform::write_whole_file(path, text.bytes())) return true;
  return kq::report(core->api, "trelvane.error", "trelvane.filecantsave", path, kq::kBoxError);
}
