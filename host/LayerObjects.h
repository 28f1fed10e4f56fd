// The ids of a layer's objects in their order. A fix of all errors deletes objects by the
// thousand, mostly in the layer's own order: an id taken out leaves a hole that the walk skips
// and that goes when holes outnumber the ids, and the search for the next one to take out
// begins where the last one was found. So a layer of a million objects loses a hundred thousand
// of them in time linear in its size, not in their product.
#pragma once

#include "platform/rtl/System.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

class TLayerObjects {
public:
  class const_iterator {
  public:
    using value_type = AnsiString;
    using difference_type = std::ptrdiff_t;
    using reference = const AnsiString&;
    using pointer = const AnsiString*;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    const_iterator(const TLayerObjects* list, size_t at) : FList(list), FAt(list->SkipHoles(at)) {}
    const AnsiString& operator*() const { return FList->FIds[FAt]; }
    const AnsiString* operator->() const { return &FList->FIds[FAt]; }
    const_iterator& operator++() {
      FAt = FList->SkipHoles(FAt + 1);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.FAt == b.FAt;
    }

  private:
    const TLayerObjects* FList = nullptr;
    size_t FAt = 0;
  };
  using iterator = const_iterator;
  using value_type = AnsiString;

  TLayerObjects() = default;
  TLayerObjects(std::initializer_list<AnsiString> ids) : FIds(ids), FHole(ids.size(), false) {}

  size_t size() const { return FIds.size() - FHoles; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, FIds.size()}; }

  void reserve(size_t count) {
    FIds.reserve(count);
    FHole.reserve(count);
  }
  void push_back(AnsiString id) {
    FIds.push_back(std::move(id));
    FHole.push_back(false);
  }
  void clear() {
    FIds.clear();
    FHole.clear();
    FHoles = 0;
    FSearchFrom = 0;
  }

  // Takes out the first Id from the place of the last one taken out on, then from the
  // beginning; false when the layer does not list it.
  bool erase(const AnsiString& id);

  // The same ids in the same order.
  friend bool operator==(const TLayerObjects& a, const TLayerObjects& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const TLayerObjects& a, const std::vector<AnsiString>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

private:
  // The first place from At on that holds an id, or the end.
  size_t SkipHoles(size_t at) const {
    while (at < FIds.size() && FHole[at])
      ++at;
    return at;
  }
  bool EraseIn(const AnsiString& id, size_t from, size_t to);
  void Compact();

  std::vector<AnsiString> FIds;
  std::vector<bool> FHole;
  size_t FHoles = 0;
  size_t FSearchFrom = 0;
};
