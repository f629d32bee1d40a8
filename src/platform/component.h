// Owner-managed objects: a component destroys the components it owns.
#pragma once
#include <vector>

class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  TComponent* Owner() const { return FOwner; }

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FOwned;
};
