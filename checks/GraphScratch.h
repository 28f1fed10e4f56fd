// The large working blocks of the contour check graph, kept from one check to the next on the
// same thread: a check run over many large shapes then does not take fresh pages from the system
// (and have the kernel clear them) at every shape.
//
// Policy: only blocks of at least ScratchMinBlock bytes are kept, at most ScratchMaxKept bytes
// and ScratchMaxBlocks blocks per thread; a block that would go beyond goes back to the system at
// once, and the kept ones go when the thread ends. Smaller requests are ordinary allocations,
// which a structure used for check after check keeps itself (ScratchClear).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

constexpr size_t ScratchMinBlock = size_t{1} << 20;
constexpr size_t ScratchMaxKept = size_t{192} << 20;
constexpr int32_t ScratchMaxBlocks = 32;

// A block for std::free or ScratchGive of at least Bytes, from the kept ones when one fits;
// nullptr when memory runs out.
void* ScratchTake(size_t bytes);
// Keeps Block (from std::malloc, std::realloc or ScratchTake) for a later ScratchTake, or frees
// it. nullptr is ignored; a block below ScratchMinBlock is freed without the kept ones being
// looked at, so that it may be given back while the thread ends.
void ScratchGive(void* block) noexcept;
// The bytes kept on this thread.
size_t ScratchKept() noexcept;

// Storage of a std::vector: ordinary below ScratchMinBlock, from the kept blocks above.
template <class T> struct TScratchAllocator {
  using value_type = T;

  TScratchAllocator() = default;
  template <class U> TScratchAllocator(const TScratchAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T))
      throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < ScratchMinBlock)
      return static_cast<T*>(::operator new(bytes));
    void* block = ScratchTake(bytes);
    if (block == nullptr)
      throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) < ScratchMinBlock)
      ::operator delete(p);
    else
      ScratchGive(p);
  }

  template <class U> bool operator==(const TScratchAllocator<U>&) const noexcept { return true; }
};

template <class T> using TScratchVector = std::vector<T, TScratchAllocator<T>>;

// Empties V for the next check. Storage below ScratchMinBlock stays with it; a larger block goes
// to the kept ones, under their bounds, so that a huge check leaves no more memory pinned than
// they allow.
template <class T> void ScratchClear(TScratchVector<T>& V) noexcept {
  if (V.capacity() * sizeof(T) < ScratchMinBlock)
    V.clear();
  else
    TScratchVector<T>().swap(V);
}
