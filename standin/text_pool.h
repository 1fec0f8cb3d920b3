// Texts the host hands to the plug-in. The plug-in may keep a returned pointer while it makes
// further host calls, and keeps GUID pointers while the model stays loaded, so every text handed
// out lives as long as the pool. Equal texts share one copy.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace standin {

class text_pool {
 public:
  // A NUL-terminated copy of the text, valid for the life of the pool.
  const char16_t* keep(std::u16string_view text) {
    // Elements of an unordered_set never move, also not when it rehashes.
    return texts_.emplace(text).first->c_str();
  }
  size_t size() const { return texts_.size(); }

 private:
  std::unordered_set<std::u16string> texts_;
};

}  // namespace standin
