// The working blocks kept between checks: what is kept, up to what bound, and that each thread
// has its own.
#include "checks/GraphScratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The type size_t keeps the product 64 * MiB in the type ScratchTake and ScratchKept are compared
// in, with no signed operand.
constexpr size_t MiB = size_t{1} << 20;

// Runs Body on a thread of its own, which starts with nothing kept.
template <class F> void OnFreshThread(F body) {
  // Joined before returning, so the checks in body are over when the test goes on. A std::thread
  // destroyed while still joinable would end the program.
  std::thread thread(body);
  thread.join();
}

TEST(GraphScratchTest, ABlockGivenBackIsTakenAgain) {
  OnFreshThread([] {
    EXPECT_EQ(ScratchKept(), 0u);
    void* block = ScratchTake(2 * MiB);
    ASSERT_NE(block, nullptr);
    ScratchGive(block);
    // At least, not exactly: a block may count for more than the size asked for.
    EXPECT_GE(ScratchKept(), 2 * MiB);
    EXPECT_EQ(ScratchTake(2 * MiB), block);
    // An allocator could hand out the same address by chance. The kept amount falling back to 0
    // shows that the block came out of the store.
    EXPECT_EQ(ScratchKept(), 0u);
    ScratchGive(block);
  });
}

TEST(GraphScratchTest, SmallBlocksAreNotKept) {
  OnFreshThread([] {
    ScratchGive(ScratchTake(1000));
    ScratchGive(ScratchTake(ScratchMinBlock / 2));
    ScratchGive(nullptr);
    EXPECT_EQ(ScratchKept(), 0u);
  });
}

TEST(GraphScratchTest, NoMoreIsKeptThanTheBound) {
  OnFreshThread([] {
    // Three blocks of a third fit within the bound, the fourth would pass it. The lower check asks
    // for two only, which leaves room for blocks that count for more than their size.
    const size_t size = ScratchMaxKept / 3;
    std::vector<void*> blocks;
    for (int k = 0; k < 4; ++k)
      blocks.push_back(ScratchTake(size));
    for (void* block : blocks)
      ScratchGive(block);
    EXPECT_GE(ScratchKept(), 2 * size);
    EXPECT_LE(ScratchKept(), ScratchMaxKept);
  });
}

TEST(GraphScratchTest, NoMoreBlocksAreKeptThanTheCount) {
  OnFreshThread([] {
    std::vector<void*> blocks;
    for (int32_t k = 0; k < ScratchMaxBlocks + 4; ++k)
      blocks.push_back(ScratchTake(ScratchMinBlock));
    for (void* block : blocks)
      ScratchGive(block);
    // Allows a block to count for nearly twice ScratchMinBlock, with one block to spare; the four
    // extra blocks must have been let go.
    EXPECT_LT(ScratchKept(), (ScratchMaxBlocks + 1) * 2 * ScratchMinBlock);
    EXPECT_GE(ScratchKept(), ScratchMaxBlocks * ScratchMinBlock);
  });
}

TEST(GraphScratchTest, ASmallRequestLeavesAFarLargerBlock) {
  OnFreshThread([] {
    void* large = ScratchTake(64 * MiB);
    ScratchGive(large);
    const size_t kept = ScratchKept();
    void* small = ScratchTake(2 * MiB);
    EXPECT_NE(small, large);
    // The kept amount is unchanged, so the 2 MiB request took nothing from the store, neither the
    // 64 MiB block nor a part of it.
    EXPECT_EQ(ScratchKept(), kept);
    ScratchGive(small);
  });
}

TEST(GraphScratchTest, VectorsKeepTheirLargeStorage) {
  OnFreshThread([] {
    {
      TScratchVector<int64_t> small(100, 7);
      EXPECT_EQ(small[99], 7);
    }
    EXPECT_EQ(ScratchKept(), 0u);
    {
      // As many elements as make up ScratchMinBlock bytes; the 100 elements above are 800 bytes.
      TScratchVector<int64_t> large(ScratchMinBlock / sizeof(int64_t), 7);
      EXPECT_EQ(large.back(), 7);
    }
    EXPECT_GE(ScratchKept(), ScratchMinBlock);
  });
}

TEST(GraphScratchTest, ClearingKeepsSmallStorageAndGivesLargeBack) {
  OnFreshThread([] {
    TScratchVector<int64_t> small(100, 7);
    const int64_t* storage = small.data();
    ScratchClear(small);
    EXPECT_TRUE(small.empty());
    small.assign(100, 8);
    // The same address after refilling: clearing left the small vector its storage, so assign had
    // no need to allocate.
    EXPECT_EQ(small.data(), storage);
    EXPECT_EQ(ScratchKept(), 0u);
    TScratchVector<int64_t> large(ScratchMinBlock / sizeof(int64_t), 7);
    ScratchClear(large);
    EXPECT_EQ(large.capacity(), 0u);
    EXPECT_GE(ScratchKept(), ScratchMinBlock);
  });
}

TEST(GraphScratchTest, EachThreadKeepsItsOwn) {
  OnFreshThread([] {
    ScratchGive(ScratchTake(2 * MiB));
    EXPECT_GE(ScratchKept(), 2 * MiB);
    // The inner thread runs while the outer one still keeps its block, so a store shared by both
    // would show here.
    OnFreshThread([] { EXPECT_EQ(ScratchKept(), 0u); });
  });
}

} // namespace
