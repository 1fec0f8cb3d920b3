#include "toolbar.h"

#include <algorithm>

namespace standin {

int32_t toolbar_t::create_group(std::u16string caption) {
  const int32_t id = next_group_++;
  groups_.push_back({id, std::move(caption)});
  return id;
}

int32_t toolbar_t::create_button(int32_t group, plugin_callback_t click) {
  const int32_t id = next_button_++;
  button_t& button = buttons_[id];
  button.id = id;
  button.group = group;
  button.click = click;
  return id;
}

int32_t toolbar_t::create_sub_button(int32_t group) {
  const int32_t id = create_button(group, nullptr);
  buttons_[id].holder = true;
  return id;
}

bool toolbar_t::add_button(int32_t holder, int32_t button) {
  button_t* target = find(holder);
  if (target == nullptr || !target->holder || find(button) == nullptr) return false;
  target->items.push_back(button);
  return true;
}

button_t* toolbar_t::find(int32_t id) {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : &it->second;
}

const button_t* toolbar_t::find(int32_t id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : &it->second;
}

bool toolbar_t::has_group(int32_t id) const {
  return std::any_of(groups_.begin(), groups_.end(),
                     [&](const toolbar_group_t& g) { return g.id == id; });
}

std::vector<const button_t*> toolbar_t::buttons_of(int32_t group) const {
  std::vector<const button_t*> out;
  for (const auto& [id, button] : buttons_)
    if (button.group == group) out.push_back(&button);
  return out;
}

std::vector<const button_t*> toolbar_t::all_buttons() const {
  std::vector<const button_t*> out;
  for (const auto& [id, button] : buttons_) out.push_back(&button);
  return out;
}

bool toolbar_t::add_context_button(int32_t button) {
  if (find(button) == nullptr) return false;
  context_menu_.push_back(button);
  return true;
}

}  // namespace standin
