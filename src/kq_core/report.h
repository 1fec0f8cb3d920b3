// The one reporting path for failures and questions: a host message box whose title and text
// come from text keys, the text followed by a detail (a path, a statement and its error).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_abi.h"
#include "rtl/ustring.h"

namespace kq {

// Message-box flags the plug-in uses.
inline constexpr uint32_t kBoxError = 16;
inline constexpr uint32_t kBoxWarning = 48;
inline constexpr uint32_t kBoxInfo = 64;
inline constexpr uint32_t kBoxQuestion = 68;  // Yes and No; the answer 6 means yes
inline constexpr int32_t kAnswerYes = 6;

// The host's text for a key, copied.
platform::ustring text(host_api_t* api, const char* key);

// Shows the box (title key, text key + detail, flags) and returns false, so a failing operation
// can end with `return report(...)`.
bool report(host_api_t* api, const char* title_key, const char* text_key,
            platform::ustring_view detail, uint32_t flags);

// Asks a yes/no question (flags 68); true when the user answered Yes.
bool ask(host_api_t* api, const char* title_key, const char* text_key,
         platform::ustring_view detail = {});

}  // namespace kq
