#include "platform/rtl/GapVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

void ExpectSame(const TGapVector<std::unique_ptr<int>>& gap, const std::vector<int>& plain) {
  ASSERT_EQ(gap.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    ASSERT_EQ(*gap[i], plain[i]) << "at " << i;
}

// Insertions and deletions at random places, in long runs near one place (where the gap saves
// the moves) and far apart (where it moves across the items), against a plain vector.
TEST(GapVector, FollowsAPlainVector) {
  std::mt19937 random(7);
  TGapVector<std::unique_ptr<int>> gap;
  std::vector<int> plain;
  int next = 0;
  for (int step = 0; step < 20000; ++step) {
    const size_t place = plain.empty() ? 0 : random() % (plain.size() + 1);
    const bool near = step % 100 < 90 && !plain.empty();
    const size_t at = near ? std::min(plain.size(), place % 3 + plain.size() / 2) : place;
    if (random() % 5 < 3 || plain.empty()) {
      gap.insert(at, std::make_unique<int>(next));
      plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), next++);
    } else {
      const size_t del = std::min(at, plain.size() - 1);
      gap.erase(del);
      plain.erase(plain.begin() + static_cast<ptrdiff_t>(del));
    }
    if (step % 997 == 0)
      ExpectSame(gap, plain);
  }
  ExpectSame(gap, plain);
  const auto [first, last] = gap.Contiguous();
  ASSERT_EQ(static_cast<size_t>(last - first), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(*first[i], plain[i]);
  gap.clear();
  EXPECT_TRUE(gap.empty());
  gap.push_back(std::make_unique<int>(5));
  ExpectSame(gap, {5});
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
