/*
 * TAction keeps its state and tells its linked clients of each change through changed; the first
 * client sits in first_client_, the later ones in more_clients_ in linking order. TActionList
 * holds plain pointers to its actions, which SetActionList keeps in step on both sides. Each
 * destructor unlinks the other side: an action leaves its list, and a list clears list_ in its
 * actions. IsShortCut runs the first enabled action bound to a shortcut, and ShortCut packs a key
 * and a shift state into one value.
 */
#include "ui/actions.h"

#include <algorithm>

namespace ui {

TAction::TAction(TComponent* owner) : TComponent(owner) {}

TAction::~TAction() {
  SetActionList(nullptr);
  // Clients unlink themselves through remove_client.
  std::vector<action_client*> clients;
  if (first_client_ != nullptr) clients.push_back(first_client_);
  clients.insert(clients.end(), more_clients_.begin(), more_clients_.end());
  // The fields are emptied before any ActionFreed call, so a remove_client made by a client finds
  // nothing and cannot disturb the loop over the copy.
  first_client_ = nullptr;
  more_clients_.clear();
  for (action_client* c : clients) c->ActionFreed(this);
}

// Caption and hint notify even when the value is unchanged, unlike the flags below, which return
// early on an equal value.
void TAction::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  changed(acCaption);
}

void TAction::SetHint(std::u16string hint) {
  hint_ = std::move(hint);
  changed(acHint);
}

void TAction::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed(acEnabled);
}

void TAction::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  changed(acVisible);
}

void TAction::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  // Checking one action of a group above 0 clears the other checked actions of that group in the
  // same list, each notifying its own clients; unchecking never checks another action.
  if (checked && GroupIndex > 0 && list_ != nullptr) {
    for (TAction* other : list_->actions_)
      if (other != this && other->GroupIndex == GroupIndex && other->checked_) {
        other->checked_ = false;
        other->changed(acChecked);
      }
  }
  changed(acChecked);
}

void TAction::SetActionList(TActionList* list) {
  if (list_ == list) return;
  if (list_ != nullptr) {
    auto& a = list_->actions_;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }
  list_ = list;
  if (list_ == nullptr) return;
  // A list starts with room for a few actions rather than growing one by one.
  if (list_->actions_.empty()) list_->actions_.reserve(8);
  list_->actions_.push_back(this);
}

bool TAction::Execute() {
  if (!enabled_) return false;
  // AutoCheck toggles the state before OnExecute runs, so the handler already sees the new state.
  if (AutoCheck) SetChecked(!checked_);
  if (OnExecute) OnExecute(this);
  return true;
}

void TAction::add_client(action_client* client) {
  // Null and duplicate clients are ignored, so each client is notified once per change.
  if (client == nullptr || client == first_client_ ||
      std::find(more_clients_.begin(), more_clients_.end(), client) != more_clients_.end())
    return;
  if (first_client_ == nullptr && more_clients_.empty())
    first_client_ = client;
  else
    more_clients_.push_back(client);
}

void TAction::remove_client(action_client* client) {
  if (client == nullptr) return;
  if (client == first_client_) {
    // The next one in linking order takes the first place.
    first_client_ = nullptr;
    if (!more_clients_.empty()) {
      first_client_ = more_clients_.front();
      more_clients_.erase(more_clients_.begin());
    }
    return;
  }
  more_clients_.erase(std::remove(more_clients_.begin(), more_clients_.end(), client),
                      more_clients_.end());
}

void TAction::changed(action_change what) {
  // A client may unlink itself while it takes the change over: the loop runs over a copy, kept
  // on the stack for the usual one or two clients.
  constexpr size_t kLocal = 4;
  // n counts both places: with 3 clients the local array holds them, while with 5 a vector is
  // used.
  const size_t n = (first_client_ != nullptr ? 1 : 0) + more_clients_.size();
  if (n <= kLocal) {
    action_client* local[kLocal];
    size_t k = 0;
    if (first_client_ != nullptr) local[k++] = first_client_;
    for (action_client* c : more_clients_) local[k++] = c;
    for (size_t i = 0; i < n; ++i) local[i]->ActionChanged(what);
    return;
  }
  std::vector<action_client*> clients;
  clients.reserve(n);
  if (first_client_ != nullptr) clients.push_back(first_client_);
  clients.insert(clients.end(), more_clients_.begin(), more_clients_.end());
  for (action_client* c : clients) c->ActionChanged(what);
}

TActionList::~TActionList() {
  // Actions that outlive the list have list_ cleared, so a later SetActionList or destructor on
  // them does not reach the freed list.
  for (TAction* a : actions_) a->list_ = nullptr;
}

bool TActionList::IsShortCut(TShortCut shortcut) {
  if (shortcut == 0) return false;
  for (TAction* a : actions_)
    if (a->ShortCut == shortcut && a->Enabled()) return a->Execute();
  return false;
}

TShortCut ShortCut(uint16_t key, TShiftState shift) {
  // Only the low byte of the key is kept, and the modifier flags are or-ed in; key 0x41 with
  // ssCtrl gives 0x41 | scCtrl.
  TShortCut s = key & 0xFF;
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

}  // namespace ui
