// A growable array of fixed-size plain records and the index check shared by the record lists.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>

class ERecArray : public Exception {
public:
  using Exception::Exception;
};

class EArray : public Exception {
public:
  using Exception::Exception;
};

// Raises EArray "Индекс массива %d выходит за пределы [0, %d]" unless 0 <= Index < Count.
void CheckArrayIndex(int32_t index, int32_t count);

// Items live back to back in one zero-filled block and are moved and copied as raw bytes.
// Embedded by value: the owner calls Init before use and Clear to free the block. A pointer
// into the block stays valid only until the next operation that can move it (Add, an
// insertion, SetCapacity, Assign, Clear). A failed operation leaves the array as it was.
struct TRecArray {
  void* Data;
  int32_t ItemSize;
  int32_t Capacity;
  int32_t Count;

  void Init(int32_t itemSize);
  void Clear();
  // Never drops items: N below Count means Count.
  void SetCapacity(int32_t n);
  void Grow();
  void Add(const void* item);
  void AddItems(const void* src, int32_t n);
  void InsertItems(int32_t index, const void* src, int32_t n);
  // Opens N slots at Index (0..Count) without clearing them; the result is slot Index.
  void* InsertRecs(int32_t index, int32_t n);
  void* GetPtr(int32_t index) {
    return const_cast<void*>(static_cast<const TRecArray*>(this)->GetPtr(index));
  }
  const void* GetPtr(int32_t index) const {
    if (index < 0 || index >= Count)
      BadIndex(index);
    return static_cast<const uint8_t*>(Data) +
           static_cast<size_t>(index) * static_cast<size_t>(ItemSize);
  }
  void Assign(const TRecArray& source);

private:
  [[noreturn]] void BadIndex(int32_t index) const;
};
