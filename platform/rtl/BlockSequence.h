// A sequence kept in blocks, each an array of its own with a gap at its last change (a
// TGapVector), and the blocks' item counts in a Fenwick tree. An insertion or deletion moves
// items of one block only (hardly any when it is near that block's last change), and finding the
// block of an index costs O(log of the block count). A block is split in halves when it holds
// the limit and merged with a neighbour when it falls below a quarter of it and the two fit in
// half, and only then are the tree's nodes from that block on recounted. The limit is BaseBlock,
// doubled while its cube is below the item count: the moves in a block (up to the limit) and the
// recount (a node a block, once in half a limit of insertions or more) stay in balance, O(n^(1/3))
// a change on average. The block of the last access is remembered, so that walking the items in
// order costs O(1) a step. Appending fills the last block up and then starts a new one, so a
// sequence built by appending has its blocks full: no more memory than one array, and no array of
// them all ever moved to grow. The items must be cheap to move.
#pragma once

#include "platform/rtl/GapVector.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <class T, size_t BaseBlock = 256> class TBlockSequence {
  static_assert(BaseBlock >= 8, "a block must hold a few items to split in halves");

public:
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }

  // An access updates the remembered block (no part of the sequence's value), so even const
  // accesses from two threads at once need a lock.
  T& operator[](size_t i) {
    const TPlace place = Locate(i);
    return FBlocks[place.Block][place.Offset];
  }
  const T& operator[](size_t i) const {
    const TPlace place = Locate(i);
    return FBlocks[place.Block][place.Offset];
  }

  void insert(size_t index, T item) {
    TPlace place = index == FSize ? End() : Locate(index);
    const size_t limit = BlockLimit();
    if (FBlocks.empty()) {
      AppendBlock(limit);
    } else if (FBlocks[place.Block].size() >= limit) {
      if (place.Block + 1 == FBlocks.size() && place.Offset == FBlocks.back().size()) {
        AppendBlock(limit);
        ++place.Block;
        place.Offset = 0;
      } else {
        place = Split(place, limit);
      }
    }
    FBlocks[place.Block].insert(place.Offset, std::move(item));
    AddToCount(place.Block, 1);
    ++FSize;
    Remember(place.Block, index - place.Offset);
    FLastChange = index + 1;
  }

  void push_back(T item) { insert(FSize, std::move(item)); }

  void erase(size_t index) {
    const TPlace place = Locate(index);
    TGapVector<T>& block = FBlocks[place.Block];
    block.erase(place.Offset);
    AddToCount(place.Block, -1);
    --FSize;
    Remember(place.Block, index - place.Offset);
    FLastChange = index;
    const size_t limit = BlockLimit();
    if (block.size() < limit / 4)
      Shrink(place.Block, limit);
  }

  void clear() {
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FCounts.clear();
    FCounts.shrink_to_fit();
    FSize = 0;
    Remember(0, 0);
    FLastChange = 0;
  }

  // Where the last insertion or deletion happened: the index after an inserted item, the index
  // of a deleted one.
  size_t LastChange() const { return FLastChange; }

  // Stable, like std::stable_sort: equal items keep their order.
  template <class Less> void stable_sort(Less less) {
    // Gathered into one array, the blocks freed one by one as they are emptied.
    std::vector<T> items;
    items.reserve(FSize);
    for (TGapVector<T>& block : FBlocks) {
      const auto [first, last] = block.Contiguous();
      std::move(first, last, std::back_inserter(items));
      block = TGapVector<T>();
    }
    std::stable_sort(items.begin(), items.end(), less);
    FBlocks.clear();
    const size_t limit = BlockLimit();
    for (size_t first = 0; first < items.size(); first += limit) {
      const size_t last = std::min(first + limit, FSize);
      TGapVector<T>& block = FBlocks.emplace_back();
      block.reserve(last - first);
      for (size_t i = first; i < last; ++i)
        block.push_back(std::move(items[i]));
    }
    RecountFrom(0);
    FLastChange = FSize;
  }

private:
  // The items a block holds before it is split. Changing with the item count, it leaves blocks
  // made under another limit as they are until they are changed.
  size_t BlockLimit() const {
    size_t limit = BaseBlock;
    while (limit * limit * limit < FSize)
      limit *= 2;
    return limit;
  }

  struct TPlace {
    size_t Block;
    size_t Offset;
  };

  TPlace End() const {
    return FBlocks.empty() ? TPlace{0, 0} : TPlace{FBlocks.size() - 1, FBlocks.back().size()};
  }

  // The block holding index I (< size) and the place in it. A difference of unsigned numbers
  // that wraps round below the start is too large for any block.
  TPlace Locate(size_t i) const {
    if (FRememberedBlock < FBlocks.size() &&
        i - FRememberedStart < FBlocks[FRememberedBlock].size())
      return {FRememberedBlock, i - FRememberedStart};
    return LocateElsewhere(i);
  }

  // A neighbour of the remembered block (a walk, or a look at the lines round a change), or a
  // descent of the tree to the last block whose items all lie before I.
  TPlace LocateElsewhere(size_t i) const {
    if (FRememberedBlock < FBlocks.size()) {
      const size_t next = FRememberedBlock + 1;
      const size_t nextStart = FRememberedStart + FBlocks[FRememberedBlock].size();
      if (next < FBlocks.size() && i - nextStart < FBlocks[next].size()) {
        Remember(next, nextStart);
        return {next, i - nextStart};
      }
      if (FRememberedBlock > 0) {
        const size_t previous = FRememberedBlock - 1;
        const size_t previousStart = FRememberedStart - FBlocks[previous].size();
        if (i - previousStart < FBlocks[previous].size()) {
          Remember(previous, previousStart);
          return {previous, i - previousStart};
        }
      }
    }
    size_t block = 0;
    size_t rest = i;
    for (size_t step = std::bit_floor(FCounts.size()); step > 0; step /= 2) {
      if (block + step <= FCounts.size() && FCounts[block + step - 1] <= rest) {
        block += step;
        rest -= FCounts[block - 1];
      }
    }
    Remember(block, i - rest);
    return {block, rest};
  }

  void Remember(size_t block, size_t start) const {
    FRememberedBlock = block;
    FRememberedStart = start;
  }

  // The Fenwick tree: node k (FCounts[k - 1]) holds the item count of blocks k - lowbit(k) to
  // k - 1.
  static size_t LowBit(size_t k) { return k & (~k + 1); }

  void AddToCount(size_t block, ptrdiff_t delta) {
    for (size_t k = block + 1; k <= FCounts.size(); k += LowBit(k))
      FCounts[k - 1] += static_cast<size_t>(delta);
  }

  // Recounts the nodes of FIRST and the blocks behind it after blocks there were added, dropped
  // or resized; the nodes before it cover earlier blocks only. Each node sums its block and the
  // nodes below it, about two on average, so this is linear in the blocks recounted. A single
  // block needs no tree (it is always the remembered one), which spares a small list an
  // allocation.
  void RecountFrom(size_t first) {
    if (FRememberedBlock >= first)
      Remember(0, 0);
    if (FBlocks.size() < 2) {
      FCounts.clear();
      return;
    }
    first = std::min(first, FCounts.size());
    FCounts.resize(FBlocks.size());
    for (size_t k = first + 1; k <= FCounts.size(); ++k) {
      size_t sum = FBlocks[k - 1].size();
      for (size_t j = k - 1; j > k - LowBit(k); j -= LowBit(j))
        sum += FCounts[j - 1];
      FCounts[k - 1] = sum;
    }
  }

  // An empty block at the end. Behind a full block it is made full size at once; the first one
  // grows as a small list needs.
  void AppendBlock(size_t limit) {
    FBlocks.emplace_back();
    if (FBlocks.size() > 1)
      FBlocks.back().reserve(limit);
    RecountFrom(FBlocks.size() - 1);
  }

  // Splits the full block at PLACE in halves; the result is where PLACE's index now lies.
  TPlace Split(TPlace place, size_t limit) {
    TGapVector<T>& full = FBlocks[place.Block];
    const size_t half = full.size() / 2;
    TGapVector<T> upper;
    upper.reserve(limit);
    const auto [first, last] = full.Contiguous();
    for (T* item = first + half; item != last; ++item)
      upper.push_back(std::move(*item));
    while (full.size() > half)
      full.erase(full.size() - 1);
    FBlocks.insert(FBlocks.begin() + static_cast<ptrdiff_t>(place.Block) + 1, std::move(upper));
    RecountFrom(place.Block);
    if (place.Offset > half)
      return {place.Block + 1, place.Offset - half};
    return place;
  }

  // Drops an emptied block, or merges a small one with a neighbour when the two fit in half the
  // limit, so that no two neighbours are both below a quarter of it.
  void Shrink(size_t block, size_t limit) {
    const size_t count = FBlocks[block].size();
    size_t later = block; // of the two merged, the block whose items go behind the other's
    if (count == 0) {
      FBlocks.erase(FBlocks.begin() + static_cast<ptrdiff_t>(block));
      RecountFrom(block);
      return;
    }
    if (block + 1 < FBlocks.size() && count + FBlocks[block + 1].size() <= limit / 2)
      later = block + 1;
    else if (block == 0 || count + FBlocks[block - 1].size() > limit / 2)
      return;
    TGapVector<T>& target = FBlocks[later - 1];
    const auto [first, last] = FBlocks[later].Contiguous();
    for (T* item = first; item != last; ++item)
      target.push_back(std::move(*item));
    FBlocks.erase(FBlocks.begin() + static_cast<ptrdiff_t>(later));
    RecountFrom(later - 1);
  }

  std::vector<TGapVector<T>> FBlocks;
  std::vector<size_t> FCounts;
  size_t FSize = 0;
  size_t FLastChange = 0;
  mutable size_t FRememberedBlock = 0;
  mutable size_t FRememberedStart = 0;
};
