// A sequence with a gap: the free slots sit where the last insertion or deletion happened, so a
// run of insertions and deletions near one place moves only the items between two such places,
// not everything behind them. Indexing stays O(1). The items must be cheap to move and to
// default-construct; a slot freed by a deletion is reset to a default item, one that the gap
// passes over holds a moved-from item until it is filled again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class T> class TGapVector {
public:
  size_t size() const { return FSlots.size() - GapSize(); }
  bool empty() const { return size() == 0; }

  T& operator[](size_t i) { return FSlots[Slot(i)]; }
  const T& operator[](size_t i) const { return FSlots[Slot(i)]; }

  void reserve(size_t count) {
    if (count > FSlots.size())
      Grow(count);
  }

  void insert(size_t index, T item) {
    if (GapSize() == 0)
      Grow(std::max<size_t>(16, FSlots.size() * 2));
    MoveGap(index);
    FSlots[FGapBegin++] = std::move(item);
  }

  void push_back(T item) { insert(size(), std::move(item)); }

  void erase(size_t index) {
    MoveGap(index);
    FSlots[FGapEnd++] = T();
  }

  void clear() {
    FSlots.clear();
    FGapBegin = FGapEnd = 0;
  }

  // Where the last insertion or deletion happened: the index of the item after the gap.
  size_t GapPosition() const { return FGapBegin; }

  // The items in order, one after another: the gap is moved behind them.
  std::pair<T*, T*> Contiguous() {
    MoveGap(size());
    return {FSlots.data(), FSlots.data() + FGapBegin};
  }

private:
  size_t GapSize() const { return FGapEnd - FGapBegin; }
  size_t Slot(size_t i) const { return i < FGapBegin ? i : i + GapSize(); }

  void MoveGap(size_t index) {
    if (GapSize() == 0) {
      // Nothing to move, and items must not be moved onto themselves.
      FGapBegin = FGapEnd = index;
    } else if (index < FGapBegin) {
      std::move_backward(FSlots.begin() + index, FSlots.begin() + FGapBegin,
                         FSlots.begin() + FGapEnd);
      FGapEnd -= FGapBegin - index;
      FGapBegin = index;
    } else if (index > FGapBegin) {
      const size_t count = index - FGapBegin;
      std::move(FSlots.begin() + FGapEnd, FSlots.begin() + FGapEnd + count,
                FSlots.begin() + FGapBegin);
      FGapBegin += count;
      FGapEnd += count;
    }
  }

  void Grow(size_t capacity) {
    MoveGap(size());
    FSlots.resize(capacity);
    FGapEnd = FSlots.size();
  }

  std::vector<T> FSlots;
  // The free slots: [FGapBegin, FGapEnd).
  size_t FGapBegin = 0;
  size_t FGapEnd = 0;
};
