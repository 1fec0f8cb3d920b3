#include "classes/component.h"

#include <algorithm>

namespace classes {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ == nullptr) return;
  // An owner owns a few components or many: its list starts with room for a few rather than
  // growing one by one.
  if (owner_->components_.empty()) owner_->components_.reserve(16);
  owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components are freed newest first; each unregisters itself from this list.
  while (!components_.empty()) delete components_.back();
  RemoveFromOwner();
}

void TComponent::RemoveFromOwner() {
  if (owner_ == nullptr) return;
  erase_entry(owner_->components_, this);
  owner_ = nullptr;
}

TComponent* TComponent::FindComponent(std::u16string_view name) const {
  for (TComponent* c : components_)
    if (c->Name() == name) return c;
  return nullptr;
}

}  // namespace classes
