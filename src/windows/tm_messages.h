// The messages a template editor frame sends to the templates window, one per edit, so that the
// window can record an undo step. Sent synchronously; wParam is the template index and lParam a
// status index (or, for a template deletion, 1 when the frame was expanded).
#pragma once

#include "winsys/winsys.h"

inline constexpr winsys::UINT WM_TM_TEMPLATE_DELETE = winsys::WM_USER + 1;
inline constexpr winsys::UINT WM_TM_TEMPLATE_RENAME = winsys::WM_USER + 2;
inline constexpr winsys::UINT WM_TM_TEMPLATE_ADDED = winsys::WM_USER + 3;
inline constexpr winsys::UINT WM_TM_STATUS_DELETE = winsys::WM_USER + 4;
inline constexpr winsys::UINT WM_TM_STATUS_CHANGE = winsys::WM_USER + 5;
inline constexpr winsys::UINT WM_TM_STATUS_ADDED = winsys::WM_USER + 6;
inline constexpr winsys::UINT WM_TM_STATUS_MOVED_UP = winsys::WM_USER + 7;
inline constexpr winsys::UINT WM_TM_STATUS_MOVED_DOWN = winsys::WM_USER + 8;
