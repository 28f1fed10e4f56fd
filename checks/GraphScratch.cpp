#include "checks/GraphScratch.h"

#include <malloc.h>
#include <sys/mman.h>

#include <array>
#include <cstdlib>

namespace {

constexpr size_t HugePageSize = size_t{2} << 20;

struct TKeptBlock {
  void* Block = nullptr;
  size_t Size = 0;
};

class TKeptBlocks {
public:
  TKeptBlocks() = default;
  TKeptBlocks(const TKeptBlocks&) = delete;
  TKeptBlocks& operator=(const TKeptBlocks&) = delete;
  ~TKeptBlocks() {
    for (int32_t k = 0; k < FCount; ++k)
      std::free(FBlocks[static_cast<size_t>(k)].Block);
  }

  // The smallest kept block that holds Bytes, unless it is more than twice as large: a small
  // request must not pin a block that a large one will ask for next.
  void* Take(size_t bytes) {
    int32_t best = -1;
    for (int32_t k = 0; k < FCount; ++k) {
      const size_t size = FBlocks[static_cast<size_t>(k)].Size;
      if (size >= bytes && size / 2 <= bytes &&
          (best < 0 || size < FBlocks[static_cast<size_t>(best)].Size))
        best = k;
    }
    if (best < 0)
      return nullptr;
    TKeptBlock taken = FBlocks[static_cast<size_t>(best)];
    FBlocks[static_cast<size_t>(best)] = FBlocks[static_cast<size_t>(--FCount)];
    FKept -= taken.Size;
    return taken.Block;
  }

  bool Keep(void* block, size_t size) {
    if (size < ScratchMinBlock || FCount >= ScratchMaxBlocks || size > ScratchMaxKept - FKept)
      return false;
    FBlocks[static_cast<size_t>(FCount++)] = TKeptBlock{block, size};
    FKept += size;
    return true;
  }

  size_t Kept() const { return FKept; }

private:
  std::array<TKeptBlock, ScratchMaxBlocks> FBlocks{};
  int32_t FCount = 0;
  size_t FKept = 0;
};

TKeptBlocks& Kept() {
  thread_local TKeptBlocks kept;
  return kept;
}

} // namespace

void* ScratchTake(size_t bytes) {
  if (bytes < ScratchMinBlock)
    return std::malloc(bytes > 0 ? bytes : 1);
  if (void* block = Kept().Take(bytes))
    return block;
  // The look-ups of the graph go all over its tables: on pages of 2 MiB, where the system has
  // them, they miss the address translation far less often than on pages of 4 KiB.
  if (bytes < HugePageSize)
    return std::malloc(bytes);
  const size_t size = (bytes + HugePageSize - 1) / HugePageSize * HugePageSize;
  void* block = std::aligned_alloc(HugePageSize, size);
  if (block != nullptr)
    madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void ScratchGive(void* block) noexcept {
  if (block == nullptr)
    return;
  if (!Kept().Keep(block, malloc_usable_size(block)))
    std::free(block);
}

size_t ScratchKept() noexcept {
  return Kept().Kept();
}
