/*
 * Implements the group editor's sort. fold_case maps one UTF-16 code unit to its lower-case
 * partner by fixed range rules, and compare_folded compares two texts unit by unit through it.
 * gm_sort_order builds a permutation of the row indices: it picks numeric keys, padded-text keys
 * or cell texts for the sort column, and breaks ties on all four cells.
 */
#include "windows/gm_sort.h"

#include <algorithm>
#include <numeric>

#include "kq_core/helpers.h"

char16_t fold_case(char16_t c) {
  // In Basic Latin only 'A' to 'Z' change, each shifted by 0x20, so 'Q' becomes 'q'.
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c < 0x100) {
    if (c == 0xB5) return 0x3BC;  // micro sign: Greek mu
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    return c;
  }
  if (c < 0x180) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;  // no simple partner
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return u's';
    // In most of Latin Extended-A the capital sits at the even code unit; in the two odd_upper
    // ranges it sits at the odd one. Each branch adds 1 only to the capital, so 0x100 becomes
    // 0x101 while 0x101 stays.
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper) return (c & 1) != 0 ? static_cast<char16_t>(c + 1) : c;
    return (c & 1) == 0 ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x370 && c < 0x400) {
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 0x25);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 0x3F);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
    if (c == 0x3C2) return 0x3C3;  // final sigma
    return c;
  }
  if (c >= 0x400 && c < 0x530) {
    if (c < 0x410) return static_cast<char16_t>(c + 0x50);
    if (c < 0x430) return static_cast<char16_t>(c + 0x20);
    if (c == 0x4C0) return 0x4CF;
    const bool even_upper =
        (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
    if (even_upper) return (c & 1) == 0 ? static_cast<char16_t>(c + 1) : c;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) != 0 ? static_cast<char16_t>(c + 1) : c;
    return c;
  }
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
  return c;
}

int compare_folded(platform::ustring_view a, platform::ustring_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Equal units skip the fold; otherwise the folded units decide, so 'A' and 'a' compare equal.
    if (a[i] == b[i]) continue;
    const char16_t x = fold_case(a[i]);
    const char16_t y = fold_case(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When all shared units match, the shorter text comes first, so "ab" sorts before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// The cell's text read as a decimal integer (an optional sign and at least one digit, within
// 32 bits); 0 for any other text.
int32_t number_or_zero(const platform::ustring& text) {
  return platform::text_to_int_or(text, 0);
}

}  // namespace

std::vector<uint32_t> gm_sort_order(const std::vector<gm_sort_row_t>& rows, int32_t column,
                                    bool ascending) {
  std::vector<uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0u);
  // A column outside 0..3 returns the identity order, neither sorted nor reversed.
  if (column < 0 || column > 3) return order;

  // Column 0: numbers from 0 to 999999999 (the row numbers a fill writes) compare as their
  // padded texts do; any other value makes every key its padded text.
  constexpr int32_t kPadded = 999999999;
  std::vector<int32_t> numbers;
  std::vector<platform::ustring> padded;
  if (column == 0) {
    numbers.reserve(rows.size());
    bool plain = true;
    for (const gm_sort_row_t& row : rows) {
      numbers.push_back(number_or_zero(*row[0]));
      // A single value outside 0..999999999, a negative one included, switches the whole column to
      // padded-text keys, so numeric and text keys are never mixed.
      plain = plain && numbers.back() >= 0 && numbers.back() <= kPadded;
    }
    if (!plain) {
      padded.reserve(rows.size());
      for (int32_t n : numbers) padded.push_back(pad_number(n));
      // Clearing numbers makes by_key fall through to the padded texts.
      numbers.clear();
    }
  }
  const auto by_key = [&](uint32_t a, uint32_t b) {
    if (!numbers.empty()) return numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
    if (!padded.empty()) return compare_folded(padded[a], padded[b]);
    return compare_folded(*rows[a][static_cast<size_t>(column)],
                          *rows[b][static_cast<size_t>(column)]);
  };
  const auto less = [&](uint32_t a, uint32_t b) {
    const int k = by_key(a, b);
    if (k != 0) return k < 0;
    // Ties on the key fall back to all four cells in order, column 0 first, so rows with equal
    // keys still get a fixed order.
    for (size_t c = 0; c < 4; ++c) {
      const int by_cell = compare_folded(*rows[a][c], *rows[b][c]);
      if (by_cell != 0) return by_cell < 0;
    }
    return false;
  };
  // Rows in order already (a fill lists them by number) need no sort.
  if (!std::is_sorted(order.begin(), order.end(), less))
    std::stable_sort(order.begin(), order.end(), less);
  // Descending is the ascending result reversed, so rows that match in every cell also swap
  // places.
  if (!ascending) std::reverse(order.begin(), order.end());
  return order;
}
