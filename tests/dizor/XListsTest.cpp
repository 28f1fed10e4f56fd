/*
 * Checks an untyped record array through its public fields and calls: how its capacity grows, how
 * slots open for inserted items, which exception a bad index or size brings, and what survives a
 * failure. The fixture gives a test an array of 4-byte integers, initialised before the body and
 * freed after it; tests that need another item size make their own arrays and clear them by hand.
 * Contents are compared as a copied vector, while Data, Count and Capacity are read straight from
 * the array. Init sets the item size, so it comes before the first item.
 */
#include "Libraries/DiZor/XLists.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

// The allocation-failure test needs the sanitizer's allocator to answer with nullptr.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, so this branch repeats the hook for it. The nested
// condition keeps a preprocessor without that operator from having to parse the call.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
#endif

namespace {

// An array that frees its block however the test ends.
struct TArrayFixture : ::testing::Test {
  TRecArray A;
  void SetUp() override { A.Init(sizeof(int32_t)); }
  void TearDown() override { A.Clear(); }

  void AddInts(std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
      A.Add(&v);
    }
  }
  // Copies the items out, so that an expectation compares values and stays valid when the block
  // later moves.
  std::vector<int32_t> Items() const {
    std::vector<int32_t> out(static_cast<size_t>(A.Count));
    // An empty array may have no block, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (A.Count > 0) {
      std::memcpy(out.data(), A.Data, out.size() * sizeof(int32_t));
    }
    return out;
  }
};

// The step depends on the old capacity: 4 up to 8, 16 up to 64, then a quarter rounded down. So 12
// becomes 28, 76 becomes 76 + 19 = 95, and 95 becomes 95 + 23 = 118. Item size plays no part,
// which is why the same table serves four sizes.
TEST(RecArrayGrowth, CapacitiesWhileAddingOneByOneForAnyItemSize) {
  // Capacity right after adding the n-th item.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {1, 4},   {4, 4},   {5, 8},   {8, 8},   {9, 12},   {12, 12},   {13, 28},  {28, 28},
      {29, 44}, {45, 60}, {61, 76}, {77, 95}, {96, 118}, {119, 147}, {148, 183}};
  for (int32_t itemSize : {1, 3, 8, 40}) {
    SCOPED_TRACE(itemSize);
    TRecArray a;
    a.Init(itemSize);
    std::vector<uint8_t> item(static_cast<size_t>(itemSize), 0xAB);
    size_t next = 0;
    for (int32_t n = 1; n <= 148; ++n) {
      a.Add(item.data());
      // The table is walked in step with n, so its entries must ascend; one that is out of order
      // would stop the walk, and the check of next after the loop would fail.
      if (next < expected.size() && expected[next].first == n) {
        EXPECT_EQ(a.Capacity, expected[next].second) << "after item " << n;
        ++next;
      }
    }
    EXPECT_EQ(a.Count, 148);
    EXPECT_EQ(next, expected.size());
    a.Clear();
  }
}

TEST(RecArrayGrowth, GrowFromEachSideOfTheSteps) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {0, 4}, {3, 7}, {8, 12}, {9, 25}, {10, 26}, {64, 80}, {65, 81}, {100, 125}, {103, 128}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(from);
    TRecArray a;
    a.Init(2);
    // Sets the starting capacity exactly, which reaches values such as 9 or 103 that adding items
    // one by one never produces. From 0 there is no block yet, and Grow makes the first one.
    a.SetCapacity(from);
    a.Grow();
    EXPECT_EQ(a.Capacity, to);
    a.Clear();
  }
}

// A bulk add into an empty array takes just the 10 slots it needs. The next single add finds it
// full and applies the growth step for 10, giving 10 + 16 = 26.
TEST_F(TArrayFixture, AddItemsSizesExactlyThenAddGrowsByRule) {
  std::array<int32_t, 10> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  A.AddItems(ten.data(), 10);
  EXPECT_EQ(A.Capacity, 10);
  int32_t v = 10;
  A.Add(&v);
  EXPECT_EQ(A.Capacity, 26);
  EXPECT_EQ(Items(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(TArrayFixture, FreshBlockIsZeroBeyondCount) {
  AddInts({7});
  ASSERT_EQ(A.Capacity, 4);
  // Reads past Count but within Capacity, so the three unused slots belong to the block.
  const auto* raw = static_cast<const int32_t*>(A.Data);
  EXPECT_EQ(raw[0], 7);
  EXPECT_EQ(raw[1], 0);
  EXPECT_EQ(raw[2], 0);
  EXPECT_EQ(raw[3], 0);
}

TEST_F(TArrayFixture, InsertRecsOpensSlotsAndShiftsTail) {
  AddInts({1, 2, 3});
  // The returned pointer addresses the first opened slot. It is good only until the block moves,
  // so the slots are filled at once.
  auto* slot = static_cast<int32_t*>(A.InsertRecs(1, 2));
  ASSERT_EQ(A.Count, 5);
  EXPECT_EQ(slot, A.GetPtr(1));
  slot[0] = 10;
  slot[1] = 11;
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 10, 11, 2, 3}));
  EXPECT_EQ(A.Capacity, 5); // exactly what is needed
}

TEST_F(TArrayFixture, InsertItemsAtEveryPosition) {
  struct TCase {
    int32_t Index;
    std::vector<int32_t> Expected;
  };
  const std::vector<TCase> cases = {
      {0, {8, 9, 1, 2, 3}}, {1, {1, 8, 9, 2, 3}}, {3, {1, 2, 3, 8, 9}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    // Clear keeps the item size, so the array can be filled again without another Init.
    A.Clear();
    AddInts({1, 2, 3});
    std::array<int32_t, 2> src{8, 9};
    A.InsertItems(c.Index, src.data(), 2);
    EXPECT_EQ(Items(), c.Expected);
  }
}

// Valid insertion indexes run from 0 to Count inclusive, so with three items -1 and 4 are the
// nearest bad ones. The check comes before any change: contents and capacity are the same after
// the failures.
TEST_F(TArrayFixture, InsertRecsBadIndexRaisesAndKeepsArray) {
  AddInts({1, 2, 3});
  const AnsiString message = Cp1251("Индекс массива выходит за пределы (TRecArray.InsertRecs)");
  for (int32_t index : {-1, 4}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(MessageOf<ERecArray>([&] { A.InsertRecs(index, 1); }), message);
    int32_t v = 5;
    EXPECT_EQ(MessageOf<ERecArray>([&] { A.InsertItems(index, &v, 1); }), message);
  }
  // A negative count would move items below their slots.
  EXPECT_EQ(MessageOf<ERecArray>([&] { A.InsertRecs(1, -1); }), message);
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(A.Capacity, 4);
  A.InsertRecs(A.Count, 1); // at Count appends
  EXPECT_EQ(A.Count, 4);
}

// The message gives the range as [0, Count - 1], so an empty array reports [0, -1]. Unlike
// insertion, access at Count is refused.
TEST_F(TArrayFixture, GetPtrIndexMessages) {
  struct TCase {
    int32_t Count;
    int32_t Index;
    const char* Message;
  };
  const std::vector<TCase> cases = {
      {3, 5, "Индекс массива 5 выходит за пределы [0, 2] (TRecArray.GetPtr)"},
      {3, 3, "Индекс массива 3 выходит за пределы [0, 2] (TRecArray.GetPtr)"},
      {3, -1, "Индекс массива -1 выходит за пределы [0, 2] (TRecArray.GetPtr)"},
      {0, 0, "Индекс массива 0 выходит за пределы [0, -1] (TRecArray.GetPtr)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    A.Clear();
    for (int32_t i = 0; i < c.Count; ++i) {
      A.Add(&i);
    }
    EXPECT_EQ(MessageOf<ERecArray>([&] { A.GetPtr(c.Index); }), Cp1251(c.Message));
    // The const reference selects the const overload, which must raise the same text.
    const TRecArray& constArray = A;
    EXPECT_EQ(MessageOf<ERecArray>([&] { constArray.GetPtr(c.Index); }), Cp1251(c.Message));
  }
  AddInts({4});
  EXPECT_EQ(*static_cast<const int32_t*>(A.GetPtr(0)), 4);
}

TEST(CheckArrayIndexTest, RaisesEArrayWithBounds) {
  struct TCase {
    int32_t Index;
    int32_t Count;
    const char* Message; // nullptr: accepted
  };
  // The upper bound is Count - 1 worked out in more than 32 bits: the lowest count gives
  // -2147483649 instead of wrapping to a positive number. That lowest value is written as a
  // subtraction because 2147483648 does not fit an int literal.
  const std::vector<TCase> cases = {
      {0, 0, "Индекс массива 0 выходит за пределы [0, -1]"},
      {-1, 5, "Индекс массива -1 выходит за пределы [0, 4]"},
      {5, 5, "Индекс массива 5 выходит за пределы [0, 4]"},
      {-2147483647 - 1, -2147483647 - 1,
       "Индекс массива -2147483648 выходит за пределы [0, -2147483649]"},
      {0, 1, nullptr},
      {4, 5, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Index << " " << c.Count);
    if (c.Message == nullptr) {
      EXPECT_NO_THROW(CheckArrayIndex(c.Index, c.Count));
    } else {
      EXPECT_EQ(MessageOf<EArray>([&] { CheckArrayIndex(c.Index, c.Count); }), Cp1251(c.Message));
    }
  }
}

TEST_F(TArrayFixture, AssignCopiesAndNeverShrinks) {
  TRecArray src;
  src.Init(sizeof(int32_t));
  for (int32_t i = 0; i < 6; ++i) {
    src.Add(&i);
  }
  A.Assign(src);
  EXPECT_EQ(Items(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(A.Capacity, 6);
  // The copy has a block of its own, so each array is cleared separately.
  EXPECT_NE(A.Data, src.Data);

  TRecArray empty;
  empty.Init(sizeof(int32_t));
  // Assigning an empty array drops the items but keeps the block of six slots for reuse.
  A.Assign(empty);
  EXPECT_EQ(A.Count, 0);
  EXPECT_EQ(A.Capacity, 6);

  A.Assign(src);
  A.Assign(A); // itself: unchanged
  EXPECT_EQ(Items(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  src.Clear();
}

TEST_F(TArrayFixture, AssignOfOtherItemSizeRaisesAndKeepsTarget) {
  AddInts({1, 2});
  TRecArray other;
  // Eight-byte items cannot be copied into four-byte slots, so the sizes are compared before the
  // target is touched.
  other.Init(8);
  int64_t big = 9;
  other.Add(&big);
  EXPECT_EQ(MessageOf<ERecArray>([&] { A.Assign(other); }),
            Cp1251("Не совпадает размер элемента (TRecArray.Assign)"));
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(A.Capacity, 4);
  other.Clear();
}

TEST_F(TArrayFixture, SetCapacity) {
  A.SetCapacity(0); // empty stays without block
  EXPECT_EQ(A.Data, nullptr);
  A.SetCapacity(3);
  EXPECT_NE(A.Data, nullptr);
  A.SetCapacity(0); // frees the block again
  EXPECT_EQ(A.Data, nullptr);
  EXPECT_EQ(A.Capacity, 0);

  AddInts({1, 2, 3, 4, 5});
  // A request below Count, even a negative one, is raised to Count: five items turn 2 and -7 into
  // 5.
  A.SetCapacity(2); // never below Count
  EXPECT_EQ(A.Capacity, 5);
  A.SetCapacity(-7);
  EXPECT_EQ(A.Capacity, 5);
  A.SetCapacity(20);
  EXPECT_EQ(A.Capacity, 20);
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(static_cast<const int32_t*>(A.Data)[19], 0);
}

TEST_F(TArrayFixture, ClearFreesAndInitResets) {
  AddInts({1, 2});
  A.Clear();
  EXPECT_EQ(A.Data, nullptr);
  EXPECT_EQ(A.Count, 0);
  EXPECT_EQ(A.Capacity, 0);
  A.Init(2);
  EXPECT_EQ(A.ItemSize, 2);
}

// Items taken from the array itself stay intact when the block moves or the tail shifts.
TEST_F(TArrayFixture, SourceInsideOwnBlock) {
  AddInts({1, 2, 3, 4}); // full: the next Add moves the block
  A.Add(A.GetPtr(0));
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 2, 3, 4, 1}));
  // The source is the pair 4, 1 at indexes 3 and 4. Opening two slots at the front moves it to 5
  // and 6, so reading from the old address after the shift would copy other items.
  A.InsertItems(0, A.GetPtr(3), 2); // the source shifts while the slots open
  EXPECT_EQ(Items(), (std::vector<int32_t>{4, 1, 1, 2, 3, 4, 1}));
  A.AddItems(A.Data, A.Count); // doubling from itself
  EXPECT_EQ(Items(), (std::vector<int32_t>{4, 1, 1, 2, 3, 4, 1, 4, 1, 1, 2, 3, 4, 1}));
}

TEST_F(TArrayFixture, InsertionKeepsOldBytesInOpenedSlots) {
  AddInts({1, 2, 3});
  A.Count = 1; // the owner may drop items by count; the bytes stay
  // Count goes from 1 back to 2 within the same block, and slot 1 still holds the old 2. Opened
  // slots are not zeroed, so a caller has to fill them.
  A.InsertRecs(1, 1);
  EXPECT_EQ(Items(), (std::vector<int32_t>{1, 2}));
}

TEST(RecArrayMemory, FailedAllocationKeepsTheArray) {
  TRecArray a;
  a.Init(1 << 30);
  // The byte size has to be computed in 64 bits: 2^30 items of 2^30 bytes would wrap to 0 in 32
  // bits and the request would seem to succeed.
  EXPECT_THROW(a.SetCapacity(1 << 30), EOutOfMemory); // 2^60 bytes
  EXPECT_THROW(a.InsertRecs(0, 1 << 30), EOutOfMemory);
  EXPECT_EQ(a.Data, nullptr);
  EXPECT_EQ(a.Capacity, 0);
  EXPECT_EQ(a.Count, 0);

  TRecArray small;
  small.Init(1 << 20);
  small.SetCapacity(2);
  void* block = small.Data;
  small.InsertRecs(0, 1);
  // One item is present and two slots exist, so this needs a new block of about 2^50 bytes. The
  // failure must come before the old block is released or Count is raised.
  EXPECT_THROW(small.InsertRecs(1, 1 << 30), EOutOfMemory);
  EXPECT_EQ(small.Data, block);
  EXPECT_EQ(small.Capacity, 2);
  EXPECT_EQ(small.Count, 1);
  small.Clear();
}

} // namespace
