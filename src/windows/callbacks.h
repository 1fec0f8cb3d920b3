// Callback types the plug-in's windows call back into the plug-in glue with.
#pragma once

#include <cstdint>

#include "ui/form.h"

// Called from a window's close event with the closing form, the sender and the close action.
using close_callback_t = void (*)(ui::TObject* form, ui::TObject* sender, ui::TCloseAction& action);

// Called by the status manager with the position (in kq_core_t::groups) of a group whose
// elements changed.
using group_changed_callback_t = void (*)(int32_t group_position);
