#include "platform/rtl/Classes.h"

#include <algorithm>

void TList::IndexError(int32_t index) {
  throw EListError(Format("List index out of bounds (%d)", {index}));
}

void TList::Grow() {
  int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + delta);
}

void TList::SetCapacity(int32_t capacity) {
  if (capacity < Count())
    throw EListError(Format("List capacity out of bounds (%d)", {capacity}));
  FItems.reserve(static_cast<size_t>(capacity));
  FCapacity = capacity;
}

void* TList::Get(int32_t index) const {
  if (index < 0 || index >= Count())
    IndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TList::Put(int32_t index, void* item) {
  if (index < 0 || index >= Count())
    IndexError(index);
  FItems[static_cast<size_t>(index)] = item;
}

int32_t TList::Add(void* item) {
  if (Count() == FCapacity)
    Grow();
  FItems.push_back(item);
  return Count() - 1;
}

void TList::Insert(int32_t index, void* item) {
  if (index < 0 || index > Count())
    IndexError(index);
  if (Count() == FCapacity)
    Grow();
  FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int32_t index) {
  if (index < 0 || index >= Count())
    IndexError(index);
  FItems.erase(FItems.begin() + index);
}

int32_t TList::Remove(void* item) {
  int32_t index = IndexOf(item);
  if (index >= 0)
    Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int32_t index = IndexOf(item);
  if (index < 0)
    return nullptr;
  Delete(index);
  return item;
}

int32_t TList::IndexOf(void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TList::Exchange(int32_t index1, int32_t index2) {
  if (index1 < 0 || index1 >= Count())
    IndexError(index1);
  if (index2 < 0 || index2 >= Count())
    IndexError(index2);
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

void TList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex)
    return;
  if (newIndex < 0 || newIndex >= Count())
    IndexError(newIndex);
  void* item = Get(curIndex);
  FItems.erase(FItems.begin() + curIndex);
  FItems.insert(FItems.begin() + newIndex, item);
}

void TList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
  FCapacity = 0;
}

void TList::Sort(TListSortCompare compare) {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [compare](void* a, void* b) { return compare(a, b) < 0; });
}
