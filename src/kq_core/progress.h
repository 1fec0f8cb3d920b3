// The host's progress bar for the length of one core operation: shown with the text of
// "trelvane.wait" when made, hidden with the same text when it goes out of scope.
#pragma once

#include "host/host_functions.h"
#include "kq_core/report.h"

namespace kq {

class progress_scope {
 public:
  // mode: 0 while the model's object table is read, 1 for everything else.
  explicit progress_scope(host_api_t* api, int32_t mode = 1)
      : api_(api), text_(text(api, "trelvane.wait")) {
    host::show_progress_bar(api_, true, mode, text_.c_str());
  }
  ~progress_scope() { host::show_progress_bar(api_, false, 1, text_.c_str()); }
  progress_scope(const progress_scope&) = delete;
  progress_scope& operator=(const progress_scope&) = delete;

 private:
  host_api_t* api_;
  platform::ustring text_;
};

}  // namespace kq
