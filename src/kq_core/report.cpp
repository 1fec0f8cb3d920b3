/*
 * Builds message-box texts from host text keys and shows them through the host; each box's body is
 * the key's text with the detail appended.
 */
#include "kq_core/report.h"

#include "host/host_functions.h"

namespace kq {

platform::ustring text(host_api_t* api, const char* key) {
  return platform::ustring(host::get_text(api, key));
}

bool report(host_api_t* api, const char* title_key, const char* text_key,
            platform::ustring_view detail, uint32_t flags) {
  const platform::ustring title = text(api, title_key);
  const platform::ustring body = text(api, text_key) + platform::ustring(detail);
  host::message_box(api, title.c_str(), body.c_str(), flags);
  // Always false, whatever the box returns.
  return false;
}

bool ask(host_api_t* api, const char* title_key, const char* text_key,
         platform::ustring_view detail) {
  const platform::ustring title = text(api, title_key);
  const platform::ustring body = text(api, text_key) + platform::ustring(detail);
  // Any answer other than kAnswerYes gives false.
  return host::message_box(api, title.c_str(), body.c_str(), kBoxQuestion) == kAnswerYes;
}

}  // namespace kq
