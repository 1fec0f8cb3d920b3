/*
 * Runs one SQLite query as a cursor-driven dataset that callers can browse and edit. Open and
 * Refresh call fetch, which steps the statement into a row_store and reads column descriptions,
 * and build_fields turns those into TField objects. rebuild_view then filters and sorts store row
 * numbers into view_, and pos_ indexes that view. Edit and Insert copy a row into the edit_
 * buffer, set_field_value coerces values into it, and Post writes them through write_update or
 * write_insert inside a savepoint before changing the store. generation_ rises on every read and
 * close, so bookmarks from an earlier read are found again by their key values rather than their
 * row number. Attached data sources are told about every move, state change and value change.
 */
#include "db/query.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "db/data_source.h"
#include "db/sqlite_util.h"

namespace db {
namespace {

const platform::ustring kNotConnected = u"The connection is not open.";
const platform::ustring kNotOpen = u"The dataset is not open.";

// The deleter of the kept statements cached_, savepoint_ and release_, so they are finalised when
// reset or destroyed.
void finalize_statement(sqlite3_stmt* s) {
  sqlite3_finalize(s);
}

// Only a to z change, so any other character keeps its case: "id" becomes "ID". The result keys
// field_index_, which makes field lookup case-insensitive for ASCII only.
platform::ustring upper_ascii(platform::ustring_view name) {
  platform::ustring out(name);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

// Strips spaces and tabs only; a text of blanks alone gives an empty string because b meets e.
platform::ustring trim_blanks(platform::ustring_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
  while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
  return platform::ustring(text.substr(b, e - b));
}

// The declared type's affinity, by SQLite's rules.
TFieldType field_type(const char16_t* declared) {
  // A null declared type (an expression column) gives ftUnknown, while an empty declared type
  // falls to ftBlob below.
  if (declared == nullptr) return TFieldType::ftUnknown;
  const platform::ustring t = upper_ascii(platform::text_or_empty(declared));
  // The order of the checks decides ties: "FLOATING POINT" contains "INT" and so is ftInteger, and
  // "CHARINT" is ftInteger too.
  if (t.find(u"INT") != platform::ustring::npos) return TFieldType::ftInteger;
  if (t.find(u"CHAR") != platform::ustring::npos || t.find(u"CLOB") != platform::ustring::npos ||
      t.find(u"TEXT") != platform::ustring::npos)
    return TFieldType::ftWideString;
  if (t.empty() || t.find(u"BLOB") != platform::ustring::npos) return TFieldType::ftBlob;
  if (t.find(u"REAL") != platform::ustring::npos || t.find(u"FLOA") != platform::ustring::npos ||
      t.find(u"DOUB") != platform::ustring::npos)
    return TFieldType::ftFloat;
  // Anything else, such as "NUMERIC" or "DECIMAL", is ftUnknown, which coerce passes through
  // untouched.
  return TFieldType::ftUnknown;
}

// Sort rank: nulls and empty texts, then numbers, then texts.
int rank(const row_store::cell_view& v) {
  switch (v.kind) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkInteger:
    case TValueKind::vkReal:
      return 1;
    case TValueKind::vkText:
      // An empty text ranks with null, so sorting treats '' and NULL as equal and puts both before
      // every number.
      return v.text.empty() ? 0 : 2;
  }
  // Reached only for a kind outside the four listed.
  return 0;
}

// Three-way comparison giving -1, 0 or 1, used by both sort paths of rebuild_view and by
// view_in_order.
int compare_cells(const row_store::cell_view& a, const row_store::cell_view& b) {
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  // All nulls and empty texts are equal to one another.
  if (ra == 0) return 0;
  if (ra == 1) {
    // Two integers are compared as int64, so values beyond 2^53 that would be equal as doubles
    // still order correctly.
    if (a.kind == TValueKind::vkInteger && b.kind == TValueKind::vkInteger)
      return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    // A mixed pair is compared as doubles: integer 2 against real 2.5 gives -1.
    const double x = a.kind == TValueKind::vkInteger ? static_cast<double>(a.integer) : a.real;
    const double y = b.kind == TValueKind::vkInteger ? static_cast<double>(b.integer) : b.real;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Texts compare by their code units, so the order is case-sensitive: "B" sorts before "a".
  const int c = a.text.compare(b.text);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Kinds must match exactly, so integer 1 and real 1.0 are different keys; find_key relies on this
// to match bookmark keys.
bool same_value(const row_store::cell_view& cell, const TValue& v) {
  if (cell.kind != v.Kind()) return false;
  switch (cell.kind) {
    case TValueKind::vkNull:
      return true;
    case TValueKind::vkInteger:
      return cell.integer == v.IntegerValue();
    case TValueKind::vkReal:
      return cell.real == v.RealValue();
    case TValueKind::vkText:
      return cell.text == v.TextValue();
  }
  return false;
}

bool equal_text(platform::ustring_view a, platform::ustring_view b, bool case_insensitive) {
  return case_insensitive ? detail::equal_ignore_ascii_case(a, b) : a == b;
}

}  // namespace

// ---- TField ----

TField::TField(TFDQuery* dataset, int index, platform::ustring name)
    : dataset_(dataset), index_(index), name_(std::move(name)) {}

// Every TField accessor goes through the dataset, so a field shows the edit buffer or the display
// record as field_value chooses; the placeholder field with index -1 always reads as an empty
// value.
TValue TField::Value() const {
  return dataset_->field_value(index_);
}
bool TField::IsNull() const {
  return Value().IsNull();
}
platform::ustring TField::AsString() const {
  return Value().AsString();
}
int32_t TField::AsInteger() const {
  return Value().AsInteger();
}
int64_t TField::AsLargeInt() const {
  return Value().AsLargeInt();
}
TValue TField::OldValue() const {
  return dataset_->field_old_value(index_);
}
// Fails unless the dataset is in edit or insert mode; see set_field_value.
result TField::SetValue(TValue v) {
  return dataset_->set_field_value(index_, std::move(v));
}

// ---- TFDQuery ----

TFDQuery::TFDQuery(classes::TComponent* owner)
    : classes::TComponent(owner),
      no_field_(std::make_unique<TField>(this, -1, platform::ustring())),
      cached_(nullptr, &finalize_statement),
      savepoint_(nullptr, &finalize_statement),
      release_(nullptr, &finalize_statement) {}

TFDQuery::~TFDQuery() {
  // Closing first finalises the kept statements while the connection is still attached.
  Close();
  // The calls run over a copy, so sources_ can change during dataset_freed without disturbing the
  // loop.
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* s : sources) s->dataset_freed();
  if (connection_ != nullptr) connection_->detach(this);
}

void TFDQuery::SetConnection(TFDConnection* connection) {
  // Setting the same connection again keeps the dataset open.
  if (connection == connection_) return;
  // Rows and kept statements belong to the old connection's handle, so the dataset closes before
  // switching; it is not reopened.
  Close();
  if (connection_ != nullptr) connection_->detach(this);
  connection_ = connection;
  if (connection_ != nullptr) connection_->attach(this);
}

void TFDQuery::SetSQL(platform::ustring sql) {
  // An unchanged text leaves an open dataset alone; a new text closes it, and the caller must open
  // it again.
  if (sql == sql_) return;
  Close();
  sql_ = std::move(sql);
}

// Called by the connection before it closes, so the kept statements are finalised while its handle
// is still valid.
void TFDQuery::connection_closing() {
  Close();
}

// The pointer is dropped as well, so the destructor does not detach from a connection that is
// gone.
void TFDQuery::connection_freed() {
  Close();
  connection_ = nullptr;
}

TField* TFDQuery::Fields(int index) const {
  // Out-of-range indexes, including any index on a closed dataset with no fields, give null.
  if (index < 0 || index >= FieldCount()) return nullptr;
  return fields_[static_cast<size_t>(index)].get();
}

TField* TFDQuery::FindField(platform::ustring_view name) const {
  // Looked up by the ASCII upper-case name; when two columns differ only in case, the first one
  // wins because build_fields uses emplace.
  const auto it = field_index_.find(upper_ascii(name));
  return it == field_index_.end() ? nullptr : fields_[static_cast<size_t>(it->second)].get();
}

TField& TFDQuery::FieldByName(platform::ustring_view name) const {
  TField* f = FindField(name);
  // Never fails: an unknown name gives the placeholder field, whose value is always null and whose
  // writes always fail.
  return f != nullptr ? *f : *no_field_;
}

int TFDQuery::column_of(platform::ustring_view name) const {
  const TField* f = FindField(name);
  // -1 for an unknown name, which parse_index, key_columns and Locate treat as not found.
  return f == nullptr ? -1 : f->Index();
}

namespace {

bool is_ascii(const unsigned char* bytes, size_t length) {
  // Every byte is ORed together, so any byte of 0x80 or above sets the high bit; an empty text
  // counts as ASCII.
  unsigned char any = 0;
  for (size_t i = 0; i < length; ++i) any |= bytes[i];
  return any < 0x80;
}

}  // namespace

// Fills only the caller's store and columns and leaves the dataset alone, so a failed read keeps
// whatever the dataset already had.
result TFDQuery::fetch(row_store& store, std::vector<column_info>& columns) const {
  if (connection_ == nullptr || !connection_->Connected())
    return result::failure(sql_, kNotConnected);
  sqlite3* db = connection_->Handle();
  detail::statement_ptr s;
  result r = detail::prepare(db, sql_, s, nullptr);
  if (!r) return result::failure(sql_, r.message);
  // A text of only blanks or comments prepares to no statement at all.
  if (!s) return result::failure(sql_, u"The statement is empty.");
  // Checked before any step, so a statement that returns no rows, such as an UPDATE, is refused
  // without being run.
  if (sqlite3_column_count(s.get()) == 0)
    return result::failure(sql_, u"The statement returns no rows.");
  // The columns are read after the first step: a schema changed by another connection makes the
  // step prepare the statement again, with the columns the table has now.
  int rc = sqlite3_step(s.get());
  // SQLITE_DONE here is an empty result, which still yields columns and zero rows.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    return result::failure(sql_, detail::error_message(db));
  const int n = sqlite3_column_count(s.get());
  // Each column_info is reset before being filled, so nothing from an earlier call remains.
  columns.assign(static_cast<size_t>(n), {});
  for (int c = 0; c < n; ++c) {
    column_info& info = columns[static_cast<size_t>(c)];
    info.name =
        platform::text_or_empty(static_cast<const char16_t*>(sqlite3_column_name16(s.get(), c)));
    // Origin and table are empty for expression columns, and write paths skip columns with no
    // origin.
    info.origin = platform::text_or_empty(
        static_cast<const char16_t*>(sqlite3_column_origin_name16(s.get(), c)));
    info.table = platform::text_or_empty(
        static_cast<const char16_t*>(sqlite3_column_table_name16(s.get(), c)));
    // Declared types become field types through the affinity rules of field_type.
    info.type = field_type(static_cast<const char16_t*>(sqlite3_column_decltype16(s.get(), c)));
  }
  // The store is reset for n columns before any row is added.
  store.reset(n);
  // The loop starts from the rc of the first step, so the row that step produced is stored and not
  // skipped.
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s.get())) {
    store.begin_row();
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(s.get(), c)) {
        case SQLITE_NULL:
          // A null cell adds nothing for the column.
          break;
        case SQLITE_INTEGER:
          store.add_integer(c, sqlite3_column_int64(s.get(), c));
          break;
        case SQLITE_FLOAT:
          store.add_real(c, sqlite3_column_double(s.get(), c));
          break;
        case SQLITE_TEXT: {
          // An ASCII text is widened as it is read, without the library's conversion; any
          // other text is converted by the library, as a blob is.
          const unsigned char* bytes = sqlite3_column_text(s.get(), c);
          // The byte count is read after sqlite3_column_text, so it counts the UTF-8 form that
          // call produced.
          const size_t length = static_cast<size_t>(sqlite3_column_bytes(s.get(), c));
          // A null pointer also falls through to the UTF-16 path below.
          if (bytes != nullptr && is_ascii(bytes, length)) {
            store.add_ascii_text(c, bytes, length);
            break;
          }
          [[fallthrough]];
        }
        default: {
          // Blobs and non-ASCII texts are read as UTF-16 text; the byte count halved gives code
          // units, so 6 bytes make 3 characters.
          const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s.get(), c));
          const size_t length = static_cast<size_t>(sqlite3_column_bytes16(s.get(), c)) / 2;
          store.add_text(c, text != nullptr ? text : u"", length);
          break;
        }
      }
    }
    store.end_row();
  }
  // An error partway through fails the whole read; the rows gathered so far go no further than the
  // caller's store.
  if (rc != SQLITE_DONE) return result::failure(sql_, detail::error_message(db));
  store.shrink_to_fit();
  return result::success();
}

void TFDQuery::build_fields(const std::vector<column_info>& columns) {
  // When the names match one for one in order, the existing TField objects are kept, so pointers
  // callers hold stay valid across a refresh.
  bool same = columns.size() == fields_.size();
  // The names are compared exactly, so a change of case alone rebuilds the fields.
  for (size_t i = 0; same && i < columns.size(); ++i) same = fields_[i]->name_ == columns[i].name;
  if (!same) {
    fields_.clear();
    field_index_.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
      fields_.push_back(std::make_unique<TField>(this, static_cast<int>(i), columns[i].name));
      field_index_.emplace(upper_ascii(columns[i].name), static_cast<int>(i));
    }
  }
  // Type and origin are refreshed in both cases, since a schema change can alter them under the
  // same names.
  for (size_t i = 0; i < columns.size(); ++i) {
    fields_[i]->type_ = columns[i].type;
    fields_[i]->origin_ = columns[i].origin;
    fields_[i]->origin_table_ = columns[i].table;
  }
}

// Reads a list such as "Name:D; Id" into keys (Name descending, Id ascending); items are split on
// ';' and blanks around names and directions are trimmed.
result TFDQuery::parse_index(platform::ustring_view text, bool skip_unknown,
                             std::vector<sort_key>& out) const {
  out.clear();
  size_t start = 0;
  // The test uses <= so the item after the last ';' is read; start then passes the end.
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == platform::ustring_view::npos) end = text.size();
    const platform::ustring item = trim_blanks(text.substr(start, end - start));
    start = end + 1;
    // Empty items, as in "A;;B" or a trailing ';', are skipped.
    if (item.empty()) continue;
    sort_key key;
    platform::ustring name = item;
    const size_t colon = item.find(u':');
    if (colon != platform::ustring::npos) {
      name = trim_blanks(platform::ustring_view(item).substr(0, colon));
      const platform::ustring dir = trim_blanks(platform::ustring_view(item).substr(colon + 1));
      // The direction must be A or D in either case; "Name:" with nothing after the colon fails,
      // since an empty direction is neither.
      if (detail::equal_ignore_ascii_case(dir, u"D")) {
        key.descending = true;
      } else if (!detail::equal_ignore_ascii_case(dir, u"A")) {
        return result::failure(
            {}, u"Invalid sort direction '" + dir + u"' in '" + platform::ustring(text) + u"'.");
      }
    }
    key.column = column_of(name);
    if (key.column < 0) {
      // With skip_unknown, a name not among the columns is dropped rather than failing, as Open
      // and Refresh need for names the new columns may lack.
      if (skip_unknown) continue;
      return result::failure({}, u"Field '" + name + u"' not found.");
    }
    out.push_back(key);
  }
  return result::success();
}

result TFDQuery::compile_filter() {
  // When filtering is off, an empty text is compiled, so filter_ holds no condition; names resolve
  // to columns through column_of.
  return filter_.compile(
      filtered_ ? platform::ustring_view(filter_text_) : platform::ustring_view(),
      [this](platform::ustring_view name) { return column_of(name); });
}

// Maps a store row to its position in view_, building the inverse table lazily after any change to
// the view. For view_ {2, 0} over 3 store rows the table is {1, MAX, 0}, so row 1, filtered out,
// gives -1.
int64_t TFDQuery::view_position(uint32_t row) const {
  if (!view_positions_valid_) {
    view_positions_.assign(store_.row_count(), UINT32_MAX);
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i] < view_positions_.size()) view_positions_[view_[i]] = static_cast<uint32_t>(i);
    view_positions_valid_ = true;
  }
  if (row >= view_positions_.size() || view_positions_[row] == UINT32_MAX) return -1;
  return view_positions_[row];
}

// Filters the store rows, then sorts them by order_ with a stable sort, so rows with equal keys
// keep store order even when descending.
void TFDQuery::rebuild_view() {
  view_positions_valid_ = false;
  view_.clear();
  view_.reserve(store_.row_count());
  const bool filtering = filtered_ && !filter_.empty();
  // view_complete_ means every store row is in view_ in rebuilt order; SetFiltered then filters
  // this order in place rather than sorting again.
  view_complete_ = !filtering;
  for (uint32_t row = 0; row < store_.row_count(); ++row)
    if (!filtering || filter_.passes(store_, row)) view_.push_back(row);
  if (order_.empty()) return;
  if (order_.size() == 1) {
    // One key (a header click): each row's cell is looked up once, not at every comparison.
    const sort_key k = order_[0];
    // Each pair holds a row's cell view, read from the store once; the store does not change while
    // the sort runs.
    std::vector<std::pair<row_store::cell_view, uint32_t>> keyed;
    keyed.reserve(view_.size());
    for (uint32_t r : view_) keyed.emplace_back(store_.cell(r, k.column), r);
    std::stable_sort(keyed.begin(), keyed.end(), [&k](const auto& a, const auto& b) {
      const int c = compare_cells(a.first, b.first);
      return k.descending ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) view_[i] = keyed[i].second;
    return;
  }
  // With several keys the first unequal key decides the order, each with its own direction.
  std::stable_sort(view_.begin(), view_.end(), [this](uint32_t a, uint32_t b) {
    for (const sort_key& k : order_) {
      const int c = compare_cells(store_.cell(a, k.column), store_.cell(b, k.column));
      if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
  });
}

// Reports whether view_ is already what rebuild_view would build from its own rows: each passes
// the filter, and each neighbouring pair is in key order, with ties in ascending store row order.
bool TFDQuery::view_in_order() const {
  const bool filtering = filtered_ && !filter_.empty();
  for (size_t i = 0; i < view_.size(); ++i) {
    const uint32_t row = view_[i];
    if (filtering && !filter_.passes(store_, row)) return false;
    if (i == 0) continue;
    const uint32_t before = view_[i - 1];
    int c = 0;
    for (const sort_key& k : order_) {
      c = compare_cells(store_.cell(before, k.column), store_.cell(row, k.column));
      if (k.descending) c = -c;
      if (c != 0) break;
    }
    // Ties must keep store order as the stable sort leaves them: equal keys in view order {5, 3}
    // give false.
    if (c > 0 || (c == 0 && before > row)) return false;
  }
  return true;
}

int64_t TFDQuery::current_row() const {
  // -1 when closed or when pos_ points past the view, as it does in an empty view.
  if (!Active() || pos_ >= view_.size()) return -1;
  return view_[pos_];
}

// After the view is rebuilt, the cursor goes to the old row's new position, or to the first record
// when that row has left the view.
void TFDQuery::move_to_row_again(int64_t row) {
  const int64_t at = row >= 0 ? view_position(static_cast<uint32_t>(row)) : -1;
  set_position(at >= 0 ? static_cast<size_t>(at) : 0);
  notify_dataset_changed();
  scrolled();
}

void TFDQuery::set_position(size_t pos) {
  pos_ = pos;
  // bof and eof are both set only when the view is empty.
  bof_ = view_.empty();
  eof_ = view_.empty();
}

result TFDQuery::Open() {
  // An open dataset is not read again; Refresh does that.
  if (Active()) return result::success();
  row_store store;
  std::vector<column_info> columns;
  // Taken before the read: a commit that lands during the read then shows at the next check.
  const change_stamp stamp = stamp_now();
  result r = fetch(store, columns);
  // On failure the dataset stays closed with its fields as they were.
  if (!r) return r;
  read_stamp_ = stamp;
  posted_changes_ = 0;
  // The fields come first, because compile_filter and parse_index resolve names through them.
  build_fields(columns);
  store_ = std::move(store);
  // A new generation sends bookmarks from any earlier read to their key values.
  ++generation_;
  r = compile_filter();
  // On a filter error the rows are dropped and the state stays inactive, though the new fields
  // remain.
  if (!r) {
    store_.reset(0);
    return r;
  }
  // Names not among the new columns are skipped, and the result is not checked.
  parse_index(index_field_names_, true, order_);
  state_ = TDataSetState::dsBrowse;
  edit_.clear();
  edit_changed_.clear();
  modified_ = false;
  display_recno_ = 0;
  rebuild_view();
  pos_ = 0;
  bof_ = true;
  eof_ = view_.empty();
  notify_active_changed();
  notify_dataset_changed();
  scrolled();
  return result::success();
}

void TFDQuery::Close() {
  if (!Active()) return;
  state_ = TDataSetState::dsInactive;
  edit_.clear();
  edit_changed_.clear();
  modified_ = false;
  store_.reset(0);
  view_.clear();
  view_.shrink_to_fit();
  view_complete_ = false;
  view_positions_valid_ = false;
  view_positions_.clear();
  pos_ = 0;
  bof_ = eof_ = true;
  display_recno_ = 0;
  cached_.reset();
  cached_sql_.clear();
  savepoint_.reset();
  release_.reset();
  ++generation_;
  read_stamp_ = {};
  notify_active_changed();
}

result TFDQuery::SetActive(bool active) {
  if (active) return Open();
  Close();
  return result::success();
}

int TFDQuery::RecNo() const {
  // 1-based; 0 when closed or the view is empty, and a pos_ past the end reads as the last record.
  if (!Active() || view_.empty()) return 0;
  return static_cast<int>(std::min(pos_, view_.size() - 1)) + 1;
}

// Lets each attached source write its pending input into the edit buffer before the record is read
// or posted.
void TFDQuery::UpdateRecord() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  for_each_source([](TDataSource* s) { s->update_data(); });
}

// Leaving a record: a modified edit is posted, an unmodified one cancelled; a failed post stops
// whatever move called this.
result TFDQuery::check_browse_mode() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    return result::success();
  UpdateRecord();
  if (modified_) return Post();
  Cancel();
  return result::success();
}

template <class Step>
result TFDQuery::move(Step step) {
  // Every move posts or cancels a pending edit first, runs its step, then notifies sources and
  // fires AfterScroll.
  if (!Active()) return result::failure({}, kNotOpen);
  if (result r = check_browse_mode(); !r) return r;
  step();
  notify_dataset_changed();
  scrolled();
  return result::success();
}

result TFDQuery::First() {
  return move([this] {
    pos_ = 0;
    bof_ = true;
    eof_ = view_.empty();
  });
}

result TFDQuery::Next() {
  // At the last record eof is set and pos_ stays: with 3 records and pos_ 2, Next leaves pos_ 2
  // with eof true.
  return move([this] {
    eof_ = pos_ + 1 >= view_.size();
    if (!eof_) ++pos_;
    bof_ = view_.empty();
  });
}

result TFDQuery::Prior() {
  return move([this] {
    // At the first record bof is set and pos_ stays at 0.
    bof_ = pos_ == 0 || view_.empty();
    if (!bof_) --pos_;
    eof_ = view_.empty();
  });
}

result TFDQuery::Last() {
  return move([this] {
    // eof is set on reaching the last record.
    pos_ = view_.empty() ? 0 : view_.size() - 1;
    eof_ = true;
    bof_ = view_.empty();
  });
}

result TFDQuery::SetRecNo(int recno) {
  if (!Active()) return result::failure({}, kNotOpen);
  // An empty view returns success at once.
  if (view_.empty()) return result::success();
  if (result r = check_browse_mode(); !r) return r;
  // Out-of-range numbers clamp: 0 gives record 1, and 99 with 10 records gives record 10.
  const int clamped = std::clamp(recno, 1, RecordCount());
  set_position(static_cast<size_t>(clamped - 1));
  notify_dataset_changed();
  scrolled();
  return result::success();
}

// Searches from the top of the view, not from the current record, and stops at the first match.
bool TFDQuery::Locate(platform::ustring_view field, platform::ustring_view value,
                      bool case_insensitive) {
  if (!Active()) return false;
  const int column = column_of(field);
  if (column < 0) return false;
  // The pending edit is posted or cancelled first; if posting fails, nothing is searched.
  if (!check_browse_mode()) return false;
  for (size_t i = 0; i < view_.size(); ++i) {
    const row_store::cell_view cell = store_.cell(view_[i], column);
    bool match;
    if (cell.kind == TValueKind::vkText) {
      match = equal_text(cell.text, value, case_insensitive);
    } else {
      // Non-text cells are compared through their AsString text, so the value "5" finds integer 5.
      match = equal_text(cell.to_value().AsString(), value, case_insensitive);
    }
    if (match) {
      set_position(i);
      notify_dataset_changed();
      scrolled();
      return true;
    }
  }
  return false;
}

// Parses key_fields_ the same way as parse_index, without directions, on every call; unknown names
// are dropped, so "Id;Nope" gives Id's column alone.
std::vector<int> TFDQuery::key_columns() const {
  std::vector<int> keys;
  size_t start = 0;
  while (start <= key_fields_.size()) {
    size_t end = key_fields_.find(u';', start);
    if (end == platform::ustring::npos) end = key_fields_.size();
    const platform::ustring name =
        trim_blanks(platform::ustring_view(key_fields_).substr(start, end - start));
    start = end + 1;
    if (name.empty()) continue;
    if (const int c = column_of(name); c >= 0) keys.push_back(c);
  }
  return keys;
}

std::vector<TValue> TFDQuery::key_of(uint32_t row) const {
  std::vector<TValue> key;
  // The values are copied out of the store, so the key outlives a later read.
  for (int c : key_columns()) key.push_back(store_.value(row, c));
  return key;
}

std::optional<size_t> TFDQuery::find_key(const std::vector<int>& keys,
                                         const std::vector<TValue>& key) const {
  // An empty key, or one whose length no longer matches the key columns, never matches.
  if (key.empty() || keys.size() != key.size()) return std::nullopt;
  // A linear scan in view order; the first row whose key cells all match, by same_value, wins.
  for (size_t i = 0; i < view_.size(); ++i) {
    bool match = true;
    for (size_t k = 0; match && k < keys.size(); ++k)
      match = same_value(store_.cell(view_[i], keys[k]), key[k]);
    if (match) return i;
  }
  return std::nullopt;
}

TBookmark TFDQuery::GetBookmark() const {
  TBookmark b;
  const int64_t row = current_row();
  // With no current row the bookmark stays empty.
  if (row < 0) return b;
  b.row = static_cast<uint32_t>(row);
  // Row and generation locate the record within this read; the key locates it after a refresh.
  b.generation = generation_;
  b.key = key_of(b.row);
  return b;
}

bool TFDQuery::BookmarkValid(const TBookmark& bookmark) const {
  if (!Active() || bookmark.Empty()) return false;
  // Within one read, the row must still be in the view, so a row the filter now hides is not
  // valid.
  if (bookmark.generation == generation_) return view_position(bookmark.row) >= 0;
  return find_key(key_columns(), bookmark.key).has_value();
}

result TFDQuery::GotoBookmark(const TBookmark& bookmark) {
  if (!Active()) return result::failure({}, kNotOpen);
  if (result r = check_browse_mode(); !r) return r;
  std::optional<size_t> pos;
  // The row number is trusted only within the same read; after that the key is looked up again.
  if (bookmark.generation == generation_) {
    if (const int64_t at = view_position(bookmark.row); at >= 0) pos = static_cast<size_t>(at);
  } else {
    pos = find_key(key_columns(), bookmark.key);
  }
  if (!pos) return result::failure({}, u"The bookmark is not valid.");
  set_position(*pos);
  notify_dataset_changed();
  scrolled();
  return result::success();
}

TBookmark TFDQuery::BookmarkAt(int recno) const {
  TBookmark b;
  // Out-of-range record numbers give an empty bookmark.
  if (!Active() || recno < 1 || recno > RecordCount()) return b;
  b.row = view_[static_cast<size_t>(recno - 1)];
  b.generation = generation_;
  b.key = key_of(b.row);
  return b;
}

int TFDQuery::RecNoOf(const TBookmark& bookmark) const {
  if (!Active() || bookmark.Empty()) return 0;
  if (bookmark.generation == generation_) {
    const int64_t at = view_position(bookmark.row);
    // 0 when the bookmarked row is not in the view.
    return at >= 0 ? static_cast<int>(at) + 1 : 0;
  }
  const std::optional<size_t> at = find_key(key_columns(), bookmark.key);
  return at ? static_cast<int>(*at) + 1 : 0;
}

// Chooses the value to show: a display record other than the one being edited shows its stored
// value; otherwise the edit buffer when editing, else the current row. Editing record 3 with
// display record 3 shows edit_; display record 5 shows the fifth view row.
TValue TFDQuery::field_value(int index) const {
  if (!Active() || index < 0 || index >= FieldCount()) return {};
  const bool editing = state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
  if (display_recno_ > 0 && static_cast<size_t>(display_recno_) <= view_.size()) {
    const size_t pos = static_cast<size_t>(display_recno_ - 1);
    if (!(editing && pos == pos_)) return store_.value(view_[pos], index);
  }
  if (editing) return edit_[static_cast<size_t>(index)];
  const int64_t row = current_row();
  return row < 0 ? TValue() : store_.value(static_cast<uint32_t>(row), index);
}

void TFDQuery::append_field_text(int index, platform::ustring& out) const {
  const bool editing = state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
  const int64_t row = current_row();
  // Only a browsed current row takes the direct path below; every other case goes through
  // field_value.
  if (editing || display_recno_ > 0 || row < 0 || index < 0 || index >= FieldCount()) {
    out += field_value(index).AsString();
    return;
  }
  // The cell's text is appended without building a TValue; a null cell appends nothing.
  const row_store::cell_view cell = store_.cell(static_cast<uint32_t>(row), index);
  if (cell.kind == TValueKind::vkText)
    out.append(cell.text);
  else if (cell.kind != TValueKind::vkNull)
    out += cell.to_value().AsString();
}

TValue TFDQuery::field_old_value(int index) const {
  if (!Active() || index < 0 || index >= FieldCount()) return {};
  // A record being inserted has no old value.
  if (state_ == TDataSetState::dsInsert) return {};
  if (state_ == TDataSetState::dsEdit) {
    // While editing, the old value is the stored one, which edits do not touch until Post.
    const int64_t row = current_row();
    return row < 0 ? TValue() : store_.value(static_cast<uint32_t>(row), index);
  }
  return field_value(index);
}

// Converts a value to the field's type before it enters the edit buffer or the database. An empty
// text becomes null for numeric fields, so "" into an integer field stores NULL; a number into a
// text field becomes its text, as 7 becomes "7". Blob and unknown fields, and kinds not listed,
// pass unchanged.
result TFDQuery::coerce(int index, TValue& v) const {
  if (index < 0 || index >= FieldCount()) return result::failure({}, u"Field not found.");
  TField* field = fields_[static_cast<size_t>(index)].get();
  // A read-only field refuses every value.
  if (field->ReadOnly())
    return result::failure({}, u"Field '" + field->FieldName() + u"' cannot be modified.");
  switch (field->DataType()) {
    case TFieldType::ftInteger:
      if (v.Kind() == TValueKind::vkText) {
        if (v.TextValue().empty()) {
          v = TValue();
        } else if (auto i = parse_integer(v.TextValue())) {
          v = TValue::Integer(*i);
        } else {
          return result::failure({}, u"'" + v.TextValue() + u"' is not a valid integer value.");
        }
      }
      break;
    case TFieldType::ftFloat:
      if (v.Kind() == TValueKind::vkText) {
        if (v.TextValue().empty()) {
          v = TValue();
        } else if (auto d = parse_real(v.TextValue())) {
          v = TValue::Real(*d);
        } else {
          return result::failure({}, u"'" + v.TextValue() + u"' is not a valid number.");
        }
      }
      break;
    case TFieldType::ftWideString:
      if (v.Kind() == TValueKind::vkInteger || v.Kind() == TValueKind::vkReal)
        v = TValue::Text(v.AsString());
      break;
    case TFieldType::ftBlob:
    case TFieldType::ftUnknown:
      break;
  }
  return result::success();
}

result TFDQuery::set_field_value(int index, TValue v) {
  if (index < 0 || index >= FieldCount()) return result::failure({}, u"Field not found.");
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    return result::failure({}, u"Dataset not in edit or insert mode.");
  if (result r = coerce(index, v); !r) return r;
  // Only the edit buffer changes; edit_changed_ marks which columns write_update sets.
  edit_[static_cast<size_t>(index)] = std::move(v);
  edit_changed_[static_cast<size_t>(index)] = true;
  modified_ = true;
  // Sources are told which field changed, so they need not redraw the whole record.
  notify_record_changed(fields_[static_cast<size_t>(index)].get());
  return result::success();
}

result TFDQuery::Edit() {
  if (!Active()) return result::failure({}, kNotOpen);
  // Already editing or inserting: nothing changes.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return result::success();
  // An empty view has no row to edit, so editing starts an insert.
  if (view_.empty()) return Insert();
  // The buffer starts as a copy of the current stored row, with no column marked changed.
  edit_ = store_.row_values(view_[pos_]);
  edit_changed_.assign(fields_.size(), false);
  modified_ = false;
  state_ = TDataSetState::dsEdit;
  notify_state_changed();
  return result::success();
}

result TFDQuery::Insert() {
  if (!Active()) return result::failure({}, kNotOpen);
  // A pending edit is posted or cancelled before the new record starts.
  if (result r = check_browse_mode(); !r) return r;
  bool abort = false;
  if (BeforeInsert) BeforeInsert(this, abort);
  // A silent abort: a failure without a message, which callers do not report.
  if (abort) return result::failure({}, {});
  // The new record will go at the cursor's place in the view when posted; it is not in the store
  // until then.
  insert_at_ = view_.empty() ? 0 : pos_;
  edit_.assign(fields_.size(), TValue());
  edit_changed_.assign(fields_.size(), false);
  modified_ = false;
  state_ = TDataSetState::dsInsert;
  notify_state_changed();
  notify_dataset_changed();
  return result::success();
}

result TFDQuery::Append() {
  if (!Active()) return result::failure({}, kNotOpen);
  result r = Insert();
  // Only a successful insert is moved to the end of the view.
  if (r) insert_at_ = view_.size();
  return r;
}

void TFDQuery::Cancel() {
  // Only edit and insert states can be cancelled.
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  state_ = TDataSetState::dsBrowse;
  // The edits lived only in the buffer, so the store needs no undoing.
  edit_.clear();
  edit_changed_.clear();
  modified_ = false;
  notify_state_changed();
  notify_dataset_changed();
  if (AfterCancel) AfterCancel(this);
}

result TFDQuery::Post() {
  if (!Active()) return result::failure({}, kNotOpen);
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    return result::success();
  // Values still pending in sources are gathered before the write.
  UpdateRecord();
  while (true) {
    result r = write_edit();
    if (r) break;
    TDataAction action = TDataAction::daFail;
    // OnPostError can ask for another try; the state is checked again because the handler may have
    // cancelled.
    if (OnPostError) OnPostError(this, r, action);
    if (action == TDataAction::daRetry &&
        (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert))
      continue;
    // On failure the state stays edit or insert with the buffer intact, so the caller can correct
    // and post again.
    return r;
  }
  state_ = TDataSetState::dsBrowse;
  edit_.clear();
  edit_changed_.clear();
  modified_ = false;
  notify_state_changed();
  notify_dataset_changed();
  return result::success();
}

namespace {

// Binds a cell of the rows; an ASCII text goes through `bytes`, kept between calls.
int bind_cell(sqlite3_stmt* s, int index, const row_store::cell_view& cell, std::string& bytes) {
  switch (cell.kind) {
    case TValueKind::vkNull:
      return sqlite3_bind_null(s, index);
    case TValueKind::vkInteger:
      return sqlite3_bind_int64(s, index, cell.integer);
    case TValueKind::vkReal:
      return sqlite3_bind_double(s, index, cell.real);
    case TValueKind::vkText:
      return detail::bind_text(s, index, cell.text, &bytes);
  }
  // Reached only for a kind outside the four listed; callers ignore the code.
  return SQLITE_MISUSE;
}

}  // namespace

// Writes one value into one column of many records in one savepoint, all or none. Each record's
// UPDATE compares every read column, so a record changed elsewhere since the read fails the whole
// batch; on success the store takes the value for the written rows.
result TFDQuery::PostFieldValue(int index, const std::vector<int>& recnos, const TValue& value) {
  if (!Active()) return result::failure({}, kNotOpen);
  TValue v = value;
  // The value is coerced once, before anything else, and the same value goes to every record.
  if (result r = coerce(index, v); !r) return r;
  if (result r = check_browse_mode(); !r) return r;
  // Every record number is checked before anything is written.
  for (const int recno : recnos)
    if (recno < 1 || recno > RecordCount())
      return result::failure({}, u"Record " + platform::int_to_text(recno) + u" is not in view.");
  // An empty list succeeds without opening a savepoint.
  if (recnos.empty()) return result::success();
  const platform::ustring table = update_table();
  if (table.empty())
    return result::failure({}, u"The dataset cannot be updated: its columns come from no table.");
  if (connection_ == nullptr || !connection_->Connected())
    return result::failure({}, kNotConnected);
  sqlite3* db = connection_->Handle();
  // The savepoint makes the whole batch one unit that the failure path below rolls back.
  if (result r = step_kept(db, savepoint_, u"SAVEPOINT kq_post;"); !r) return r;

  update_text& text = update_text_for(table);
  const size_t n = fields_.size();
  // The first n entries mark the set columns, here only index; the second n mark compared columns,
  // 1 for IS and 2 for =.
  std::vector<uint8_t> shape(2 * n, 0);
  shape[static_cast<size_t>(index)] = 1;
  std::vector<int> param(n, 0);  // each compared column's parameter number
  // A key compared by = when it holds a value and by IS when null: the text follows the keys.
  std::vector<uint8_t> keys_held(text.keys.size()), last_keys_held;
  sqlite3_stmt* s = nullptr;
  std::string bytes;
  // The rows written, which take the value once all are.
  std::vector<uint32_t> written;
  written.reserve(recnos.size());
  // A record listed twice is written once.
  std::vector<bool> seen(store_.row_count(), false);
  result outcome = result::success();
  size_t failed_at = 0;
  // In the order of the table where the key tells it (one integer key, most often the rowid),
  // so that each page of the table is read and changed once, not again for every record on it;
  // else in the order given.
  std::vector<std::pair<int64_t, size_t>> order;  // (key, index into recnos)
  order.reserve(recnos.size());
  // Key order is used only for one key column whose cells are all integers; a non-integer key
  // anywhere turns it off, and the rows go in the order given.
  bool by_key = text.keys.size() == 1;
  for (size_t k = 0; k < recnos.size(); ++k) {
    int64_t key = 0;
    if (by_key) {
      const row_store::cell_view cell =
          store_.cell(view_[static_cast<size_t>(recnos[k] - 1)], text.keys[0]);
      by_key = cell.kind == TValueKind::vkInteger;
      key = cell.integer;
    }
    order.emplace_back(key, k);
  }
  if (by_key)
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  // With rowids 30, 10, 20 for records 1, 2, 3, key order writes records 2, 3, 1.
  for (const auto& entry : order) {
    const size_t k = entry.second;
    const uint32_t row = view_[static_cast<size_t>(recnos[k] - 1)];
    if (seen[row]) continue;
    seen[row] = true;
    for (size_t i = 0; i < text.keys.size(); ++i)
      keys_held[i] = store_.cell(row, text.keys[i]).kind != TValueKind::vkNull;
    // The statement text depends only on which keys are null, since non-key columns always use IS;
    // it is rebuilt only when that pattern changes.
    if (s == nullptr || keys_held != last_keys_held) {
      shape_compared(text, row, shape);
      if (result r = kept_statement(db, update_sql(text, shape), s); !r) {
        outcome = r;
        failed_at = k;
        break;
      }
      // Parameter 1 is the new value; compared columns take numbers from 2 in column order, as
      // update_sql writes them. With compared columns 0 and 2 of three, param is {2, 0, 3}.
      int next = 2;
      for (size_t i = 0; i < n; ++i) param[i] = shape[n + i] != 0 ? next++ : 0;
      last_keys_held = keys_held;
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);  // every parameter null
    detail::bind_value(s, 1, v);
    // Only compared columns are bound, with the values read, so the edited column is matched by
    // its old value.
    store_.for_each_cell(row, [&](int column, const row_store::cell_view& cell) {
      if (const int p = param[static_cast<size_t>(column)]; p > 0) bind_cell(s, p, cell, bytes);
    });
    const int rc = sqlite3_step(s);
    const int changes = rc == SQLITE_DONE ? sqlite3_changes(db) : 0;
    // No changed row means the row is gone or changed since the read; more than one means the
    // compared values match several rows.
    if (rc != SQLITE_DONE || changes != 1) {
      outcome = rc != SQLITE_DONE ? result::failure(cached_sql_, detail::error_message(db))
                                  : changed_rows_failure(cached_sql_, changes);
      sqlite3_reset(s);
      failed_at = k;
      break;
    }
    sqlite3_reset(s);
    written.push_back(row);
  }
  bool release_failed = false;
  // The store takes the new values only after the savepoint is released, and only for the rows
  // written.
  if (outcome) {
    const result r = step_kept(db, release_, u"RELEASE kq_post;");
    if (r) {
      posted_changes_ += static_cast<int64_t>(written.size());
      store_.set_values(index, written, v);
      // A column in the sort order marks the view as possibly out of order; the view itself is not
      // rebuilt here.
      column_changed(index);
      notify_dataset_changed();
      return result::success();
    }
    outcome = result::failure(cached_sql_, r.message);
    // When the release fails, the record named is the last one written.
    failed_at = order.back().second;
    release_failed = true;
  }
  // Rolling back to the savepoint and releasing it undoes every row written, so the database again
  // matches the store, which was never changed.
  exec_all(db, u"ROLLBACK TO kq_post;");
  exec_all(db, u"RELEASE kq_post;");
  // Outside a transaction the savepoint was the transaction; end it.
  if (release_failed && !connection_->InTransaction() && sqlite3_get_autocommit(db) == 0)
    exec_all(db, u"ROLLBACK;");
  // As a post of the refused record leaves it: the cursor on it, in edit with the value.
  set_position(static_cast<size_t>(recnos[failed_at] - 1));
  notify_dataset_changed();
  scrolled();
  // Edit copies the stored row, then the refused value replaces the column and is marked changed,
  // so a later Post tries that record again.
  Edit();
  edit_[static_cast<size_t>(index)] = v;
  edit_changed_[static_cast<size_t>(index)] = true;
  modified_ = true;
  TDataAction action = TDataAction::daFail;
  // The handler hears of the failure, but its action is not acted on here.
  if (OnPostError) OnPostError(this, outcome, action);
  return outcome;
}

platform::ustring TFDQuery::update_table() const {
  // An explicit table name wins; otherwise the first field with an origin table names it.
  if (!UpdateTableName.empty()) return UpdateTableName;
  for (const auto& f : fields_)
    if (!f->origin_table_.empty()) return f->origin_table_;
  return {};
}

result TFDQuery::write_edit() {
  const platform::ustring table = update_table();
  if (state_ == TDataSetState::dsEdit) {
    // An edit with no changed column writes nothing and succeeds.
    if (std::find(edit_changed_.begin(), edit_changed_.end(), true) == edit_changed_.end())
      return result::success();
    if (table.empty())
      return result::failure({}, u"The dataset cannot be updated: its columns come from no table.");
    result r = write_update(table);
    if (r) {
      // The whole buffer replaces the stored row; a changed column may break the sort or filter,
      // so the view is marked incomplete without being rebuilt.
      store_.replace_row(view_[pos_], edit_);
      ++posted_changes_;
      view_complete_ = false;
    }
    return r;
  }
  if (table.empty())
    return result::failure({}, u"The dataset cannot be updated: its columns come from no table.");
  result r = write_insert(table);
  if (r) ++posted_changes_;
  return r;
}

// The cached statement text holds only while the read, the table and the key fields stay the same;
// any change clears its shape and SQL.
TFDQuery::update_text& TFDQuery::update_text_for(const platform::ustring& table) {
  update_text& text = update_text_;
  if (text.generation != generation_ || text.table != table || text.key_fields != key_fields_) {
    text = update_text{};
    text.generation = generation_;
    text.table = table;
    text.key_fields = key_fields_;
    text.keys = key_columns();
  }
  return text;
}

void TFDQuery::shape_compared(const update_text& text, uint32_t row,
                              std::vector<uint8_t>& shape) const {
  // Every column of the table read by the dataset takes part, so a row changed by someone else
  // since it was read matches nothing.
  const std::vector<int>& keys = text.keys;
  // Only columns whose origin is in the update table are compared; a non-null key column uses =,
  // every other column IS. With keys {0} and a row (id 7, name null), the compared shape is {2,
  // 1}.
  for (size_t i = 0; i < fields_.size(); ++i) {
    const TField& f = *fields_[i];
    if (f.origin_.empty() || f.origin_table_ != text.table) continue;
    const bool is_key = std::find(keys.begin(), keys.end(), static_cast<int>(i)) != keys.end();
    shape[fields_.size() + i] =
        is_key && store_.cell(row, static_cast<int>(i)).kind != TValueKind::vkNull ? 2 : 1;
  }
}

const platform::ustring& TFDQuery::update_sql(update_text& text, std::vector<uint8_t>& shape) {
  // An unchanged shape reuses the text already built.
  if (shape == text.shape && !text.sql.empty()) return text.sql;
  platform::ustring sql = u"UPDATE " + detail::quote_identifier(text.table) + u" SET ";
  bool first = true;
  // SET lists the marked columns in field order, then WHERE lists compared columns in field order,
  // which is the order write_update and PostFieldValue bind them. With id as key and name changed,
  // the text is UPDATE t SET name = ? WHERE id = ? AND name IS ?, with names quoted.
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!shape[i]) continue;
    if (!first) sql += u", ";
    first = false;
    sql += detail::quote_identifier(fields_[i]->origin_) + u" = ?";
  }
  sql += u" WHERE ";
  first = true;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const uint8_t compared = shape[fields_.size() + i];
    if (compared == 0) continue;
    if (!first) sql += u" AND ";
    first = false;
    // IS also matches NULL to NULL, so a null cell read can still find its row; = never matches
    // NULL.
    sql += detail::quote_identifier(fields_[i]->origin_) + (compared == 2 ? u" = ?" : u" IS ?");
  }
  text.shape = shape;
  text.sql = std::move(sql);
  return text.sql;
}

result TFDQuery::write_update(const platform::ustring& table) {
  const uint32_t row = view_[pos_];
  update_text& text = update_text_for(table);
  std::vector<TValue> params;
  // The parameters are the changed values, then the values as read for the compared columns, in
  // the order of update_sql's text.
  params.reserve(2 * fields_.size());
  std::vector<uint8_t> shape(2 * fields_.size(), 0);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!edit_changed_[i]) continue;
    shape[i] = 1;
    params.push_back(edit_[i]);
  }
  shape_compared(text, row, shape);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (shape[fields_.size() + i] != 0) params.push_back(store_.value(row, static_cast<int>(i)));
  const platform::ustring& sql = update_sql(text, shape);
  int changes = 0;
  result r = run_write(sql, params, &changes);
  if (!r) return r;
  // run_write has already rolled back a count other than one; this turns it into a failure.
  if (changes != 1) return changed_rows_failure(sql, changes);
  return result::success();
}

result TFDQuery::changed_rows_failure(const platform::ustring& sql, int changes) {
  // With changes 0 this reads "Update command updated 0 instead of 1 record."
  return result::failure(
      sql, u"Update command updated " + platform::int_to_text(changes) + u" instead of 1 record.");
}

result TFDQuery::write_insert(const platform::ustring& table) {
  platform::ustring names, marks;
  std::vector<TValue> params;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const TField& f = *fields_[i];
    // Null values are left out, so the table's defaults apply to those columns; columns from other
    // tables or expressions are never written.
    if (edit_[i].IsNull() || f.origin_.empty() || f.origin_table_ != table) continue;
    if (!params.empty()) {
      names += u", ";
      marks += u", ";
    }
    names += detail::quote_identifier(f.origin_);
    marks += u"?";
    params.push_back(edit_[i]);
  }
  // A record with no values to write is inserted with DEFAULT VALUES.
  const platform::ustring sql =
      params.empty() ? u"INSERT INTO " + detail::quote_identifier(table) + u" DEFAULT VALUES"
                     : u"INSERT INTO " + detail::quote_identifier(table) + u" (" + names +
                           u") VALUES (" + marks + u")";
  int changes = 0;
  result r = run_write(sql, params, &changes);
  if (!r) return r;
  if (changes != 1) {
    return result::failure(sql, u"Insert command inserted " + platform::int_to_text(changes) +
                                    u" instead of 1 record.");
  }
  const std::vector<int> keys = key_columns();
  // A single key column left null takes sqlite3_last_insert_rowid, so the new record can be found
  // by key and bookmarked.
  if (keys.size() == 1 && edit_[static_cast<size_t>(keys[0])].IsNull())
    edit_[static_cast<size_t>(keys[0])] =
        TValue::Integer(sqlite3_last_insert_rowid(connection_->Handle()));
  // The new row goes at the end of the store and at insert_at_ in the view, clamped to its length;
  // the view is not re-sorted or filtered, so it is marked incomplete.
  const uint32_t row = store_.append_row(edit_);
  view_complete_ = false;
  const size_t at = std::min(insert_at_, view_.size());
  view_.insert(view_.begin() + static_cast<std::ptrdiff_t>(at), row);
  view_positions_valid_ = false;
  set_position(at);
  return result::success();
}

// Runs a fixed statement of the query's own, prepared at its first use and kept.
result TFDQuery::step_kept(sqlite3* db,
                           std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)>& kept,
                           platform::ustring_view text) {
  // Prepared at first use; after a failed prepare nothing is kept, and the next call prepares
  // again.
  if (!kept) {
    detail::statement_ptr s;
    if (result r = detail::prepare(db, text, s, nullptr); !r) return r;
    kept.reset(s.release());
  }
  sqlite3_stmt* s = kept.get();
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    // Reset after each run, so the same statement can run again.
    sqlite3_reset(s);
    return result::success();
  }
  // The message is taken before the reset.
  const platform::ustring message = detail::error_message(db);
  sqlite3_reset(s);
  return result::failure(platform::ustring(text), message);
}

result TFDQuery::kept_statement(sqlite3* db, const platform::ustring& sql, sqlite3_stmt*& out) {
  // Only one statement is cached, so a different text finalises the previous one first.
  if (!cached_ || cached_sql_ != sql) {
    cached_.reset();
    cached_sql_.clear();
    detail::statement_ptr s;
    result r = detail::prepare(db, sql, s, nullptr);
    if (!r || !s) return result::failure(sql, r ? u"The statement is empty." : r.message);
    cached_.reset(s.release());
    cached_sql_ = sql;
  }
  out = cached_.get();
  return result::success();
}

// Runs one write inside a savepoint and keeps it only when exactly one row changed. A count other
// than one is rolled back, yet success is returned with *changes set, so the caller decides the
// message.
result TFDQuery::run_write(const platform::ustring& sql, const std::vector<TValue>& params,
                           int* changes) {
  if (connection_ == nullptr || !connection_->Connected())
    return result::failure(sql, kNotConnected);
  sqlite3* db = connection_->Handle();
  // A savepoint, so a statement that changed the wrong number of rows changes none.
  if (result r = step_kept(db, savepoint_, u"SAVEPOINT kq_post;"); !r)
    return result::failure(sql, r.message);
  // Rolling back to the savepoint and then releasing it leaves any outer transaction as it was
  // before the write.
  const auto undo = [db]() {
    exec_all(db, u"ROLLBACK TO kq_post;");
    exec_all(db, u"RELEASE kq_post;");
  };
  sqlite3_stmt* s = nullptr;
  if (result r = kept_statement(db, sql, s); !r) {
    undo();
    return r;
  }
  sqlite3_reset(s);
  // Bindings are cleared so no value from an earlier run remains; params bind to 1, 2 and so on.
  sqlite3_clear_bindings(s);
  for (size_t i = 0; i < params.size(); ++i)
    detail::bind_value(s, static_cast<int>(i + 1), params[i]);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) {
    const platform::ustring message = detail::error_message(db);
    sqlite3_reset(s);
    undo();
    return result::failure(sql, message);
  }
  *changes = sqlite3_changes(db);
  sqlite3_reset(s);
  if (*changes != 1) {
    undo();
    return result::success();
  }
  // Releasing the savepoint keeps the change, and commits it when no outer transaction is open.
  if (result r = step_kept(db, release_, u"RELEASE kq_post;"); !r) {
    undo();
    // Outside a transaction the savepoint was the transaction; end it.
    if (!connection_->InTransaction() && sqlite3_get_autocommit(db) == 0)
      exec_all(db, u"ROLLBACK;");
    return result::failure(sql, r.message);
  }
  return result::success();
}

// Reads the query again and keeps the cursor: on the old current row, found by its key, or else at
// the same position clamped to the new view.
result TFDQuery::Refresh() {
  if (!Active()) return result::failure(sql_, kNotOpen);
  if (result r = check_browse_mode(); !r) return r;
  const int64_t old_row = current_row();
  const size_t old_pos = pos_;
  std::vector<TValue> key;
  if (old_row >= 0) key = key_of(static_cast<uint32_t>(old_row));
  row_store store;
  std::vector<column_info> columns;
  const change_stamp stamp = stamp_now();
  // A failed read leaves the old rows and cursor in place.
  if (result r = fetch(store, columns); !r) return r;
  read_stamp_ = stamp;
  posted_changes_ = 0;
  build_fields(columns);
  store_ = std::move(store);
  ++generation_;
  // A filter error does not stop the refresh; it is returned after the new rows are shown.
  const result filter_result = compile_filter();
  parse_index(index_field_names_, true, order_);
  rebuild_view();
  const size_t kept = view_.empty() ? 0 : std::min(old_pos, view_.size() - 1);
  // With no key fields the key is empty, so find_key fails and the old position is used.
  set_position(find_key(key_columns(), key).value_or(kept));
  display_recno_ = 0;
  notify_dataset_changed();
  scrolled();
  return filter_result;
}

change_stamp TFDQuery::stamp_now() const {
  // An empty stamp when tracking is off or there is no connection.
  return TrackChanges && connection_ != nullptr ? connection_->ChangeStamp() : change_stamp{};
}

bool TFDQuery::ChangedSinceRead() const {
  // A closed dataset always counts as changed.
  return !Active() || !read_stamp_.same_as(stamp_now());
}

bool TFDQuery::RowsCurrent() const {
  // True only when the stamp now equals the read's stamp with own_changes advanced by this
  // dataset's posts: read at own_changes 4 with two posts since, it expects 6.
  if (!Active() || !TrackChanges) return false;
  change_stamp expected = read_stamp_;
  expected.own_changes += posted_changes_;
  return expected.same_as(stamp_now());
}

// Changes stored values only, with no SQL; every record number is checked before the store
// changes. The view is not rebuilt until StoredValuesChanged.
result TFDQuery::SetStoredValues(int index, std::vector<std::pair<int, TValue>> values) {
  if (!Active()) return result::failure({}, kNotOpen);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return result::failure({}, u"Dataset in edit or insert mode.");
  if (index < 0 || index >= FieldCount()) return result::failure({}, u"Field not found.");
  std::vector<std::pair<uint32_t, TValue>> rows;
  rows.reserve(values.size());
  for (auto& [recno, value] : values) {
    if (recno < 1 || static_cast<size_t>(recno) > view_.size())
      return result::failure({}, u"No such record.");
    // A text reaches the database well-formed, and so a read gives it.
    if (value.Kind() == TValueKind::vkText && detail::has_surrogate(value.TextValue()))
      value = TValue::Text(detail::well_formed(value.TextValue()));
    rows.emplace_back(view_[static_cast<size_t>(recno - 1)], std::move(value));
  }
  store_.set_values(index, std::move(rows));
  column_changed(index);
  return result::success();
}

// The same value is stored for every listed record, with the same checks as the other overload.
result TFDQuery::SetStoredValues(int index, const std::vector<int>& recnos, const TValue& value) {
  if (!Active()) return result::failure({}, kNotOpen);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return result::failure({}, u"Dataset in edit or insert mode.");
  if (index < 0 || index >= FieldCount()) return result::failure({}, u"Field not found.");
  std::vector<uint32_t> rows;
  rows.reserve(recnos.size());
  for (const int recno : recnos) {
    if (recno < 1 || static_cast<size_t>(recno) > view_.size())
      return result::failure({}, u"No such record.");
    rows.push_back(view_[static_cast<size_t>(recno - 1)]);
  }
  // A text reaches the database well-formed, and so a read gives it.
  if (value.Kind() == TValueKind::vkText && detail::has_surrogate(value.TextValue()))
    store_.set_values(index, rows, TValue::Text(detail::well_formed(value.TextValue())));
  else
    store_.set_values(index, rows, value);
  column_changed(index);
  return result::success();
}

// Call after SetStoredValues, once a batch of stored changes is done.
result TFDQuery::StoredValuesChanged(bool rows_were_current) {
  if (!Active()) return result::failure({}, kNotOpen);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return result::failure({}, u"Dataset in edit or insert mode.");
  // Most changes leave the view as it is: it is rebuilt only when it would differ.
  if (!view_in_order()) {
    const int64_t old_row = current_row();
    const size_t old_pos = pos_;
    rebuild_view();
    // The cursor stays on its store row when that row is still in the view, else keeps its
    // position clamped to the view.
    const int64_t found = old_row >= 0 ? view_position(static_cast<uint32_t>(old_row)) : -1;
    const size_t kept = view_.empty() ? 0 : std::min(old_pos, view_.size() - 1);
    set_position(found >= 0 ? static_cast<size_t>(found) : kept);
  }
  display_recno_ = 0;
  if (rows_were_current) {
    // The data version stays the one of the read: a commit of another connection since the
    // changes still shows.
    const change_stamp now = stamp_now();
    // Only own_changes and rollbacks are brought forward; the data version stays the read's.
    read_stamp_.own_changes = now.own_changes;
    read_stamp_.rollbacks = now.rollbacks;
    posted_changes_ = 0;
  }
  notify_dataset_changed();
  scrolled();
  return result::success();
}

result TFDQuery::SetFilter(platform::ustring text) {
  // The text is kept even while closed or unfiltered, and takes effect on Open or SetFiltered.
  filter_text_ = std::move(text);
  if (!Active() || !filtered_) return result::success();
  if (result r = check_browse_mode(); !r) return r;
  const int64_t row = current_row();
  result r = compile_filter();
  // The view is rebuilt even when compiling fails, and that error is returned afterwards.
  rebuild_view();
  move_to_row_again(row);
  return r;
}

result TFDQuery::SetFiltered(bool filtered) {
  if (filtered == filtered_) return result::success();
  if (Active()) {
    if (result r = check_browse_mode(); !r) return r;
  }
  filtered_ = filtered;
  if (!Active()) return result::success();
  const int64_t row = current_row();
  result r = compile_filter();
  // A filter that does not compile turns filtering off, so the view shows every row and the error
  // is returned.
  if (!r) filtered_ = false;
  // Turning filtering on over a complete view keeps its order and drops the failing rows;
  // otherwise the view is rebuilt.
  if (filtered_ && view_complete_)
    filter_view();
  else
    rebuild_view();
  move_to_row_again(row);
  return r;
}

void TFDQuery::filter_view() {
  // The rows that pass, found in store order (the cells lie in that order); the view keeps the
  // order it has, which is the order a rebuild would sort them into.
  std::vector<bool> passes(store_.row_count(), false);
  // The filter is applied once per store row, not once per view row.
  for (uint32_t row = 0; row < store_.row_count(); ++row) passes[row] = filter_.passes(store_, row);
  std::vector<uint32_t> view;
  view.reserve(view_.size());
  for (const uint32_t r : view_)
    if (passes[r]) view.push_back(r);
  view_ = std::move(view);
  view_positions_valid_ = false;
  view_complete_ = false;
}

// Stored changes to a sort column can break the order, so the view is marked incomplete.
void TFDQuery::column_changed(int index) {
  if (std::any_of(order_.begin(), order_.end(),
                  [index](const sort_key& k) { return k.column == index; }))
    view_complete_ = false;
}

result TFDQuery::SetIndexFieldNames(platform::ustring names) {
  std::vector<sort_key> order;
  // While closed, unknown names are accepted, as they may exist once opened; while open, an
  // unknown name fails and nothing changes.
  if (result r = parse_index(names, !Active(), order); !r) return r;
  if (Active()) {
    if (result r = check_browse_mode(); !r) return r;
  }
  index_field_names_ = std::move(names);
  order_ = std::move(order);
  if (!Active()) return result::success();
  const int64_t row = current_row();
  rebuild_view();
  move_to_row_again(row);
  return result::success();
}

void TFDQuery::SetDisplayRecNo(int recno) {
  // An out-of-range number turns the display record off.
  display_recno_ = (recno > 0 && recno <= RecordCount()) ? recno : 0;
}

void TFDQuery::attach_source(TDataSource* source) {
  // A source attached twice is kept once.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TFDQuery::detach_source(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TFDQuery::notify_dataset_changed() {
  for_each_source([](TDataSource* s) { s->dataset_changed(); });
}
void TFDQuery::notify_record_changed(TField* field) {
  for_each_source([field](TDataSource* s) { s->record_changed(field); });
}
void TFDQuery::notify_state_changed() {
  for_each_source([](TDataSource* s) { s->state_changed(); });
}
void TFDQuery::notify_active_changed() {
  for_each_source([](TDataSource* s) { s->active_changed(); });
}

void TFDQuery::scrolled() {
  // Fires after each move, and after reads and view changes that set the cursor.
  if (AfterScroll) AfterScroll(this);
}

}  // namespace db
