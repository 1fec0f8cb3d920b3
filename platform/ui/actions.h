// TAction and TActionList. An action carries a caption, hint, image index, enabled, visible and
// checked state shared by the controls and menu items linked to it; executing it runs OnExecute
// while it is enabled. Setting Checked from code fires nothing; checking an action with a group
// index above 0 unchecks the other actions of its list with the same group index.
//
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "ui/component.h"
#include "ui/types.h"

namespace ui {

class TActionList;
class TAction;

// Something that shows an action (a control, a menu item); told when the action changes.
class action_client {
 public:
  virtual ~action_client() = default;
  virtual void ActionChanged() = 0;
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
  std::u16string Hint;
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
  void changed();
  std::u16string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  TActionList* list_ = nullptr;
  std::vector<action_client*> clients_;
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
