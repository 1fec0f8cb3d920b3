// The component base of the class library, below both the datasets and the widgets: TObject (a
// virtual destructor), TNotifyEvent, TComponent (a named object that owns the components created
// with it as owner and frees them when it is freed) and TDataModule (a non-visual container).
//
// Thread: the host's UI thread.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace classes {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler that receives the object that raised the event.
using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TObject {
 public:
  // REQUIRES: owner, when not null, outlives this component unless it frees it.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::u16string& Name() const { return name_; }
  virtual void SetName(std::u16string name) { name_ = std::move(name); }

  // The components this one owns, in creation order.
  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(std::u16string_view name) const;
  // Takes the component out of its owner's list: nothing frees it with the owner any more.
  void RemoveFromOwner();

 private:
  TComponent* owner_;
  std::u16string name_;
  std::vector<TComponent*> components_;
};

// Takes `item` out of `list`, where it is at most once, looking from the end: components and
// controls mostly go newest first, so a list of thousands is not walked for each.
template <class T, class U>
void erase_entry(std::vector<T*>& list, U* item) {
  const auto at = std::find(list.rbegin(), list.rend(), item);
  if (at != list.rend()) list.erase(std::next(at).base());
}

// A non-visual container of components (queries, connections, timers, documents).
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner) : TComponent(owner) {}
};

}  // namespace classes
