/*
 * Keeps the ownership tree of components: each enters its owner's list when constructed and leaves
 * it when destroyed, so deleting an owner frees everything below it.
 */
#include "platform/vcl/Components.h"

#include <algorithm>
#include <strings.h>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner != nullptr)
    FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  while (!FComponents.empty())
    delete FComponents.back(); // leaves the list itself
  if (FOwner != nullptr)
    FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty())
    return nullptr;
  for (TComponent* component : FComponents)
    if (strcasecmp(component->FName.c_str(), name.c_str()) == 0)
      return component;
  return nullptr;
}

void TComponent::RemoveComponent(TComponent* component) {
  // Components usually leave from the end, so the search starts there.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
  // A reverse iterator's base lies one past its element, so the base of the next one is the
  // element itself.
  if (it != FComponents.rend())
    FComponents.erase(std::next(it).base());
}
