#include "platform/rtl/BlockSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Items of text, short ones and ones long enough to live on the heap (an item moved onto itself
// would lose its text), and from a small range, so that equal items occur.
std::string Item(uint32_t n) {
  const uint32_t key = n % 50;
  return key % 2 == 0 ? std::to_string(key)
                      : "a longer item of text, number " + std::to_string(key);
}

template <class Sequence>
void ExpectSame(const Sequence& blocks, const std::vector<std::string>& plain) {
  ASSERT_EQ(blocks.size(), plain.size());
  ASSERT_EQ(blocks.empty(), plain.empty());
  for (size_t i = 0; i < plain.size(); ++i)
    ASSERT_EQ(blocks[i], plain[i]) << "at " << i;
  // Backwards too: every step leaves the remembered block behind.
  for (size_t i = plain.size(); i-- > 0;)
    ASSERT_EQ(blocks[i], plain[i]) << "at " << i;
}

// Where the changes of a step go: anywhere, in runs at one place (a line added and deleted again,
// as a sorted list sees it), at the end, insertions only (past the item counts where the block
// limit doubles), or mostly deletions, which empty and merge blocks and bring the limit down.
enum class TPattern { Anywhere, OnePlace, Appending, Filling, Draining };

template <size_t BaseBlock> void FollowAPlainVector(uint32_t seed) {
  std::mt19937 random(seed);
  TBlockSequence<std::string, BaseBlock> blocks;
  std::vector<std::string> plain;
  const std::pair<TPattern, int> phases[] = {
      {TPattern::Appending, 1500}, {TPattern::Filling, 4500},  {TPattern::OnePlace, 1500},
      {TPattern::Draining, 9000},  {TPattern::Anywhere, 1500}, {TPattern::Appending, 1500},
      {TPattern::Draining, 1500},  {TPattern::OnePlace, 1500}};
  size_t place = 0;
  for (const auto& [pattern, steps] : phases) {
    for (int step = 0; step < steps; ++step) {
      const size_t n = plain.size();
      const bool grow = pattern == TPattern::Filling ||
                        (pattern == TPattern::Draining ? random() % 5 == 0 : random() % 5 < 3);
      size_t at = random() % (n + 1);
      if (pattern == TPattern::OnePlace)
        at = std::min(n, place + random() % 3);
      else if (pattern == TPattern::Appending)
        at = n;
      if (grow || n == 0) {
        const std::string item = Item(random());
        blocks.insert(at, item);
        plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), item);
        ASSERT_EQ(blocks.LastChange(), at + 1);
      } else {
        at = std::min(at, n - 1);
        blocks.erase(at);
        plain.erase(plain.begin() + static_cast<ptrdiff_t>(at));
        ASSERT_EQ(blocks.LastChange(), at);
      }
      place = at;
      // A look-up at random, between changes, as a binary search makes them.
      if (!plain.empty()) {
        const size_t probe = random() % plain.size();
        ASSERT_EQ(blocks[probe], plain[probe]) << "at " << probe;
      }
      if (step % 100 == 0)
        ExpectSame(blocks, plain);
    }
    ExpectSame(blocks, plain);
  }
  blocks[0] = "changed in place";
  plain[0] = "changed in place";
  ExpectSame(blocks, plain);
  blocks.clear();
  EXPECT_EQ(blocks.LastChange(), 0u);
  ExpectSame(blocks, {});
  blocks.push_back(Item(5));
  ExpectSame(blocks, {Item(5)});
}

// Small blocks split, merge and empty all the time, under limits of 8, 16 and 32; full-size ones
// hold a few thousand items in a few dozen blocks.
TEST(BlockSequence, FollowsAPlainVector) {
  for (const uint32_t seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(seed);
    FollowAPlainVector<8>(seed);
    FollowAPlainVector<64>(seed);
    FollowAPlainVector<256>(seed);
  }
}

// Equal items keep their order, across blocks of every fill.
TEST(BlockSequence, StableSortKeepsTheOrderOfEqualItems) {
  std::mt19937 random(3);
  for (const size_t count : {0u, 1u, 7u, 8u, 9u, 300u, 1000u}) {
    SCOPED_TRACE(count);
    TBlockSequence<std::pair<int, std::string>, 8> blocks;
    std::vector<std::pair<int, std::string>> plain;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = random() % (plain.size() + 1);
      auto item = std::make_pair(static_cast<int>(random() % 10),
                                 Item(static_cast<uint32_t>(i)) + "/" + std::to_string(i));
      blocks.insert(at, item);
      plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), item);
      if (i % 4 == 3) { // some blocks left part full
        const size_t del = random() % plain.size();
        blocks.erase(del);
        plain.erase(plain.begin() + static_cast<ptrdiff_t>(del));
      }
    }
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    blocks.stable_sort(byKey);
    std::stable_sort(plain.begin(), plain.end(), byKey);
    ASSERT_EQ(blocks.size(), plain.size());
    EXPECT_EQ(blocks.LastChange(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_EQ(blocks[i], plain[i]) << "at " << i;
    // The blocks rebuilt by the sort take changes again.
    blocks.insert(plain.size() / 2, {-1, "new"});
    plain.insert(plain.begin() + static_cast<ptrdiff_t>(plain.size() / 2), {-1, "new"});
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_EQ(blocks[i], plain[i]) << "at " << i;
  }
}

// An item deleted is released at once, not kept in a free slot, also when its block goes.
TEST(BlockSequence, ReleasesWhatItDeletes) {
  TBlockSequence<std::shared_ptr<int>, 8> blocks;
  auto item = std::make_shared<int>(1);
  blocks.push_back(item);
  for (int i = 0; i < 20; ++i)
    blocks.push_back(std::make_shared<int>(2));
  blocks.erase(0);
  EXPECT_EQ(item.use_count(), 1);
  blocks.insert(5, item);
  for (size_t i = blocks.size(); i-- > 0;)
    if (blocks[i] != item)
      blocks.erase(i);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(item.use_count(), 2);
  blocks.clear();
  EXPECT_EQ(item.use_count(), 1);
}

} // namespace
