#include "component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  if (owner_) {
    auto& list = owner_->owned_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // Last made, first destroyed; each one takes itself off the list.
  while (!owned_.empty()) {
    TComponent* child = owned_.back();
    child->owner_ = nullptr;
    owned_.pop_back();
    delete child;
  }
}
