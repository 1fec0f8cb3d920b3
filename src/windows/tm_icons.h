// The pictures of the templates window's and the template editor's image lists (16 x 16, drawn
// as rows of characters like the groups window's). Only their roles by index are fixed.
#pragma once

#include <vector>

#include "windows/gm_icons.h"

// The template editor's images: 0 collapse, 1 expand, 2 delete, 3 remove, 4 add, 5 move up,
// 6 move down, 7 gradient.
const std::vector<icon_rows_t>& frame_tm_icons();
// The templates window's images: 0 import, 1 export, 2 add, 3 undo, 4 redo.
const std::vector<icon_rows_t>& frm_tm_icons();
