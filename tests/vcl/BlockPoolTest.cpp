#include "platform/vcl/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Blocks of two sizes across several chunks: each is aligned and apart from the others, the pool
// holds exactly the starts of the blocks in use, and a block handed back is the next one made.
TEST(TBlockPool, HoldsTheStartsOfTheBlocksInUseOnly) {
  TBlockPool pool;
  std::vector<void*> small, large;
  for (int i = 0; i < 200; ++i) {
    small.push_back(pool.Allocate(24));
    large.push_back(pool.Allocate(200));
  }
  std::set<uintptr_t> starts;
  for (const std::vector<void*>* blocks : {&small, &large})
    for (void* block : *blocks) {
      const auto at = reinterpret_cast<uintptr_t>(block);
      EXPECT_EQ(at % TBlockPool::BlockAlignment, 0u);
      EXPECT_TRUE(pool.Holds(block));
      EXPECT_FALSE(pool.Holds(static_cast<char*>(block) + 8));
      starts.insert(at);
    }
  EXPECT_EQ(starts.size(), 400u);
  for (size_t i = 1; i < small.size(); ++i) // blocks of one size do not overlap
    EXPECT_GE(std::max(small[i], small[i - 1]),
              static_cast<void*>(static_cast<char*>(std::min(small[i], small[i - 1])) + 24));

  int local = 0;
  EXPECT_FALSE(pool.Holds(&local));
  EXPECT_FALSE(pool.Holds(nullptr));

  pool.Release(small[7]);
  pool.Release(large[150]);
  EXPECT_FALSE(pool.Holds(small[7]));
  EXPECT_FALSE(pool.Holds(large[150]));
  EXPECT_TRUE(pool.Holds(small[8]));
  EXPECT_EQ(pool.Allocate(200), large[150]);
  EXPECT_EQ(pool.Allocate(20), small[7]); // the same rounded size
  EXPECT_TRUE(pool.Holds(small[7]));

  for (void* block : small)
    pool.Release(block);
  for (void* block : large)
    pool.Release(block);
  pool.Reset();
  EXPECT_FALSE(pool.Holds(large[0]));
  void* again = pool.Allocate(24);
  EXPECT_TRUE(pool.Holds(again));
  pool.Release(again);
}

} // namespace
