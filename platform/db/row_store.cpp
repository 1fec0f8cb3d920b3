/*
 * Implements the compact row store. rows_ gives each row a span in cells_, cells_ holds only
 * non-null cells sorted by column within a span, and texts live in pool_ as offset and length.
 * Rows are built by begin_row, the add_ calls and end_row. Later changes either overwrite cells
 * where they lie or append fresh spans, and they count what they leave behind in garbage_cells_
 * and garbage_text_. set_values makes cells with make_cell and hands them to place_cells, which
 * chooses per-row set_cell, overwrite_in_place or a rebuild of cells_. compact_if_worthwhile
 * copies the live data into fresh buffers once garbage is large enough.
 */
#include "db/row_store.h"

#include <algorithm>
#include <cstring>

namespace db {

// The text is copied out of the pool into an owning string, so the returned value stays valid
// after the store changes.
TValue row_store::cell_view::to_value() const {
  switch (kind) {
    case TValueKind::vkNull:
      return {};
    case TValueKind::vkInteger:
      return TValue::Integer(integer);
    case TValueKind::vkReal:
      return TValue::Real(real);
    case TValueKind::vkText:
      return TValue::Text(platform::ustring(text));
  }
  return {};
}

void row_store::reset(int column_count) {
  // Each buffer is shrunk after clearing so that memory_bytes of an emptied store drops. The
  // garbage counters restart because no stale cells or texts remain.
  column_count_ = column_count;
  rows_.clear();
  rows_.shrink_to_fit();
  cells_.clear();
  cells_.shrink_to_fit();
  pool_.clear();
  pool_.shrink_to_fit();
  garbage_cells_ = 0;
  garbage_text_ = 0;
  shared_text_ = 0;
}

void row_store::begin_row() {
  // end_row measures the row from this index, so nothing else may append cells between begin_row
  // and end_row.
  row_first_ = static_cast<uint32_t>(cells_.size());
}

void row_store::add_integer(int column, int64_t v) {
  cells_.push_back({0, static_cast<uint16_t>(column), TValueKind::vkInteger, v});
}

void row_store::add_real(int column, double v) {
  // The double's bit pattern travels in the int64 payload; view_of copies it back the same way.
  int64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  cells_.push_back({0, static_cast<uint16_t>(column), TValueKind::vkReal, bits});
}

void row_store::add_text(int column, const char16_t* text, size_t length) {
  // The text is appended to the pool with no terminator; the cell keeps its offset and length.
  const int64_t offset = static_cast<int64_t>(pool_.size());
  pool_.insert(pool_.end(), text, text + length);
  cells_.push_back(
      {static_cast<uint32_t>(length), static_cast<uint16_t>(column), TValueKind::vkText, offset});
}

void row_store::add_ascii_text(int column, const unsigned char* bytes, size_t length) {
  const int64_t offset = static_cast<int64_t>(pool_.size());
  // Each byte is widened to one code unit by the insert, which is why the bytes must be ASCII.
  pool_.insert(pool_.end(), bytes, bytes + length);
  cells_.push_back(
      {static_cast<uint32_t>(length), static_cast<uint16_t>(column), TValueKind::vkText, offset});
}

uint32_t row_store::end_row() {
  // The count is the number of cells appended since begin_row; the row number is its index, so the
  // third row appended gets 2.
  rows_.push_back({row_first_, static_cast<uint32_t>(cells_.size()) - row_first_});
  return static_cast<uint32_t>(rows_.size() - 1);
}

void row_store::add_value(int column, const TValue& v) {
  switch (v.Kind()) {
    // A null adds no cell: a column with no cell reads back as null.
    case TValueKind::vkNull:
      break;
    case TValueKind::vkInteger:
      add_integer(column, v.IntegerValue());
      break;
    case TValueKind::vkReal:
      add_real(column, v.RealValue());
      break;
    case TValueKind::vkText:
      add_text(column, v.TextValue().data(), v.TextValue().size());
      break;
  }
}

void row_store::shrink_to_fit() {
  rows_.shrink_to_fit();
  cells_.shrink_to_fit();
  pool_.shrink_to_fit();
}

uint32_t row_store::append_row(const std::vector<TValue>& values) {
  begin_row();
  // Values beyond column_count_ are ignored, and a short vector leaves the remaining columns null.
  // c rises, so the cells stay in column order.
  for (size_t c = 0; c < values.size() && static_cast<int>(c) < column_count_; ++c)
    add_value(static_cast<int>(c), values[c]);
  return end_row();
}

void row_store::replace_row(uint32_t row, const std::vector<TValue>& values) {
  // The row must exist. Its old cells stay in cells_ and are counted as garbage, and new cells are
  // appended. The row keeps its number by repointing its span.
  row_t& old = rows_[row];
  for (uint32_t i = old.first; i < old.first + old.count; ++i)
    if (cells_[i].kind == TValueKind::vkText) garbage_text_ += cells_[i].length;
  garbage_cells_ += old.count;
  begin_row();
  for (size_t c = 0; c < values.size() && static_cast<int>(c) < column_count_; ++c)
    add_value(static_cast<int>(c), values[c]);
  rows_[row] = {row_first_, static_cast<uint32_t>(cells_.size()) - row_first_};
  compact_if_worthwhile();
}

row_store::cell_t row_store::make_cell(int column, const TValue& v) {
  cell_t c{0, static_cast<uint16_t>(column), v.Kind(), 0};
  switch (v.Kind()) {
    case TValueKind::vkNull:
      break;
    case TValueKind::vkInteger:
      c.payload = v.IntegerValue();
      break;
    case TValueKind::vkReal: {
      const double real = v.RealValue();
      std::memcpy(&c.payload, &real, sizeof real);
      break;
    }
    case TValueKind::vkText:
      c.payload = static_cast<int64_t>(pool_.size());
      c.length = static_cast<uint32_t>(v.TextValue().size());
      pool_.insert(pool_.end(), v.TextValue().begin(), v.TextValue().end());
      break;
  }
  return c;
}

// An out-of-range column changes nothing. Each value becomes a cell first, with any text already
// in the pool, before placement.
void row_store::set_values(int column, std::vector<std::pair<uint32_t, TValue>> values) {
  if (column < 0 || column >= column_count_) return;
  std::vector<std::pair<uint32_t, cell_t>> cells;
  cells.reserve(values.size());
  for (const auto& [row, v] : values) cells.emplace_back(row, make_cell(column, v));
  place_cells(column, std::move(cells));
}

void row_store::set_values(int column, const std::vector<uint32_t>& rows, const TValue& v) {
  if (column < 0 || column >= column_count_ || rows.empty()) return;
  // The text goes into the pool once, and every row's cell points at it.
  const cell_t cell = make_cell(column, v);
  // One copy goes in the pool, but compaction gives each cell its own. Five rows given a 10-unit
  // text add 10 to the pool and 40 here, so compaction expects 50 units.
  shared_text_ += (rows.size() - 1) * cell.length;
  std::vector<std::pair<uint32_t, cell_t>> cells;
  cells.reserve(rows.size());
  for (const uint32_t row : rows) cells.emplace_back(row, cell);
  place_cells(column, std::move(cells));
}

void row_store::place_cells(int column, std::vector<std::pair<uint32_t, cell_t>> values) {
  // With fewer than one value per 8 rows, each row is edited on its own. For 1000 rows, 124 values
  // take this path (992 < 1000), and 125 values do not.
  if (values.size() * 8 < rows_.size()) {
    // Few rows: each changes where it lies, or moves to the end with its cell added or dropped.
    const auto by_row = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The sort is stable, so among duplicates for a row the last one given stays last; the loop
    // below keeps only that one.
    if (!std::is_sorted(values.begin(), values.end(), by_row))
      std::stable_sort(values.begin(), values.end(), by_row);
    // set_cell may copy a whole row plus one cell to the end of cells_ while reading cells_
    // itself. Reserving the worst case first keeps those reads from dangling after a reallocation.
    // Growth is at least 1.5 times the current size.
    size_t room = cells_.size();
    for (const auto& [row, c] : values)
      if (row < rows_.size()) room += rows_[row].count + 1;
    if (cells_.capacity() < room) cells_.reserve(std::max(room, cells_.size() + cells_.size() / 2));
    for (size_t k = 0; k < values.size(); ++k) {
      if (k + 1 < values.size() && values[k + 1].first == values[k].first) continue;
      if (values[k].first < rows_.size()) set_cell(values[k].first, column, values[k].second);
    }
    compact_if_worthwhile();
    return;
  }
  // Many rows: each row's value (the last given for it) found by the row, without a sort, and
  // the rows walked in their order.
  std::vector<uint32_t> value_of(rows_.size(), kNoValue);
  for (size_t k = 0; k < values.size(); ++k)
    if (values[k].first < rows_.size()) value_of[values[k].first] = static_cast<uint32_t>(k);
  // Overwriting in place avoids rebuilding cells_ when no row changes length.
  if (overwrite_in_place(column, values, value_of)) {
    compact_if_worthwhile();
    return;
  }
  // Only the live spans are copied, row by row, so garbage cells vanish here; texts left in the
  // pool stay counted in garbage_text_.
  std::vector<cell_t> cells;
  cells.reserve(cells_.size() - garbage_cells_ + values.size());
  for (uint32_t row = 0; row < rows_.size(); ++row) {
    row_t& r = rows_[row];
    const uint32_t first = static_cast<uint32_t>(cells.size());
    const cell_t* v = value_of[row] == kNoValue ? nullptr : &values[value_of[row]].second;
    bool placed = v == nullptr;
    for (uint32_t i = r.first; i < r.first + r.count; ++i) {
      const cell_t& c = cells_[i];
      // The value goes before the first cell whose column is at or past the target, which keeps
      // the order. An existing cell of that column is dropped, and a null value just removes it.
      if (!placed && c.column >= column) {
        placed = true;
        if (v->kind != TValueKind::vkNull) cells.push_back(*v);
        if (c.column == column) {
          if (c.kind == TValueKind::vkText) garbage_text_ += c.length;
          continue;
        }
      }
      cells.push_back(c);
    }
    // The target column lies past every cell of the row, so its cell goes last.
    if (!placed && v->kind != TValueKind::vkNull) cells.push_back(*v);
    r = {first, static_cast<uint32_t>(cells.size()) - first};
  }
  cells_ = std::move(cells);
  garbage_cells_ = 0;
  compact_if_worthwhile();
}

bool row_store::overwrite_in_place(int column,
                                   const std::vector<std::pair<uint32_t, cell_t>>& values,
                                   const std::vector<uint32_t>& value_of) {
  // Where each row named holds the column's cell; the rows stay as they are unless every one
  // does and gets a value.
  std::vector<std::pair<uint32_t, uint32_t>> at;  // {cell, value}
  at.reserve(values.size());
  // Every row is checked before any cell is written, so a false return leaves the store untouched.
  // A null value or a missing cell would change a row's length.
  for (uint32_t row = 0; row < rows_.size(); ++row) {
    const uint32_t k = value_of[row];
    if (k == kNoValue) continue;
    if (values[k].second.kind == TValueKind::vkNull) return false;
    const cell_t* it = find_cell(rows_[row], column);
    if (it == nullptr || it->kind == TValueKind::vkNull) return false;
    at.emplace_back(static_cast<uint32_t>(it - cells_.data()), k);
  }
  for (const auto& [cell, k] : at) {
    cell_t& old = cells_[cell];
    // The replaced text stays in the pool as garbage.
    if (old.kind == TValueKind::vkText) garbage_text_ += old.length;
    old = values[k].second;
  }
  return true;
}

void row_store::set_cell(uint32_t row, int column, const cell_t& added) {
  const row_t r = rows_[row];
  const cell_t* begin = cells_.data() + r.first;
  const cell_t* end = begin + r.count;
  // Binary search over the row's column-sorted cells. For columns {1,4,7} and column 5, at is 2.
  const uint32_t at = static_cast<uint32_t>(
      std::lower_bound(begin, end, column,
                       [](const cell_t& c, int col) { return c.column < col; }) -
      begin);
  const bool present = at < r.count && begin[at].column == column;
  if (present && begin[at].kind == TValueKind::vkText) garbage_text_ += begin[at].length;
  // A cell that exists and a non-null value are swapped where they lie; an absent cell with a null
  // value needs nothing.
  if (present && added.kind != TValueKind::vkNull) {
    cells_[r.first + at] = added;
    return;
  }
  if (!present && added.kind == TValueKind::vkNull) return;
  // The caller made room: the copies read cells that stay where they are.
  const uint32_t first = static_cast<uint32_t>(cells_.size());
  for (uint32_t i = 0; i < at; ++i) cells_.push_back(cells_[r.first + i]);
  if (added.kind != TValueKind::vkNull) cells_.push_back(added);
  for (uint32_t i = present ? at + 1 : at; i < r.count; ++i) cells_.push_back(cells_[r.first + i]);
  garbage_cells_ += r.count;
  rows_[row] = {first, static_cast<uint32_t>(cells_.size()) - first};
}

const row_store::cell_t* row_store::find_cell(const row_t& r, int column) const {
  const cell_t* begin = cells_.data() + r.first;
  // The leading columns mostly hold values: the cell of a column is then at its own index.
  if (static_cast<uint32_t>(column) < r.count && begin[column].column == column)
    return begin + column;
  const cell_t* end = begin + r.count;
  const cell_t* it =
      std::lower_bound(begin, end, column, [](const cell_t& c, int col) { return c.column < col; });
  return it == end || it->column != column ? nullptr : it;
}

row_store::cell_view row_store::cell(uint32_t row, int column) const {
  // A missing row or cell gives a null view.
  if (row >= rows_.size()) return cell_view{};
  const cell_t* c = find_cell(rows_[row], column);
  return c == nullptr ? cell_view{} : view_of(*c);
}

std::vector<TValue> row_store::row_values(uint32_t row) const {
  // Columns without a cell, and every column of a missing row, are default (null) values.
  std::vector<TValue> values(static_cast<size_t>(column_count_));
  if (row >= rows_.size()) return values;
  for (int c = 0; c < column_count_; ++c) values[static_cast<size_t>(c)] = value(row, c);
  return values;
}

size_t row_store::memory_bytes() const {
  // Capacities are counted, so spare room from appending shows until shrink_to_fit.
  return rows_.capacity() * sizeof(row_t) + cells_.capacity() * sizeof(cell_t) +
         pool_.capacity() * sizeof(char16_t);
}

void row_store::compact_if_worthwhile() {
  const size_t live = cells_.size() - garbage_cells_;
  const size_t all_text = pool_.size() + shared_text_;
  const size_t live_text = all_text > garbage_text_ ? all_text - garbage_text_ : 0;
  // Compaction runs only when garbage cells reach 4096 and the live count, or garbage text reaches
  // 4096 and the live text. 10000 live cells with 5000 garbage are kept; with 12000 garbage they
  // are compacted.
  if ((garbage_cells_ < 4096 || garbage_cells_ < live) &&
      (garbage_text_ < 4096 || garbage_text_ < live_text))
    return;
  std::vector<cell_t> cells;
  std::vector<char16_t> pool;
  cells.reserve(live);
  pool.reserve(live_text);
  for (row_t& r : rows_) {
    const uint32_t first = static_cast<uint32_t>(cells.size());
    for (uint32_t i = r.first; i < r.first + r.count; ++i) {
      cell_t c = cells_[i];
      if (c.kind == TValueKind::vkText) {
        const int64_t offset = static_cast<int64_t>(pool.size());
        // Each cell gets its own copy of its text, so shared texts are split and shared_text_
        // returns to 0.
        pool.insert(pool.end(), pool_.begin() + c.payload, pool_.begin() + c.payload + c.length);
        c.payload = offset;
      }
      cells.push_back(c);
    }
    // Every cell of a span is copied, so only the start moves and count stays.
    r.first = first;
  }
  cells_ = std::move(cells);
  pool_ = std::move(pool);
  garbage_cells_ = 0;
  garbage_text_ = 0;
  shared_text_ = 0;
}

}  // namespace db
