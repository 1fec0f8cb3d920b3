// The pictures of the groups window's and the group editor's image lists, drawn as rows of
// characters ('#' is the icon's colour, anything else transparent), 16 x 16 each. Only their
// roles by index are fixed; the drawings are ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct icon_rows_t {
  std::vector<std::string> rows;
  int32_t color;  // 0x00BBGGRR
};

// The group editor's images: 0 add, 1 collapse, 2 delete, 3 expand, 4 select all, 5 the action
// that is never enabled, 6 remove, 7 descending sort arrow, 8 ascending sort arrow, 9 find.
const std::vector<icon_rows_t>& frame_gm_icons();
// The groups window's images: 0 import, 1 export, 2 add, 3 redo, 4 undo.
const std::vector<icon_rows_t>& frm_gm_icons();
