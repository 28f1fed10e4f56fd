// Storage for many small objects that come and go: blocks of a few sizes carved from chunks, a
// freed block kept for the next object of its size. Making and freeing an object then costs no
// call to the allocator once the pool has grown to the number alive at once. The memory goes
// back only with the pool (or Reset).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class TBlockPool {
public:
  // Blocks are aligned for any ordinary type.
  static constexpr size_t BlockAlignment = alignof(std::max_align_t);

  TBlockPool() = default;
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;
  ~TBlockPool();

  // An uninitialised block of at least Size bytes.
  void* Allocate(size_t size);
  // Hands back a block of this pool, which must be in use (its object already destroyed).
  void Release(void* block);
  // Whether P is the start of a block in use (any pointer may be asked).
  bool Holds(const void* p) const;
  // Frees every chunk; no block may be in use.
  void Reset();

private:
  struct TChunk {
    std::unique_ptr<std::byte[]> Memory;
    size_t BlockSize = 0;
    size_t Blocks = 0;
    // Blocks handed out from the start of the chunk so far.
    size_t Carved = 0;
    std::vector<bool> InUse;
  };
  struct TSizeClass {
    size_t BlockSize = 0;
    std::vector<void*> Free;
    // Blocks already made in all chunks of this size: the next chunk is as large again.
    size_t Made = 0;
    // The chunk being carved, as an address: chunks move in the sorted list.
    const std::byte* Carving = nullptr;
  };

  TSizeClass& ClassOf(size_t blockSize);
  // The chunk holding P, or nullptr.
  TChunk* ChunkOf(const void* p);
  const TChunk* ChunkOf(const void* p) const;
  TChunk& AddChunk(TSizeClass& sizeClass);
  static size_t SlotOf(const TChunk& chunk, const void* p);

  std::vector<TSizeClass> FClasses;
  // Ordered by address, for the look-up of a block's chunk.
  std::vector<TChunk> FChunks;
};
