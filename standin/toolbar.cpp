/*
 * Keeps the toolbar's groups and buttons and the context menu built from them. Buttons sit in a
 * map keyed by id, and ids come from counters that only grow, so walking the map gives creation
 * order. Buttons made between begin_context_menu and end_context_menu are listed in menu_buttons_
 * and are erased at the next begin_context_menu; every surviving holder then drops the ids of
 * erased items. context_menu_tree walks the top entries and the contents of holders depth first.
 */
#include "toolbar.h"

#include <algorithm>

namespace standin {

int32_t toolbar_t::create_group(std::u16string caption) {
  const int32_t id = next_group_++;
  groups_.push_back({id, std::move(caption)});
  return id;
}

int32_t toolbar_t::make_button(int32_t group, plugin_callback_t click, bool holder) {
  const int32_t id = next_button_++;
  // operator[] inserts a fresh button under the new id; ids are never reused, so it never
  // overwrites one.
  button_t& button = buttons_[id];
  button.id = id;
  // The group is stored unchecked; an id the toolbar never made leaves the button on no group.
  button.group = group;
  button.click = click;
  button.holder = holder;
  if (building_menu_) menu_buttons_.push_back(id);
  return id;
}

int32_t toolbar_t::create_button(int32_t group, plugin_callback_t click) {
  return make_button(group, click, false);
}

int32_t toolbar_t::create_sub_button(int32_t group) {
  return make_button(group, nullptr, true);
}

bool toolbar_t::add_button(int32_t holder, int32_t button) {
  button_t* target = find(holder);
  // The added button may itself be a holder, and one id may be added twice or to several holders;
  // context_menu_tree guards against the cycles this allows.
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

void toolbar_t::begin_context_menu() {
  // Erasing comes first so that the sweep below, through buttons_.count, sees only the buttons
  // that survive.
  for (int32_t id : menu_buttons_) buttons_.erase(id);
  // A holder that outlives the menu forgets the entries it was given from it.
  for (auto& [id, button] : buttons_)
    std::erase_if(button.items, [&](int32_t item) { return buttons_.count(item) == 0; });
  menu_buttons_.clear();
  context_menu_.clear();
  building_menu_ = true;
  menu_open_ = false;
}

void toolbar_t::end_context_menu() {
  building_menu_ = false;
  menu_open_ = true;
}

std::vector<menu_entry_t> toolbar_t::context_menu_tree() const {
  std::vector<menu_entry_t> out;
  std::vector<int32_t> open;  // the holders being shown, outermost first
  // walk passes itself to recurse, and open holds the chain of holders above the current entry. A
  // holder already on that chain is listed but not expanded: holder 3 holding 4, which holds 3,
  // yields 3 at depth 0, 4 at depth 1 and 3 at depth 2, and then stops.
  auto walk = [&](auto& self, int32_t id) -> void {
    const button_t* button = find(id);
    if (button == nullptr) return;
    out.push_back({button, static_cast<int>(open.size())});
    if (!button->holder || std::find(open.begin(), open.end(), id) != open.end()) return;
    open.push_back(id);
    for (int32_t item : button->items) self(self, item);
    open.pop_back();
  };
  for (int32_t id : context_menu_) walk(walk, id);
  return out;
}

bool toolbar_t::add_context_button(int32_t button) {
  // Entries are taken only between begin_context_menu and end_context_menu, and any existing
  // button qualifies, not only one made for this menu.
  if (!building_menu_ || find(button) == nullptr) return false;
  context_menu_.push_back(button);
  return true;
}

}  // namespace standin
