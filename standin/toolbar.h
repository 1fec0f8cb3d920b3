// The viewer's toolbar as the plug-in builds it: groups with a caption, buttons with a click
// callback, caption, hint, large and small image and enabled state, buttons that hold other
// buttons (a submenu), and the entries of the context menu being built.
//
// Group and button ids start at 1 and are never 0, and no id is given twice. A button created for
// group -1 (or for a group the toolbar does not know) is on no toolbar group; it is shown only
// through a holder or the context menu. The toolbar belongs to the viewer: unloading the plug-in
// does not remove it.
//
// The context menu is built anew at every opening: begin_context_menu drops the menu of the
// previous opening together with every button made while that menu was built, then the plug-in
// adds its entries (add_context_button works only while a menu is being built), and
// end_context_menu shows it. The menu stays open until an entry is clicked or the next opening.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host_abi.h"

namespace standin {

struct toolbar_group_t;
struct button_t;

// One entry of the context menu as shown: the button and how deep in submenus it is (0: top).
struct menu_entry_t {
  const button_t* button = nullptr;
  int depth = 0;
};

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

  // The context menu. begin_context_menu drops the previous menu and its buttons and starts an
  // empty one; end_context_menu opens what was built.
  void begin_context_menu();
  void end_context_menu();
  void close_context_menu() { menu_open_ = false; }
  bool context_menu_open() const { return menu_open_; }
  // Adds an entry to the menu being built. False when no menu is being built or the id is
  // unknown.
  bool add_context_button(int32_t button);
  // The top entries of the menu built last.
  const std::vector<int32_t>& context_menu() const { return context_menu_; }
  // Every entry of the menu built last, depth first: each holder is followed by its entries. A
  // holder that holds itself, directly or not, is not opened again.
  std::vector<menu_entry_t> context_menu_tree() const;

 private:
  int32_t make_button(int32_t group, plugin_callback_t click, bool holder);

  std::vector<toolbar_group_t> groups_;
  std::map<int32_t, button_t> buttons_;  // by id: creation order
  std::vector<int32_t> context_menu_;
  std::vector<int32_t> menu_buttons_;  // made while the current menu was built
  bool building_menu_ = false;
  bool menu_open_ = false;
  int32_t next_group_ = 1;
  int32_t next_button_ = 1;
};

}  // namespace standin
