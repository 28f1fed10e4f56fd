/*
 * Keeps a tree of owned menu items, where shortcuts are looked up depth-first from a popup menu's
 * root and the item found is clicked.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>

TMenuItem::~TMenuItem() {
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    FItems.pop_back();
    // With no parent set, the child's destructor leaves this FItems alone while the loop drains
    // it.
    item->FParentItem = nullptr;
    delete item;
  }
  if (FParentItem != nullptr) {
    auto& siblings = FParentItem->FItems;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TMenuItem::Add(TMenuItem* item) {
  if (item == nullptr || item->FParentItem == this)
    return;
  item->FParentItem = this;
  FItems.push_back(item);
}

void TMenuItem::Click() {
  if (FEnabled && OnClick)
    OnClick(this);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
  // A disabled item hides its whole subtree, so its enabled children cannot answer either.
  if (!FEnabled)
    return nullptr;
  // 0 means no shortcut, so a search for 0 finds nothing.
  if (FShortCut != 0 && FShortCut == shortCut)
    return this;
  for (TMenuItem* item : FItems)
    if (TMenuItem* found = item->FindShortCut(shortCut))
      return found;
  return nullptr;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
  delete FItems;
}

void TPopupMenu::Popup(int32_t x, int32_t y) {
  FPopupPoint = POINT{x, y};
  ++FPopupCount;
  if (OnPopup)
    OnPopup(this);
}

bool TPopupMenu::IsShortCut(TShortCut shortCut) {
  TMenuItem* item = FItems->FindShortCut(shortCut);
  if (item == nullptr)
    return false;
  item->Click();
  return true;
}
