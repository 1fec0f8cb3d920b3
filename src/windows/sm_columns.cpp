/*
 * Holds the status manager's column arithmetic. It builds column descriptors for a template's
 * statuses, grows a group's visibility and direction bits, fits the column widths to the scroll
 * box, and computes column edges and scroll positions. It also widens a status name's header cell,
 * resolves a header click's sort and parses the "id. name" list items. The functions share only
 * the layout c = 4(k - 1) + 1 + j and the bit vectors the caller passes. The header widths from
 * fit_columns feed column_left, scroll_to_column and status_header_rect.
 */
#include "windows/sm_columns.h"

#include <algorithm>
#include <cmath>

namespace sm {

const std::array<ustring, 4> kSubColumns = {u"date", u"oper", u"cont", u"subc"};

int shown_statuses(const template_t& t) {
  return static_cast<int>(std::min<size_t>(t.statuses.size(), kMaxStatuses));
}

int column_count(const template_t& t) {
  return 4 * shown_statuses(t) + 1;
}

ustring status_field(int k, int j) {
  ustring name = u"st";
  // Only the last two decimal digits of k and the low two bits of j are used; for example, k = 3
  // and j = 1 give "st03_oper".
  name.push_back(static_cast<char16_t>(u'0' + k / 10 % 10));
  name.push_back(static_cast<char16_t>(u'0' + k % 10));
  name.push_back(u'_');
  return name + kSubColumns[static_cast<size_t>(j & 3)];
}

std::vector<column_t> status_columns(const template_t& t, const bits_t& visible,
                                     const text_fn& text) {
  std::array<ustring, 4> titles;
  // The four sub-column titles are looked up once, with keys such as "sts.date", and shared by
  // every status.
  for (size_t j = 0; j < 4; ++j) {
    const std::string key = "sts." + platform::to_utf8(kSubColumns[j]);
    titles[j] = text(key.c_str());
  }
  std::vector<column_t> out;
  const int n = shown_statuses(t);
  out.reserve(static_cast<size_t>(4 * n));
  for (int k = 1; k <= n; ++k) {
    const ustring& name = t.statuses[static_cast<size_t>(k - 1)].name;
    for (int j = 0; j < 4; ++j) {
      // For example, status k = 2 with sub-column j = 3 lands at column 4·1 + 1 + 3 = 8.
      const int c = 4 * (k - 1) + 1 + j;
      column_t col;
      col.field = status_field(k, j);
      col.title = name + u":" + titles[static_cast<size_t>(j)];
      col.status = name;
      col.sub_title = titles[static_cast<size_t>(j)];
      col.width = j == 0 ? kDateWidth : kTextWidth;
      col.read_only = j == 0;
      col.visible = bit(visible, c);
      out.push_back(std::move(col));
    }
  }
  return out;
}

void prepare_group_bits(bits_t& visible, bits_t& ascending, int columns) {
  const size_t n = static_cast<size_t>(std::max(columns, 1));
  if (visible.size() < n) visible.resize(n, true);
  // Bit 0 is set on every call, even when the vector already had it.
  visible[0] = true;
  const bool created = ascending.empty();
  if (ascending.size() < n) ascending.resize(n, false);
  if (created) ascending[0] = true;
}

int grid_client_width(const std::vector<int>& header_widths, int line_width) {
  // Starts from the 12-pixel indicator; a hidden column's -1 plus a line width of 1 adds nothing.
  int sum = kIndicatorWidth;
  for (int w : header_widths) sum += w + line_width;
  return sum;
}

fit_t fit_columns(const fit_input_t& in, const bits_t& visible) {
  fit_t fit;
  const int n = std::clamp(in.statuses, 0, kMaxStatuses);
  if (n == 0) return fit;
  const int columns = 4 * n + 1;
  // v counts the visible columns and d the visible date columns among them; only the v - d others
  // share the width.
  int v = 0, d = 0;
  for (int c = 0; c < columns; ++c) {
    if (!bit(visible, c)) continue;
    ++v;
    if (is_date_column(c)) ++d;
  }
  // Bit 0 is always set; a vector that lacks it (never prepared) fits nothing either.
  if (v - d <= 0) return fit;
  const int fixed = in.grid_frame + kDateWidth * d + (v + 1) * in.line_width + kIndicatorWidth;
  int w = kTextWidth;
  // The test uses the box's outer width but the share uses its client width; when the columns at
  // 90 would not fit, each stays at 90.
  if ((v - d) * kTextWidth + fixed > in.box_width) {
    fit.floored = true;
  } else {
    // The reciprocal in double, rounded to single; the product in single.
    const float reciprocal = static_cast<float>(1.0 / (v - d));
    const float share = static_cast<float>(in.box_client_width - fixed) * reciprocal;
    w = static_cast<int>(std::trunc(share));
  }
  fit.shared_width = w;
  fit.header_widths.assign(static_cast<size_t>(columns), -1);
  fit.column_widths.assign(static_cast<size_t>(columns), 0);
  // Header column 0 also spans the data grid's indicator.
  fit.header_widths[0] = w + kIndicatorWidth;
  fit.column_widths[0] = w;
  for (int c = 1; c < columns; ++c) {
    const int width = is_date_column(c) ? kDateWidth : w;
    fit.column_widths[static_cast<size_t>(c)] = width;
    fit.header_widths[static_cast<size_t>(c)] = bit(visible, c) ? width : -1;
  }
  fit.grid_client_width = grid_client_width(fit.header_widths, in.line_width);
  fit.grid_width = fit.grid_client_width + in.grid_frame;
  // Truncating the share can leave a gap, which column 0 absorbs; a 3-pixel gap widens the name
  // column by 3.
  if (!fit.floored && in.box_client_width != fit.grid_width) {
    // The grid ends exactly at the box's right edge.
    const int diff = in.box_client_width - fit.grid_width;
    fit.header_widths[0] += diff;
    fit.column_widths[0] += diff;
    fit.grid_client_width += diff;
    fit.grid_width += diff;
  }
  fit.name_width = fit.column_widths[0];
  fit.done = true;
  return fit;
}

int column_left(const std::vector<int>& header_widths, int line_width, int x) {
  int left = kIndicatorWidth;
  // x beyond the vector is clamped to its size, and x ≤ 0 sums nothing.
  const int last = std::min<int>(x, static_cast<int>(header_widths.size()));
  for (int i = 0; i < last; ++i) left += header_widths[static_cast<size_t>(i)] + line_width;
  return left;
}

int scroll_to_column(const std::vector<int>& header_widths, int line_width, int c, int scroll_pos,
                     int form_width, int form_client_width) {
  // c = -1 measures from the end of the last column.
  if (c == -1) c = static_cast<int>(header_widths.size());
  const int left = column_left(header_widths, line_width, c);
  const int right = column_left(header_widths, line_width, c + 1);
  // A column that lies fully inside the window keeps the position. Otherwise the position moves 17
  // pixels before the column's left edge, or to 0 when that point is not past half the client
  // width.
  if (left >= scroll_pos && right <= scroll_pos + form_width) return scroll_pos;
  return left - 17 > form_client_width / 2 ? left - 17 : 0;
}

ui::TRect status_header_rect(ui::TRect cell, int c, const std::vector<int>& header_widths,
                             const bits_t& visible) {
  const auto W = [&](int x) {
    if (!bit(visible, x) || x < 0 || static_cast<size_t>(x) >= header_widths.size()) return 0;
    return header_widths[static_cast<size_t>(x)];
  };
  // c % 4 gives the sub-column. The date column (1) widens right over the three after it, the last
  // sub-column (0) widens left over the three before it, and 2 and 3 widen both ways. Hidden or
  // out-of-range neighbours add 0 through W.
  switch (c % 4) {
    case 1:
      cell.right += W(c + 1) + W(c + 2) + W(c + 3) + 3;
      break;
    case 2:
      cell.left -= W(c - 1) + 1;
      cell.right += W(c + 1) + W(c + 2) + 2;
      break;
    case 3:
      cell.left -= W(c - 1) + W(c - 2) + 2;
      cell.right += W(c + 1) + 1;
      break;
    default:
      cell.left -= W(c - 1) + W(c - 2) + W(c - 3) + 3;
      break;
  }
  return cell;
}

sort_t header_sort(int32_t& sort_column, bits_t& ascending, int column, int columns, bool invert) {
  if (column < 0 || column >= columns) column = 0;
  // Missing direction bits are added clear, so the first click on a newly added column flips it to
  // ascending.
  if (ascending.size() < static_cast<size_t>(columns))
    ascending.resize(static_cast<size_t>(columns));
  sort_column = column;
  const size_t c = static_cast<size_t>(column);
  if (invert) ascending[c] = !ascending[c];
  return {column, ascending[c]};
}

ustring item_text(int32_t id, const ustring& name) {
  return platform::int_to_text(id) + u". " + name;
}

int32_t parse_item_id(ustring_view text) {
  const size_t dot = text.find(u'.');
  const ustring_view digits = text.substr(0, dot == ustring_view::npos ? text.size() : dot);
  // More than ten digits cannot fit 32 bits. Up to ten digits are summed in 64 bits and rejected
  // above INT32_MAX, so "4294967295. x" gives 0.
  if (digits.empty() || digits.size() > 10) return 0;
  int64_t value = 0;
  for (char16_t u : digits) {
    if (u < u'0' || u > u'9') return 0;
    value = value * 10 + (u - u'0');
  }
  return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

int32_t find_item_by_id(int32_t id, const std::vector<ustring>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (parse_item_id(items[i]) == id) return static_cast<int32_t>(i);
  return -1;
}

refill_t refill_choice(int32_t remembered_index, const std::vector<ustring>& items,
                       int32_t current_id) {
  // The remembered index is kept only when it is in range and its item still parses to current_id;
  // a default refill_t means no item is chosen.
  if (remembered_index < 0 || static_cast<size_t>(remembered_index) >= items.size()) return {};
  if (parse_item_id(items[static_cast<size_t>(remembered_index)]) != current_id) return {};
  return {remembered_index, true};
}

}  // namespace sm
