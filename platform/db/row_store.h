// db::row_store: the rows of an open dataset, held compactly. Only non-null cells take space:
// 16 bytes each, their texts in one shared UTF-16 pool. A row of 86 columns of which 9 hold a
// value costs 9 cells plus its texts, so a 100,000-row result stays in the tens of megabytes.
//
// Rows are numbered in fetch order and keep their number for the store's life; replacing a row's
// values (after a post) appends new cells and leaves the old ones as garbage, as does a new value
// of a text cell; the garbage is compacted away once it outweighs the live cells or texts. The
// cells of one value given to many rows share its text in the pool.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "db/value.h"
#include "rtl/ustring.h"

namespace db {

class row_store {
 public:
  // A read-only view of one cell; the text points into the store's pool and is valid until the
  // store changes.
  struct cell_view {
    TValueKind kind = TValueKind::vkNull;
    int64_t integer = 0;
    double real = 0;
    platform::ustring_view text;

    TValue to_value() const;
  };

  // Empties the store for rows of the given number of columns.
  void reset(int column_count);

  int column_count() const { return column_count_; }
  uint32_t row_count() const { return static_cast<uint32_t>(rows_.size()); }

  // Appends a row cell by cell: begin_row, then the non-null cells in increasing column order,
  // then end_row, which returns the row's number.
  void begin_row();
  void add_integer(int column, int64_t v);
  void add_real(int column, double v);
  void add_text(int column, const char16_t* text, size_t length);
  // A text whose bytes are all ASCII, each byte one code unit.
  void add_ascii_text(int column, const unsigned char* bytes, size_t length);
  uint32_t end_row();

  // Gives back the spare capacity left by appending; for the end of a fetch.
  void shrink_to_fit();

  // Appends a row from one value per column.
  uint32_t append_row(const std::vector<TValue>& values);
  // Gives an existing row new values (one per column).
  void replace_row(uint32_t row, const std::vector<TValue>& values);
  // Gives one column of existing rows new values, {row, value} each (the last value of a row
  // wins), in one pass over the cells, or in place when few rows change.
  void set_values(int column, std::vector<std::pair<uint32_t, TValue>> values);
  // The same with one value for all the rows.
  void set_values(int column, const std::vector<uint32_t>& rows, const TValue& v);

  cell_view cell(uint32_t row, int column) const;
  // Calls f(column, cell_view) for each non-null cell of the row in increasing column order: one
  // pass over the row, for walks that read most of its cells.
  template <class F>
  void for_each_cell(uint32_t row, F&& f) const {
    if (row >= rows_.size()) return;
    const row_t& r = rows_[row];
    for (uint32_t i = r.first; i < r.first + r.count; ++i) {
      const cell_t& c = cells_[i];
      if (c.kind != TValueKind::vkNull) f(static_cast<int>(c.column), view_of(c));
    }
  }
  TValue value(uint32_t row, int column) const { return cell(row, column).to_value(); }
  // All values of a row, one per column.
  std::vector<TValue> row_values(uint32_t row) const;

  // Bytes held by the store's buffers (capacity, not just size).
  size_t memory_bytes() const;

 private:
  struct cell_t {
    uint32_t length = 0;  // text length in code units
    uint16_t column = 0;
    TValueKind kind = TValueKind::vkNull;
    int64_t payload = 0;  // the integer, the real's bits, or the text's offset in the pool
  };
  static_assert(sizeof(cell_t) == 16);
  struct row_t {
    uint32_t first = 0;  // index of the row's first cell
    uint32_t count = 0;  // number of cells, in increasing column order
  };

  // The row's cell of the column; null when the row holds none.
  const cell_t* find_cell(const row_t& r, int column) const;
  cell_view view_of(const cell_t& c) const {
    cell_view view;
    view.kind = c.kind;
    switch (c.kind) {
      case TValueKind::vkNull:
        break;
      case TValueKind::vkInteger:
        view.integer = c.payload;
        break;
      case TValueKind::vkReal:
        std::memcpy(&view.real, &c.payload, sizeof view.real);
        break;
      case TValueKind::vkText:
        view.text = platform::ustring_view(pool_.data() + c.payload, c.length);
        break;
    }
    return view;
  }
  void add_value(int column, const TValue& v);
  // A cell for the value, its text appended to the pool.
  cell_t make_cell(int column, const TValue& v);
  // set_values with the cells made, {row, cell} each.
  void place_cells(int column, std::vector<std::pair<uint32_t, cell_t>> values);
  // place_cells when every row named holds a cell of the column and gets a value: each cell is
  // overwritten where it lies. False, changing nothing, otherwise.
  // value_of[row]: the index in `values` of the row's value, kNoValue for none.
  static constexpr uint32_t kNoValue = UINT32_MAX;
  bool overwrite_in_place(int column, const std::vector<std::pair<uint32_t, cell_t>>& values,
                          const std::vector<uint32_t>& value_of);
  // place_cells for one row, the cells given room for the row and one more cell first.
  void set_cell(uint32_t row, int column, const cell_t& added);
  void compact_if_worthwhile();

  int column_count_ = 0;
  std::vector<row_t> rows_;
  std::vector<cell_t> cells_;
  std::vector<char16_t> pool_;
  uint32_t row_first_ = 0;  // first cell of the row being appended
  size_t garbage_cells_ = 0;
  size_t garbage_text_ = 0;
  // Text the cells sharing a text of the pool would take beyond it, had each its own.
  size_t shared_text_ = 0;
};

}  // namespace db
