// TMenuItem and TPopupMenu. A menu item has a name, caption, tag, check mark, enabled and visible
// state, an image (from the menu's image list, or a bitmap of its own) and sub-items it owns.
// Clicking an enabled item runs its action, else its OnClick.
//
// The window system's popup input opens a control's menu (OnPopup first) and clicks an item by
// name, or by the path of names from the top item down ("mi_0/si_0_2").
//
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <vector>

#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/component.h"

namespace ui {

class TPopupMenu;

class TMenuItem : public TComponent, public action_client {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  std::u16string Caption;
  std::u16string Hint;
  intptr_t Tag = 0;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  int ImageIndex = -1;
  // The item's own image (copied when set).
  TBitmap& Bitmap() { return bitmap_; }
  void SetBitmap(const TBitmap& bitmap);
  bool HasBitmap() const { return bitmap_.Width() > 0; }

  TAction* Action() const { return action_; }
  void SetAction(TAction* action);
  void ActionChanged(action_change what) override;
  void ActionFreed(TAction* action) override;

  // Sub-items (in order). Add takes the item into the list; it stays owned by its owner.
  void Add(TMenuItem* item);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_[index]; }
  TMenuItem* Parent() const { return parent_; }
  TMenuItem* Find(std::u16string_view name) const;

  TNotifyEvent OnClick;
  void Click();

 private:
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TAction* action_ = nullptr;
  TBitmap bitmap_;
};

class TImageList;
class TControl;

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  TMenuItem& Items() { return *items_; }
  TImageList* Images = nullptr;
  TNotifyEvent OnPopup;
  // The control whose menu was opened last.
  TControl* PopupComponent = nullptr;

  // Opens the menu at a point (OnPopup) and clicks the named item (a name, or names from the
  // top item down joined by '/'); true when an item was clicked. An empty name only opens it.
  bool Choose(int x, int y, std::u16string_view item);
  // The items as text lines ("name: caption [checked] [disabled] tag n"), sub-items indented.
  std::u16string ItemsText() const;

 private:
  std::unique_ptr<TMenuItem> items_;
};

}  // namespace ui
