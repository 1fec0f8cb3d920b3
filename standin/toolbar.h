// The viewer's toolbar as the plug-in builds it: groups with a caption, buttons with a click
// callback, caption, hint, large and small image and enabled state, buttons that hold other
// buttons (a submenu), and the entries of the context menu being built.
//
// Group and button ids start at 1 and are never 0. A button created for group -1 (or for a group
// the toolbar does not know) is on no toolbar group; it is shown only through a holder or the
// context menu. The toolbar belongs to the viewer: unloading the plug-in does not remove it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host_abi.h"

namespace standin {

struct toolbar_group_t {
  int32_t id = 0;
  std::u16string caption;
};

struct button_t {
  int32_t id = 0;
  int32_t group = -1;
  plugin_callback_t click = nullptr;  // null for a holder
  bool holder = false;                // made by create_sub_button: holds the buttons in `items`
  std::vector<int32_t> items;
  std::u16string caption;
  std::u16string hint;
  std::u16string image;        // path of the large PNG image, empty when none
  std::u16string small_image;  // path of the small PNG image, empty when none
  bool enabled = true;
};

class toolbar_t {
 public:
  int32_t create_group(std::u16string caption);
  int32_t create_button(int32_t group, plugin_callback_t click);
  int32_t create_sub_button(int32_t group);
  // Puts a button into a holder. False when either id is unknown or the first is no holder.
  bool add_button(int32_t holder, int32_t button);

  button_t* find(int32_t id);
  const button_t* find(int32_t id) const;
  const std::vector<toolbar_group_t>& groups() const { return groups_; }
  bool has_group(int32_t id) const;
  // The buttons of a toolbar group, in creation order.
  std::vector<const button_t*> buttons_of(int32_t group) const;
  // Every button, in creation order.
  std::vector<const button_t*> all_buttons() const;

  // The context menu: emptied when the viewer starts building it, filled by add_context_button.
  void clear_context_menu() { context_menu_.clear(); }
  bool add_context_button(int32_t button);
  const std::vector<int32_t>& context_menu() const { return context_menu_; }

 private:
  std::vector<toolbar_group_t> groups_;
  std::map<int32_t, button_t> buttons_;  // by id: creation order
  std::vector<int32_t> context_menu_;
  int32_t next_group_ = 1;
  int32_t next_button_ = 1;
};

}  // namespace standin
