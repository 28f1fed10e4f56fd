/*
 * Recycles large malloc blocks within a thread through a small unsorted table. ScratchTake looks
 * there before calling malloc, and ScratchGive measures a block and files it there or frees it. A
 * block leaves the table when handed out, so the table owns just the idle ones.
 */
#include "checks/GraphScratch.h"

#include <malloc.h>

#include <array>
#include <cstdlib>

namespace {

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
      // With 3 MiB asked for, a 6 MiB block passes (half is 3) but an 8 MiB one does not.
      const size_t size = FBlocks[static_cast<size_t>(k)].Size;
      if (size >= bytes && size / 2 <= bytes &&
          (best < 0 || size < FBlocks[static_cast<size_t>(best)].Size))
        best = k;
    }
    if (best < 0)
      return nullptr;
    // Copied out first, because the last entry then overwrites this slot to keep the used ones
    // contiguous.
    TKeptBlock taken = FBlocks[static_cast<size_t>(best)];
    FBlocks[static_cast<size_t>(best)] = FBlocks[static_cast<size_t>(--FCount)];
    FKept -= taken.Size;
    return taken.Block;
  }

  bool Keep(void* block, size_t size) {
    // FKept never exceeds ScratchMaxKept, so the subtraction cannot wrap.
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
  if (bytes >= ScratchMinBlock)
    if (void* block = Kept().Take(bytes))
      return block;
  // malloc(0) may return nullptr, which would read as memory running out.
  return std::malloc(bytes > 0 ? bytes : 1);
}

void ScratchGive(void* block) noexcept {
  if (block == nullptr)
    return;
  const size_t size = malloc_usable_size(block);
  if (size < ScratchMinBlock || !Kept().Keep(block, size))
    std::free(block);
}

size_t ScratchKept() noexcept {
  return Kept().Kept();
}
