// The column machinery of the status manager, kept apart from the window so that it can be
// reached without a display: which columns the two grids hold for a template, their fields and
// titles, how they are fitted to the window and kept in view, the widened header rectangle of a
// status name, the header click's sort rule and the refill rule of the group and template lists.
//
// Column layout: column 0 is the element name; status k (1-based, 1 to 20 at most) has the four
// columns c = 4(k - 1) + 1 + j for the sub-columns j = 0..3 ("date", "oper", "cont", "subc").
// Bit c of a group's visibility and sort-direction bit vectors belongs to column c. Header
// widths are those of the header grid: column 0 is the name column plus the data grid's
// 12-pixel indicator, a hidden column is -1 wide.
//
// Pure functions; no widget, no host call. Thread: the host's UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kq_core/records.h"
#include "ui/types.h"

namespace sm {

using bits_t = std::vector<bool>;

inline constexpr int kIndicatorWidth = 12;  // the data grid's indicator column
inline constexpr int kDateWidth = 80;
inline constexpr int kTextWidth = 90;    // every other column at build time, the fit's floor
inline constexpr int kNameWidth = 90;    // the name column at build time
inline constexpr int kMaxStatuses = 20;  // the status table's slots
inline constexpr int kRowHeight = 20;    // the header grid's rows

// "date", "oper", "cont", "subc".
extern const std::array<ustring, 4> kSubColumns;

// The statuses the window shows of a template: its first 20 at most.
int shown_statuses(const template_t& t);
// 4 × shown statuses + 1.
int column_count(const template_t& t);
// "st" + two-digit k + "_" + sub-column name, as "st01_date"; k is 1-based.
ustring status_field(int k, int j);
// The columns at c with c mod 4 = 1.
inline bool is_date_column(int c) {
  return c > 0 && c % 4 == 1;
}
// Bit c of the vector; a bit beyond its end reads as clear.
inline bool bit(const bits_t& bits, int c) {
  return c >= 0 && static_cast<size_t>(c) < bits.size() && bits[static_cast<size_t>(c)];
}

// Looks a text key up (the host's get_text).
using text_fn = std::function<ustring(const char* key)>;

// One status column of both grids, as built for a template.
struct column_t {
  ustring field;           // "st01_date"
  ustring title;           // the data grid's title: status name, ":" and the sub-column title
  ustring status;          // header row 0: the status name
  ustring sub_title;       // header row 1: the text of "sts." + sub-column name
  int width = 0;           // 80 for a date column, else 90
  bool read_only = false;  // the date columns
  bool visible = true;
};

// The status columns 1 .. 4n of a template (n at most 20), in column order, visible by the bits.
std::vector<column_t> status_columns(const template_t& t, const bits_t& visible,
                                     const text_fn& text);

// Grows a group's bit vectors to the column count: new visibility bits set, new direction bits
// clear. Bit 0 of the direction bits is set only when the vector is first created, so that an
// in-memory order the query keeps across openings is not contradicted by the arrow.
void prepare_group_bits(bits_t& visible, bits_t& ascending, int columns);

// What a fit of the columns to the scroll box gives.
struct fit_t {
  bool done = false;     // false: nothing to fit (no template statuses, no visible column)
  bool floored = false;  // every non-date column at 90, the box scrolls
  int shared_width = 0;  // w
  int name_width = 0;    // the data grid's name column
  std::vector<int> header_widths;  // 4n + 1 header columns, -1 for hidden ones
  std::vector<int> column_widths;  // the data grid's columns 0 .. 4n
  int grid_client_width = 0;       // the data grid's client width
  int grid_width = 0;              // the data grid's (and the header grid's) width
};

// The geometry the fit reads.
struct fit_input_t {
  int statuses = 0;          // shown statuses of the template
  int grid_frame = 0;        // data grid width - its client width
  int box_width = 0;         // the scroll box's width
  int box_client_width = 0;  // the scroll box's client width
  int line_width = 1;        // the header grid's line width
};

// Shares the width of the scroll box among the visible non-date columns (dates stay 80, the
// name column gets the shared width). Only bits 0 .. 4n count; fits nothing without statuses or
// without a visible non-date column. The shared width is computed in single precision, as the
// class library's floating-point conversion does.
fit_t fit_columns(const fit_input_t& in, const bits_t& visible);

// The data grid's client width for header widths: 12 + Σ (width + line width).
int grid_client_width(const std::vector<int>& header_widths, int line_width);

// left(x): 12 + Σ (width + line width) over header columns 0 .. x-1; 12 for x ≤ 0.
int column_left(const std::vector<int>& header_widths, int line_width, int x);

// The scroll position that keeps column c in view (c = -1 stands for the column count): when
// the column's left or right edge lies outside [scroll_pos, scroll_pos + form width], the
// position becomes left(c) - 17 when that is more than half the form's client width, else 0.
int scroll_to_column(const std::vector<int>& header_widths, int line_width, int c, int scroll_pos,
                     int form_width, int form_client_width);

// The rectangle a status name is drawn in from the cell of header column c (c ≥ 1): widened
// over the status's other visible sub-columns, so every visible sub-column paints the same
// rectangle and the name shows once, centred over them.
ui::TRect status_header_rect(ui::TRect cell, int c, const std::vector<int>& header_widths,
                             const bits_t& visible);

// The header click's sort rule for one group. `column` is clamped to the name column when it is
// not a column of the template; `invert` (a user's click) flips the column's direction bit first.
// Returns the column to sort and whether ascending.
struct sort_t {
  int column = 0;
  bool ascending = true;
};
sort_t header_sort(int32_t& sort_column, bits_t& ascending, int column, int columns, bool invert);

// The group and template lists: items "id. name"; the number before the first "." of an item.
ustring item_text(int32_t id, const ustring& name);
// The decimal number before the first "." of the text; 0 when there is none.
int32_t parse_item_id(ustring_view text);
// The index of the first item whose id is `id`; -1 when none.
int32_t find_item_by_id(int32_t id, const std::vector<ustring>& items);

// The refill of a list: the remembered item is kept when it still exists and still shows the
// window's id; otherwise no item is chosen and the window's id is lost.
struct refill_t {
  int32_t item_index = -1;
  bool kept = false;
};
refill_t refill_choice(int32_t remembered_index, const std::vector<ustring>& items,
                       int32_t current_id);

}  // namespace sm
