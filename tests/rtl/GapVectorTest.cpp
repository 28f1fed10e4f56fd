#include "platform/rtl/GapVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Items of text, short ones and ones long enough to live on the heap: an item moved onto itself
// would lose its text.
std::string Item(int n) {
  return n % 2 == 0 ? std::to_string(n) : "a longer item of text, number " + std::to_string(n);
}

void ExpectSame(const TGapVector<std::string>& gap, const std::vector<std::string>& plain) {
  ASSERT_EQ(gap.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    ASSERT_EQ(gap[i], plain[i]) << "at " << i;
}

// Insertions and deletions at random places, in long runs near one place (where the gap saves
// the moves) and far apart (where it moves across the items), against a plain vector.
TEST(GapVector, FollowsAPlainVector) {
  std::mt19937 random(7);
  TGapVector<std::string> gap;
  std::vector<std::string> plain;
  int next = 0;
  for (int step = 0; step < 3000; ++step) {
    const size_t place = plain.empty() ? 0 : random() % (plain.size() + 1);
    const bool near = step % 100 < 90 && !plain.empty();
    const size_t at = near ? std::min(plain.size(), place % 3 + plain.size() / 2) : place;
    if (random() % 5 < 3 || plain.empty()) {
      gap.insert(at, Item(next));
      plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), Item(next++));
    } else {
      const size_t del = std::min(at, plain.size() - 1);
      gap.erase(del);
      plain.erase(plain.begin() + static_cast<ptrdiff_t>(del));
    }
    ExpectSame(gap, plain);
  }
  ExpectSame(gap, plain);
  const auto [first, last] = gap.Contiguous();
  ASSERT_EQ(static_cast<size_t>(last - first), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(first[i], plain[i]);
  gap.clear();
  EXPECT_TRUE(gap.empty());
  gap.push_back(Item(5));
  ExpectSame(gap, {Item(5)});
}

// An item deleted is released at once, not kept in a free slot.
TEST(GapVector, ReleasesWhatItDeletes) {
  TGapVector<std::shared_ptr<int>> gap;
  auto item = std::make_shared<int>(1);
  gap.push_back(item);
  gap.push_back(std::make_shared<int>(2));
  gap.erase(0);
  EXPECT_EQ(item.use_count(), 1);
  gap.insert(0, std::make_shared<int>(0));
  gap.erase(1);
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_EQ(*gap[0], 0);
}

} // namespace
