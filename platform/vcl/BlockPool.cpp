/*
 * Serves small allocations as fixed-size blocks carved from larger chunks, and keeps released
 * blocks on a stack per size for reuse. A request is rounded up to its size class, then met from
 * that class's free stack, else from its newest chunk, and a new chunk is made only when both are
 * used up. Chunks of all sizes share one list sorted by address, so a bare pointer leads by binary
 * search to its chunk and block size. The chunk's in-use bits record which blocks are out, and the
 * sanitizer poisoning follows them.
 */
#include "platform/vcl/BlockPool.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <sanitizer/asan_interface.h>
#include <utility>

namespace {

// The first chunk of a size; each later one holds as many blocks as all before it, up to the
// largest, so that the chunks stay few and the memory held beyond the peak stays bounded.
constexpr size_t FirstChunkBlocks = 16;
constexpr size_t LargestChunkBlocks = size_t{1} << 14;

// A size of zero still gets one whole unit. Where the alignment is 16, a size of 16 stays 16 and
// 17 becomes 32.
size_t RoundedSize(size_t size) {
  const size_t a = TBlockPool::BlockAlignment;
  return std::max<size_t>(a, (size + a - 1) / a * a);
}

// The pointers may belong to unrelated arrays, for which std::less guarantees a total order and
// the built-in comparison does not.
bool Before(const void* a, const void* b) {
  return std::less<const void*>()(a, b);
}

} // namespace

TBlockPool::~TBlockPool() {
  Reset();
}

TBlockPool::TSizeClass& TBlockPool::ClassOf(size_t blockSize) {
  for (TSizeClass& sizeClass : FClasses)
    if (sizeClass.BlockSize == blockSize)
      return sizeClass;
  // Growing the vector can move the other classes, so a reference from an earlier call must not be
  // kept across this one.
  FClasses.push_back(TSizeClass{blockSize, {}, 0, nullptr});
  return FClasses.back();
}

const TBlockPool::TChunk* TBlockPool::ChunkOf(const void* p) const {
  // The last chunk starting at or before P.
  const auto after =
      std::upper_bound(FChunks.begin(), FChunks.end(), p, [](const void* q, const TChunk& chunk) {
        return Before(q, chunk.Memory.get());
      });
  if (after == FChunks.begin())
    return nullptr;
  const TChunk& chunk = *(after - 1);
  const std::byte* end = chunk.Memory.get() + chunk.BlockSize * chunk.Blocks;
  return Before(p, end) ? &chunk : nullptr;
}

TBlockPool::TChunk* TBlockPool::ChunkOf(const void* p) {
  return const_cast<TChunk*>(std::as_const(*this).ChunkOf(p));
}

size_t TBlockPool::SlotOf(const TChunk& chunk, const void* p) {
  return static_cast<size_t>(static_cast<const std::byte*>(p) - chunk.Memory.get()) /
         chunk.BlockSize;
}

TBlockPool::TChunk& TBlockPool::AddChunk(TSizeClass& sizeClass) {
  // Made counts the blocks of all earlier chunks, so the chunks of one size hold 16, 16, 32, 64
  // and so on, up to 16384.
  const size_t blocks = std::clamp(sizeClass.Made, FirstChunkBlocks, LargestChunkBlocks);
  sizeClass.Free.reserve(sizeClass.Made + blocks);
  TChunk chunk;
  chunk.Memory.reset(new std::byte[sizeClass.BlockSize * blocks]);
  chunk.BlockSize = sizeClass.BlockSize;
  chunk.Blocks = blocks;
  chunk.InUse.assign(blocks, false);
  const auto at =
      std::upper_bound(FChunks.begin(), FChunks.end(), chunk, [](const TChunk& a, const TChunk& b) {
        return Before(a.Memory.get(), b.Memory.get());
      });
  TChunk& added = *FChunks.insert(at, std::move(chunk));
  ASAN_POISON_MEMORY_REGION(added.Memory.get(), added.BlockSize * blocks);
  sizeClass.Made += blocks;
  // The previous chunk is fully carved whenever this runs, so moving on leaves no block behind.
  sizeClass.Carving = added.Memory.get();
  return added;
}

void* TBlockPool::Allocate(size_t size) {
  TSizeClass& sizeClass = ClassOf(RoundedSize(size));
  void* block = nullptr;
  TChunk* chunk = nullptr;
  if (!sizeClass.Free.empty()) {
    block = sizeClass.Free.back();
    sizeClass.Free.pop_back();
    chunk = ChunkOf(block);
  } else {
    chunk = sizeClass.Carving != nullptr ? ChunkOf(sizeClass.Carving) : nullptr;
    if (chunk == nullptr || chunk->Carved == chunk->Blocks)
      chunk = &AddChunk(sizeClass);
    block = chunk->Memory.get() + chunk->BlockSize * chunk->Carved++;
  }
  chunk->InUse[SlotOf(*chunk, block)] = true;
  ASAN_UNPOISON_MEMORY_REGION(block, chunk->BlockSize);
  return block;
}

void TBlockPool::Release(void* block) {
  TChunk* chunk = ChunkOf(block);
  assert(chunk != nullptr && chunk->InUse[SlotOf(*chunk, block)]);
  const size_t blockSize = chunk->BlockSize;
  chunk->InUse[SlotOf(*chunk, block)] = false;
  ASAN_POISON_MEMORY_REGION(block, blockSize);
  // Room for every block made was reserved with its chunk: handing one back cannot fail.
  ClassOf(blockSize).Free.push_back(block);
}

bool TBlockPool::Holds(const void* p) const {
  const TChunk* chunk = ChunkOf(p);
  if (chunk == nullptr)
    return false;
  const auto offset = static_cast<size_t>(static_cast<const std::byte*>(p) - chunk->Memory.get());
  // An address inside a block fails the remainder test. A block not yet carved, or handed back,
  // has its bit clear.
  return offset % chunk->BlockSize == 0 && chunk->InUse[offset / chunk->BlockSize];
}

void TBlockPool::Reset() {
  // Poison marks stick to addresses, so they are lifted before the memory returns to the heap.
  for (const TChunk& chunk : FChunks)
    ASAN_UNPOISON_MEMORY_REGION(chunk.Memory.get(), chunk.BlockSize * chunk.Blocks);
  FChunks.clear();
  FClasses.clear();
}
