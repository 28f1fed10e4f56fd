// The objects of one kind that the system hands out under 32-bit handles.
#pragma once

#include <cstdint>
#include <map>

// Handles count up from 1 and are never reused, so a stale handle stays dead; iteration runs in
// the order of creation.
template <class T> class THandleTable {
public:
  uint32_t Add(T item) {
    const uint32_t handle = ++FLastHandle;
    FItems.emplace(handle, std::move(item));
    return handle;
  }
  T* Find(uint32_t handle) {
    auto it = FItems.find(handle);
    return it == FItems.end() ? nullptr : &it->second;
  }
  bool Erase(uint32_t handle) { return FItems.erase(handle) != 0; }
  const std::map<uint32_t, T>& Items() const { return FItems; }

private:
  std::map<uint32_t, T> FItems;
  uint32_t FLastHandle = 0;
};
