/*
 * Builds menus as trees of items that list sub-items they do not own, keeping parent links in step
 * on both sides and mirroring an attached action's state. A popup menu owns an unowned root item.
 * Choose resolves a slash-joined path or a bare name to an item, checks the item and its
 * ancestors, and clicks it.
 */
#include "ui/menus.h"

#include <algorithm>

#include "rtl/ustring.h"

namespace ui {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  // Detaching first makes the action drop this item from its clients.
  SetAction(nullptr);
  // Children are orphaned, not freed: their owners free them.
  for (TMenuItem* item : items_) item->parent_ = nullptr;
  if (parent_ != nullptr) {
    auto& siblings = parent_->items_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TMenuItem::SetBitmap(const TBitmap& bitmap) {
  bitmap_.SetSize(bitmap.Width(), bitmap.Height());
  // Keep the picture: draw it onto the copy.
  bitmap_.Canvas().Draw(0, 0, bitmap.Picture(), u"bitmap", 0, true);
}

void TMenuItem::SetAction(TAction* action) {
  if (action_ == action) return;
  if (action_ != nullptr) action_->remove_client(this);
  action_ = action;
  if (action_ != nullptr) {
    action_->add_client(this);
    ActionChanged(acAll);
  }
}

void TMenuItem::ActionChanged(action_change what) {
  if (action_ == nullptr) return;
  if (what & acCaption) Caption = action_->Caption();
  if (what & acHint) Hint = action_->Hint();
  if (what & acEnabled) Enabled = action_->Enabled();
  if (what & acVisible) Visible = action_->Visible();
  if (what & acChecked) Checked = action_->Checked();
  // ImageIndex is a plain field of the action: taken over at every change.
  ImageIndex = action_->ImageIndex;
}

void TMenuItem::ActionFreed(TAction* action) {
  if (action_ == action) action_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) {
  // Null, and re-adding to the same parent, are no-ops, so an item never appears twice in one
  // list.
  if (item == nullptr || item->parent_ == this) return;
  if (item->parent_ != nullptr) {
    auto& old = item->parent_->items_;
    old.erase(std::remove(old.begin(), old.end(), item), old.end());
  }
  item->parent_ = this;
  items_.push_back(item);
}

// Each delete runs the item's destructor, which erases it from items_; that is what makes the loop
// end.
void TMenuItem::Clear() {
  // The class library's Clear frees the sub-items.
  while (!items_.empty()) delete items_.back();
}

TMenuItem* TMenuItem::Find(std::u16string_view name) const {
  for (TMenuItem* item : items_)
    if (item->Name() == name) return item;
  return nullptr;
}

void TMenuItem::Click() {
  if (!Enabled) return;
  // An OnClick handler takes precedence over the action.
  if (action_ != nullptr && !OnClick) {
    action_->Execute();
    return;
  }
  if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() {
  // Sub-items owned by other components must not be freed twice: only unhook them.
  items_.reset();
}

namespace {

TMenuItem* find_path(TMenuItem& root, std::u16string_view path) {
  TMenuItem* at = &root;
  while (!path.empty()) {
    const size_t slash = path.find(u'/');
    const std::u16string_view part = path.substr(0, slash);
    TMenuItem* next = at->Find(part);
    // The fallback applies only when the whole path is a single name not found among the top
    // items.
    if (next == nullptr && at == &root && slash == std::u16string_view::npos) {
      // A bare name may name an item at any depth.
      std::vector<TMenuItem*> stack{&root};
      // Depth-first search with an explicit stack: all of an item's children are checked in order,
      // then the last one pushed is searched first.
      while (!stack.empty() && next == nullptr) {
        TMenuItem* m = stack.back();
        stack.pop_back();
        for (int i = 0; i < m->Count(); ++i) {
          if (m->Items(i)->Name() == part) {
            next = m->Items(i);
            break;
          }
          stack.push_back(m->Items(i));
        }
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
    // "a/b" leaves "b" for the next round; the last part leaves an empty path, which ends the
    // loop.
    path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
  }
  return at;
}

void items_text(const TMenuItem& item, int depth, std::u16string& out) {
  using platform::int_to_text;
  for (int i = 0; i < item.Count(); ++i) {
    const TMenuItem* m = item.Items(i);
    out += std::u16string(static_cast<size_t>(depth) * 2, u' ') + m->Name() + u": " + m->Caption;
    if (m->Checked) out += u" [checked]";
    if (!m->Enabled) out += u" [disabled]";
    if (!m->Visible) out += u" [hidden]";
    out += u" tag " + int_to_text(m->Tag) + u"\n";
    items_text(*m, depth + 1, out);
  }
}

}  // namespace

bool TPopupMenu::Choose(int, int, std::u16string_view item) {
  // OnPopup fires before any lookup, so an empty or unknown name still opens the menu.
  if (OnPopup) OnPopup(this);
  if (item.empty()) return false;
  TMenuItem* m = find_path(*items_, item);
  // The item and every ancestor below the root must be visible and enabled; a null m skips the
  // loop and fails below.
  for (TMenuItem* p = m; p != nullptr && p != items_.get(); p = p->Parent())
    if (!p->Visible || !p->Enabled) return false;
  if (m == nullptr || m == items_.get()) return false;
  m->Click();
  return true;
}

std::u16string TPopupMenu::ItemsText() const {
  std::u16string out;
  items_text(*items_, 0, out);
  return out;
}

}  // namespace ui
