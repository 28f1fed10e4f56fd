/*
 * Keeps raw records in one heap block, with Count never above Capacity and slots addressed as
 * index times ItemSize. Insertions funnel through InsertRecs, which makes room and returns the
 * slot the caller then fills; only Add with spare room bypasses it. SetCapacity is the one place
 * that allocates the block, and it frees the old one, so a source lying in the old block must be
 * copied beforehand.
 */
#include "Libraries/DiZor/XLists.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>

namespace {

[[noreturn]] void OutOfMemory() {
  throw EOutOfMemory("Out of memory");
}

// Converted before multiplying, so the product is not formed in signed int, where overflow is
// undefined.
size_t Bytes(int32_t items, int32_t itemSize) {
  return static_cast<size_t>(items) * static_cast<size_t>(itemSize);
}

uint8_t* At(void* data, int32_t index, int32_t itemSize) {
  return static_cast<uint8_t*>(data) + Bytes(index, itemSize);
}

// Items handed in from the array's own block would dangle once the block moves or shift
// while slots open; such a source is copied out first.
std::unique_ptr<uint8_t[]> CopyIfInside(const TRecArray& a, const void* src, int32_t n) {
  if (a.Data == nullptr || src == nullptr || n <= 0) {
    return nullptr;
  }
  const auto* blockBegin = static_cast<const uint8_t*>(a.Data);
  const auto* blockEnd = blockBegin + Bytes(a.Capacity, a.ItemSize);
  const auto* srcBegin = static_cast<const uint8_t*>(src);
  const auto* srcEnd = srcBegin + Bytes(n, a.ItemSize);
  // std::less gives a total order even for pointers into unrelated blocks, where the built-in <
  // does not. The ranges are half-open: with a block at bytes 0 to 32, a source at 24 overlaps and
  // one at 32 does not.
  std::less<const uint8_t*> less;
  if (!(less(srcBegin, blockEnd) && less(blockBegin, srcEnd))) {
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[Bytes(n, a.ItemSize)]);
  if (!copy) {
    OutOfMemory();
  }
  std::memcpy(copy.get(), src, Bytes(n, a.ItemSize));
  return copy;
}

} // namespace

void CheckArrayIndex(int32_t index, int32_t count) {
  if (index < 0 || index >= count) {
    throw EArray(Format(Cp1251("Индекс массива %d выходит за пределы [0, %d]"),
                        {index, static_cast<int64_t>(count) - 1}));
  }
}

void TRecArray::Init(int32_t itemSize) {
  Data = nullptr;
  ItemSize = itemSize;
  Capacity = 0;
  Count = 0;
}

void TRecArray::Clear() {
  std::free(Data);
  Data = nullptr;
  Capacity = 0;
  Count = 0;
}

void TRecArray::SetCapacity(int32_t n) {
  if (n < Count) {
    n = Count;
  }
  if (n == Capacity) {
    return;
  }
  void* block = nullptr;
  if (n > 0) {
    // calloc may answer a zero-byte request with nullptr, which is no failure.
    size_t size = Bytes(n, ItemSize);
    block = std::calloc(size > 0 ? size : 1, 1);
    if (block == nullptr) {
      OutOfMemory();
    }
    if (Data != nullptr && Count > 0) {
      std::memcpy(block, Data, Bytes(Count, ItemSize));
    }
  }
  // The old block goes only now, so a failed allocation leaves it and Capacity untouched.
  std::free(Data);
  Data = block;
  Capacity = n;
}

void TRecArray::Grow() {
  // From empty, capacity runs 4, 8, 12, 28, 44, 60, 76, then grows by a quarter: 76 gives 95.
  int64_t delta = Capacity <= 8 ? 4 : Capacity <= 64 ? 16 : Capacity / 4;
  int64_t n = static_cast<int64_t>(Capacity) + delta;
  if (n > std::numeric_limits<int32_t>::max()) {
    n = std::numeric_limits<int32_t>::max();
  }
  if (n == Capacity) {
    OutOfMemory();
  }
  SetCapacity(static_cast<int32_t>(n));
}

void TRecArray::Add(const void* item) {
  // With room left the block stays where it is and nothing shifts: the item, even one of this
  // array's own, is copied straight to the end.
  if (Count < Capacity) {
    std::memmove(At(Data, Count, ItemSize), item, Bytes(1, ItemSize));
    ++Count;
    return;
  }
  // Copied before Grow, which frees the block the item may lie in; afterwards AddItems could no
  // longer recognise it as the array's own.
  std::unique_ptr<uint8_t[]> copy = Count == Capacity ? CopyIfInside(*this, item, 1) : nullptr;
  if (Count == Capacity) {
    Grow();
  }
  AddItems(copy ? copy.get() : item, 1);
}

void TRecArray::AddItems(const void* src, int32_t n) {
  InsertItems(Count, src, n);
}

void TRecArray::InsertItems(int32_t index, const void* src, int32_t n) {
  std::unique_ptr<uint8_t[]> copy = CopyIfInside(*this, src, n);
  void* slot = InsertRecs(index, n);
  if (n > 0) {
    std::memcpy(slot, copy ? copy.get() : src, Bytes(n, ItemSize));
  }
}

void* TRecArray::InsertRecs(int32_t index, int32_t n) {
  // A negative N would move items below their slots: refused like a bad index.
  if (index < 0 || index > Count || n < 0) {
    throw ERecArray(Cp1251("Индекс массива выходит за пределы (TRecArray.InsertRecs)"));
  }
  int64_t needed = static_cast<int64_t>(Count) + n;
  if (needed > std::numeric_limits<int32_t>::max()) {
    OutOfMemory();
  }
  // Grows to exactly what is needed, without the spare room Grow leaves, so repeated inserts at
  // full capacity reallocate each time.
  if (needed > Capacity) {
    SetCapacity(static_cast<int32_t>(needed));
  }
  // Reached only for N = 0 on an array with no block.
  if (Data == nullptr) {
    return nullptr;
  }
  if (index < Count && n > 0) {
    // With Count 5, Index 2 and N 1, records 2 to 4 move to 3 to 5; the ranges overlap, hence
    // memmove.
    std::memmove(At(Data, index + n, ItemSize), At(Data, index, ItemSize),
                 Bytes(Count - index, ItemSize));
  }
  Count = static_cast<int32_t>(needed);
  return At(Data, index, ItemSize);
}

void TRecArray::BadIndex(int32_t index) const {
  throw ERecArray(Format(Cp1251("Индекс массива %d выходит за пределы [0, %d] (TRecArray.GetPtr)"),
                         {index, static_cast<int64_t>(Count) - 1}));
}

void TRecArray::Assign(const TRecArray& source) {
  if (source.ItemSize != ItemSize) {
    throw ERecArray(Cp1251("Не совпадает размер элемента (TRecArray.Assign)"));
  }
  if (&source == this) {
    return;
  }
  if (source.Count > Capacity) {
    SetCapacity(source.Count);
  }
  if (source.Count > 0) {
    std::memcpy(Data, source.Data, Bytes(source.Count, ItemSize));
  }
  Count = source.Count;
}
