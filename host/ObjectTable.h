// The project's map objects by id: each entry is allocated once and never moves (a reference
// stays valid until its entry is erased), the entries are listed densely in the order they were
// added, and an open-addressing index of their hashes finds an id with one probe as a rule.
// The interface is the part of std::unordered_map that the host uses.
#pragma once

#include "platform/rtl/System.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

template <class Value> class TObjectTable {
public:
  using value_type = std::pair<const AnsiString, Value>;

  template <class Entry, class Under> class TIterator {
  public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry&;
    using pointer = Entry*;
    using iterator_category = std::forward_iterator_tag;

    TIterator() = default;
    explicit TIterator(Under it) : FIt(it) {}
    // An iterator converts to its const form.
    template <class E, class B> TIterator(const TIterator<E, B>& other) : FIt(other.Underlying()) {}

    Entry& operator*() const { return **FIt; }
    Entry* operator->() const { return FIt->get(); }
    TIterator& operator++() {
      ++FIt;
      return *this;
    }
    TIterator operator++(int) { return TIterator(FIt++); }
    friend bool operator==(const TIterator&, const TIterator&) = default;
    Under Underlying() const { return FIt; }

  private:
    Under FIt{};
  };
  using TEntries = std::vector<std::unique_ptr<value_type>>;
  using iterator = TIterator<value_type, typename TEntries::iterator>;
  using const_iterator = TIterator<const value_type, typename TEntries::const_iterator>;

  TObjectTable() = default;
  TObjectTable(const TObjectTable& other) : FIndex(other.FIndex), FNext(other.FNext) {
    FEntries.reserve(other.FEntries.size());
    for (const auto& entry : other.FEntries)
      FEntries.push_back(std::make_unique<value_type>(*entry));
  }
  TObjectTable(TObjectTable&&) noexcept = default;
  TObjectTable& operator=(const TObjectTable& other) {
    if (this != &other)
      *this = TObjectTable(other);
    return *this;
  }
  TObjectTable& operator=(TObjectTable&&) noexcept = default;

  size_t size() const { return FEntries.size(); }
  bool empty() const { return FEntries.empty(); }
  iterator begin() { return iterator(FEntries.begin()); }
  iterator end() { return iterator(FEntries.end()); }
  const_iterator begin() const { return const_iterator(FEntries.begin()); }
  const_iterator end() const { return const_iterator(FEntries.end()); }

  void reserve(size_t count) {
    FEntries.reserve(count);
    if (count * 2 > FIndex.size())
      Rehash(Capacity(count));
  }

  void clear() {
    FEntries.clear();
    FIndex.clear();
  }

  // Objects are mostly looked up in the order they were added (a layer's walk): the entry after
  // the one found last is tried first, which spares a probe far into the index.
  iterator find(std::string_view id) {
    if (FNext < FEntries.size() && FEntries[FNext]->first == id)
      return begin_at(FNext++);
    const size_t slot = FindSlot(id, Hash(id));
    if (FIndex.empty() || FIndex[slot] == 0)
      return end();
    FNext = Position(FIndex[slot]) + 1;
    return begin_at(FNext - 1);
  }
  const_iterator find(std::string_view id) const {
    return const_cast<TObjectTable&>(*this).find(id);
  }
  bool contains(std::string_view id) const { return find(id) != end(); }

  // Brings the index slot where Id is looked for into the cache: a caller that adds many ids
  // names each a few steps ahead, so that the probe of a large index does not wait on memory.
  void Prefetch(std::string_view id) const {
    if (!FIndex.empty())
      __builtin_prefetch(&FIndex[Hash(id) & (FIndex.size() - 1)]);
  }

  // The entry of Id, added with a default value when there is none.
  std::pair<iterator, bool> try_emplace(const AnsiString& id) {
    if ((FEntries.size() + 1) * 2 > FIndex.size())
      Rehash(Capacity(FEntries.size() + 1));
    const uint32_t hash = Hash(id);
    const size_t slot = FindSlot(id, hash);
    if (FIndex[slot] != 0)
      return {begin_at(Position(FIndex[slot])), false};
    FEntries.push_back(std::make_unique<value_type>(id, Value()));
    FIndex[slot] = Slot(hash, FEntries.size() - 1);
    return {begin_at(FEntries.size() - 1), true};
  }
  Value& operator[](const AnsiString& id) { return try_emplace(id).first->second; }

  // The last entry takes the place of the one erased in the list.
  void erase(iterator it) {
    const size_t position = static_cast<size_t>(it.Underlying() - FEntries.begin());
    EraseSlot(FindSlot((*it).first, Hash((*it).first)));
    if (position + 1 != FEntries.size()) {
      const AnsiString& moved = FEntries.back()->first;
      const uint32_t hash = Hash(moved);
      FIndex[FindSlot(moved, hash)] = Slot(hash, position);
      FEntries[position] = std::move(FEntries.back());
    }
    FEntries.pop_back();
  }

  // The same ids with equal values, in whatever order they were added.
  friend bool operator==(const TObjectTable& a, const TObjectTable& b) {
    if (a.size() != b.size())
      return false;
    for (const auto& entry : a.FEntries) {
      const auto it = b.find(entry->first);
      if (it == b.end() || !(it->second == entry->second))
        return false;
    }
    return true;
  }

private:
  // An index slot holds the hash in its high half and the entry's position plus 1 in its low
  // half; 0 is a free slot.
  static uint64_t Slot(uint32_t hash, size_t position) {
    return (uint64_t{hash} << 32) | (position + 1);
  }
  static size_t Position(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }
  static uint32_t Hash(std::string_view id) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(id));
  }
  // A power of two at least twice the count.
  static size_t Capacity(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2)
      capacity *= 2;
    return capacity;
  }

  iterator begin_at(size_t position) {
    return iterator(FEntries.begin() + static_cast<std::ptrdiff_t>(position));
  }

  // The slot of Id, or the free slot where it belongs; 0 for an empty index.
  size_t FindSlot(std::string_view id, uint32_t hash) const {
    if (FIndex.empty())
      return 0;
    const size_t mask = FIndex.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = FIndex[i];
      if (slot == 0 ||
          (static_cast<uint32_t>(slot >> 32) == hash && FEntries[Position(slot)]->first == id))
        return i;
    }
  }

  // Frees a slot and moves back each later slot of the run that the hole would cut off from
  // its home, so that every probe still finds what it looks for.
  void EraseSlot(size_t hole) {
    const size_t mask = FIndex.size() - 1;
    for (size_t i = (hole + 1) & mask; FIndex[i] != 0; i = (i + 1) & mask) {
      const size_t home = static_cast<uint32_t>(FIndex[i] >> 32) & mask;
      // The distance from home to i passes over the hole: the entry may move there.
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        FIndex[hole] = FIndex[i];
        hole = i;
      }
    }
    FIndex[hole] = 0;
  }

  // The slots keep their hashes, so the entries themselves are not read again.
  void Rehash(size_t capacity) {
    std::vector<uint64_t> index(capacity, 0);
    const size_t mask = capacity - 1;
    for (const uint64_t slot : FIndex) {
      if (slot == 0)
        continue;
      size_t i = static_cast<uint32_t>(slot >> 32) & mask;
      while (index[i] != 0)
        i = (i + 1) & mask;
      index[i] = slot;
    }
    FIndex = std::move(index);
  }

  TEntries FEntries;
  std::vector<uint64_t> FIndex;
  // Where the next look-up begins.
  mutable size_t FNext = 0;
};
