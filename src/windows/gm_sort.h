// The order of the group editor's rows when the user sorts them by a column, and the simple case
// fold it compares texts with. Plain functions without state, so the rule can be tested and
// measured without a window.
//
// A row is sorted by its key, then by the rest of its entry: the key of column 0 is the row
// number padded to nine digits (so numbers sort numerically; a text that is not a decimal
// integer counts as 0), the key of columns 1 to 3 is the cell's text. Rows with equal keys
// follow their four cells in turn (the row number as text first, so row 10 comes before row 9).
// Every comparison folds case first, code unit by code unit; a text sorts before any longer text
// it starts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rtl/ustring.h"

// The lower-case partner of an upper-case letter of Basic Latin, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width forms (with U+00B5, U+017F and U+03C2 to their usual
// partners); every other code unit unchanged. Fixed: it never depends on the process locale.
char16_t fold_case(char16_t c);

// Negative, zero or positive as `a` sorts before, with or after `b` after fold_case.
int compare_folded(platform::ustring_view a, platform::ustring_view b);

// The four cells of one data row (number, name, type, GUID), not owned.
using gm_sort_row_t = std::array<const platform::ustring*, 4>;

// The positions of `rows` in sorted order: ascending by the rule above, or exactly that order
// reversed. A column outside 0..3 leaves the order as it is.
std::vector<uint32_t> gm_sort_order(const std::vector<gm_sort_row_t>& rows, int32_t column,
                                    bool ascending);
