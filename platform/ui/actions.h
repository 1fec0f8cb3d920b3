// TAction and TActionList. An action carries a caption, hint, image index, enabled, visible and
// checked state shared by the controls and menu items linked to it; executing it runs OnExecute
// while it is enabled. A change is passed to the linked clients property by property. Setting
// Checked from code fires nothing; checking an action with a group index above 0 unchecks the other
// actions of its list with the same group index.
//
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "ui/component.h"
#include "ui/types.h"

namespace ui {

class TActionList;
class TAction;

// Which of an action's properties changed; a client takes over only those, so a control hidden
// by code stays hidden when its action's caption or enabled state changes.
using action_change = uint32_t;
inline constexpr action_change acCaption = 1u << 0;
inline constexpr action_change acHint = 1u << 1;
inline constexpr action_change acEnabled = 1u << 2;
inline constexpr action_change acVisible = 1u << 3;
inline constexpr action_change acChecked = 1u << 4;
inline constexpr action_change acImageIndex = 1u << 5;
// Every property: a client linked to an action takes them all.
inline constexpr action_change acAll = ~0u;

// Something that shows an action (a control, a menu item); told when the action changes.
class action_client {
 public:
  virtual ~action_client() = default;
  // The properties in `what` changed (acAll when the client was just linked).
  virtual void ActionChanged(action_change what) = 0;
  // The action is being freed: forget it.
  virtual void ActionFreed(TAction* action) = 0;
};

class TAction : public TComponent {
  friend class TActionList;

 public:
  explicit TAction(TComponent* owner);
  ~TAction() override;

  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string caption);
  const std::u16string& Hint() const { return hint_; }
  void SetHint(std::u16string hint);
  int ImageIndex = -1;
  TShortCut ShortCut = 0;
  int GroupIndex = 0;
  // Execute toggles Checked first (for actions bound to check buttons).
  bool AutoCheck = false;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  TActionList* ActionList() const { return list_; }
  void SetActionList(TActionList* list);

  // Runs OnExecute when the action is enabled; true when it ran.
  bool Execute();
  TNotifyEvent OnExecute;

  void add_client(action_client* client);
  void remove_client(action_client* client);

 private:
  void changed(action_change what);
  std::u16string caption_;
  std::u16string hint_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  TActionList* list_ = nullptr;
  // The linked clients in linking order: nearly every action has one, kept here; the rest
  // follow in more_clients_.
  action_client* first_client_ = nullptr;
  std::vector<action_client*> more_clients_;
};

class TImageList;

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* owner) : TComponent(owner) {}
  ~TActionList() override;

  TImageList* Images = nullptr;
  const std::vector<TAction*>& Actions() const { return actions_; }
  // Executes the enabled action with this shortcut; true when one ran.
  bool IsShortCut(TShortCut shortcut);

 private:
  friend class TAction;
  std::vector<TAction*> actions_;
};

// The shortcut of a key with the shift state.
TShortCut ShortCut(uint16_t key, TShiftState shift);

}  // namespace ui
