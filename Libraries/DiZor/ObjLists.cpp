#include "Libraries/DiZor/ObjLists.h"

TObjectList::~TObjectList() {
  // The destructor of TList would not reach the override, so the items are freed here.
  Clear();
}

int32_t TObjectList::Add(TObject* item) {
  const int32_t index = TList::Add(item);
  if (item != nullptr)
    Added(item);
  return index;
}

void TObjectList::Clear() {
  while (Count() > 0) {
    const int32_t last = Count() - 1;
    auto* item = static_cast<TObject*>(Get(last));
    Delete(last);
    if (item != nullptr) {
      Removed(item);
      FreeItem(item);
    }
  }
  TList::Clear();
}

void TObjectList::Added(TObject*) {}

void TObjectList::Removed(TObject*) {}

void TObjectList::FreeItem(TObject* item) {
  delete item;
}
