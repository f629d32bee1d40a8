#include "component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner) FOwner->FOwned.push_back(this);
}

TComponent::~TComponent() {
  if (FOwner) {
    auto& list = FOwner->FOwned;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // Last made, first destroyed; each one takes itself off the list.
  while (!FOwned.empty()) {
    TComponent* child = FOwned.back();
    child->FOwner = nullptr;
    FOwned.pop_back();
    delete child;
  }
}
