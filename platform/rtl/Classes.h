// Containers of the run-time library.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <vector>

// A list of untyped pointers; it owns nothing it points to.
class TList : public TObject {
public:
  using TListSortCompare = int (*)(void* item1, void* item2);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t Capacity() const { return FCapacity; }
  // Raises EListError "List capacity out of bounds (%d)" for a capacity below Count.
  void SetCapacity(int32_t capacity);

  // Index checks raise EListError "List index out of bounds (%d)".
  void* Get(int32_t index) const;
  void Put(int32_t index, void* item);
  void* operator[](int32_t index) const { return Get(index); }

  int32_t Add(void* item);
  void Insert(int32_t index, void* item);
  void Delete(int32_t index);
  // Removes the first occurrence; the result is its former index or -1.
  int32_t Remove(void* item);
  // Removes the first occurrence and hands it back, or nullptr when absent.
  void* Extract(void* item);
  int32_t IndexOf(void* item) const;
  void Exchange(int32_t index1, int32_t index2);
  void Move(int32_t curIndex, int32_t newIndex);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  void Clear();
  void Sort(TListSortCompare compare);

private:
  [[noreturn]] static void IndexError(int32_t index);
  void Grow();

  std::vector<void*> FItems;
  int32_t FCapacity = 0;
};
