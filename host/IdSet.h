// A set of ids for telling whether an id is taken: open addressing over views of texts that the
// caller keeps alive and unmoved, so a million ids cost a table of views and no allocation each.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

class TIdSet {
public:
  // Room for Count ids before the table grows.
  void Reserve(size_t count) {
    if (count * 2 > FSlots.size())
      Rehash(Capacity(count));
  }

  // False when the id was there already; Id must outlive the set.
  bool Insert(std::string_view id) {
    if ((FCount + 1) * 2 > FSlots.size())
      Rehash(Capacity(FCount + 1));
    std::string_view& slot = FSlots[Find(FSlots, id)];
    if (slot.data() != nullptr)
      return false;
    slot = id.data() != nullptr ? id : std::string_view("", 0);
    ++FCount;
    return true;
  }

  // Brings the slot where Id is looked for into the cache, for a caller that names each of many
  // ids a few steps ahead, so that the probe of a large table does not wait on memory.
  void Prefetch(std::string_view id) const {
    if (!FSlots.empty())
      __builtin_prefetch(&FSlots[std::hash<std::string_view>()(id) & (FSlots.size() - 1)]);
  }

  bool Contains(std::string_view id) const {
    return !FSlots.empty() && FSlots[Find(FSlots, id)].data() != nullptr;
  }

private:
  // A power of two at least twice the count.
  static size_t Capacity(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2)
      capacity *= 2;
    return capacity;
  }

  // The slot that holds Id, or the empty one where it belongs. An empty slot has no data; the
  // empty id is stored as a view of a literal.
  static size_t Find(const std::vector<std::string_view>& slots, std::string_view id) {
    const size_t mask = slots.size() - 1;
    for (size_t i = std::hash<std::string_view>()(id) & mask;; i = (i + 1) & mask)
      if (slots[i].data() == nullptr || slots[i] == id)
        return i;
  }

  void Rehash(size_t capacity) {
    std::vector<std::string_view> slots(capacity);
    for (std::string_view id : FSlots)
      if (id.data() != nullptr)
        slots[Find(slots, id)] = id;
    FSlots = std::move(slots);
  }

  std::vector<std::string_view> FSlots;
  size_t FCount = 0;
};
