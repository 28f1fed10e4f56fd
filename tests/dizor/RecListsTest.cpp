/*
 * Exercises a list that stores fixed-size records by value in one block, through its unsorted and
 * sorted modes, change notifications, assignment and streaming. TKeyList gives each record a key
 * that the comparison sees and a tag that it ignores, so a test can tell equal records apart and
 * see which one was found, moved or kept. TListener counts the two notifications, which must be
 * balanced once an update ends. Several tests do the same work on two lists and compare the
 * results; where a call is meant to fail, the records or the stream are usually checked
 * afterwards.
 */
#include "Libraries/DiZor/RecLists.h"
#include "Libraries/DiZor/XLists.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

struct TKeyRec {
  int32_t Key;
  int32_t Tag;
};

// Orders by Key only, so that records with equal keys stay distinguishable by Tag.
int32_t CompareKeys(const void* p1, const void* p2) {
  const int32_t a = static_cast<const TKeyRec*>(p1)->Key;
  const int32_t b = static_cast<const TKeyRec*>(p2)->Key;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Not an order: answers "different" for everything.
int32_t AlwaysDifferent(const void*, const void*) {
  return 1;
}

class TKeyList : public TRecList {
public:
  // The base is told only the size of a record; the comparison is set at once, since without it
  // all 8 bytes would count and the tag would matter.
  TKeyList() : TRecList(sizeof(TKeyRec)) { SetOnCompare(CompareKeys); }

  // Hides the Add of the base class that takes a pointer, so tests that need that one write
  // TRecList::Add. The local record may end here because the list stores a copy.
  int32_t Add(int32_t key, int32_t tag = 0) {
    const TKeyRec r{key, tag};
    return TRecList::Add(&r);
  }
  const TKeyRec& At(int32_t i) const { return *static_cast<const TKeyRec*>(GetItem(i)); }
  std::vector<int32_t> Keys() const {
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < Count(); ++i)
      keys.push_back(At(i).Key);
    return keys;
  }
  std::vector<int32_t> Tags() const {
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < Count(); ++i)
      tags.push_back(At(i).Tag);
    return tags;
  }
};

// Counts the notifications of a list.
struct TListener {
  int32_t Changing = 0;
  int32_t Changed = 0;
  // Both handlers capture this, so the listener must stay at its address for as long as the list
  // may notify.
  void Attach(TListBase& list) {
    list.SetOnChanging([this](TObject*) { ++Changing; });
    list.SetOnChange([this](TObject*) { ++Changed; });
  }
};

TEST(TRecList, UnsortedAppendsEqualRecordsAndFindsTheFirst) {
  TKeyList list;
  EXPECT_EQ(list.Add(5, 1), 0);
  EXPECT_EQ(list.Add(3, 2), 1);
  EXPECT_EQ(list.Add(5, 3), 2);
  const TKeyRec probe{5, 99};
  EXPECT_EQ(list.IndexOf(&probe), 0);
  const TKeyRec absent{4, 0};
  EXPECT_EQ(list.IndexOf(&absent), -1);
}

TEST(TRecList, WithoutCompareAllBytesMustMatch) {
  using TBytes3 = uint8_t[3];
  TRecList list(3);
  // The first bytes of c and d are 128 and 127; read as signed they would be -128 and 127, and the
  // order would turn around.
  const TBytes3 a = {1, 2, 3}, b = {1, 2, 4}, c = {0x80, 0, 0}, d = {0x7F, 0xFF, 0xFF};
  list.Add(a);
  EXPECT_EQ(list.IndexOf(b), -1);
  EXPECT_EQ(list.IndexOf(a), 0);
  // Bytes compare as unsigned: the first differing byte decides.
  EXPECT_GT(list.Compare(c, d), 0);
  EXPECT_LT(list.Compare(a, b), 0);
}

TEST(TRecList, IndexChecksRaiseAndLeaveTheList) {
  TKeyList list;
  list.Add(1);
  list.Add(2);
  const TKeyRec r{9, 0};
  struct Case {
    std::function<void()> action;
    int32_t index;
    // The upper bound in the message is Count - 1 = 1 for reading and exchanging, but Count = 2
    // for inserting, because an insertion at Count is allowed.
    int32_t high;
  };
  const Case cases[] = {
      {[&] { list.GetItem(2); }, 2, 1},     {[&] { list.GetItem(-1); }, -1, 1},
      {[&] { list.Exchange(0, 2); }, 2, 1}, {[&] { list.Exchange(-1, 0); }, -1, 1},
      {[&] { list.Insert(3, &r); }, 3, 2},  {[&] { list.Insert(-1, &r); }, -1, 2},
  };
  TListener listener;
  listener.Attach(list);
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf<EArray>(c.action),
              Format(Cp1251("Индекс массива %d выходит за пределы [0, %d]"), {c.index, c.high}));
  EXPECT_EQ(list.Keys(), (std::vector<int32_t>{1, 2}));
  // Neither counter ever goes down, so a sum of 0 proves that both are 0: the index is checked
  // before a notification goes out.
  EXPECT_EQ(listener.Changing + listener.Changed, 0);

  list.Insert(2, &r); // at Count: appends
  list.Insert(0, &r);
  EXPECT_EQ(list.Keys(), (std::vector<int32_t>{9, 1, 2, 9}));
}

TEST(TRecList, BlockGrowsBySixteenAndSurvivesClear) {
  TKeyList list;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 33; ++i) {
    list.Add(i);
    capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities[0], 16);
  EXPECT_EQ(capacities[15], 16);
  EXPECT_EQ(capacities[16], 32); // the 17th record
  EXPECT_EQ(capacities[32], 48);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 48);
  EXPECT_THROW(list.GetItem(0), EArray);
  list.SetCapacity(0); // not above Count: nothing
  EXPECT_EQ(list.Capacity(), 48);
}

TEST(TRecList, RecordsOfNoBytesStillGrowTheBlock) {
  TRecList list(0);
  const uint8_t none = 0;
  for (int32_t i = 0; i < 17; ++i)
    list.Add(&none);
  EXPECT_EQ(list.Count(), 17);
  EXPECT_EQ(list.Capacity(), 32);
  EXPECT_EQ(list.IndexOf(&none), 0);
}

TEST(TRecList, AddingARecordOfTheListItselfCopiesItBeforeTheBlockMoves) {
  TKeyList list;
  list.Add(7, 1);
  for (int32_t i = 1; i < 16; ++i)
    list.Add(i);
  // The 17th record moves the block; the source address lies inside the old one.
  list.TRecList::Add(list.GetItem(0));
  EXPECT_EQ(list.Capacity(), 32);
  EXPECT_EQ(list.At(16).Key, 7);
  // An insertion shifts the source record itself.
  list.Insert(1, list.GetItem(2));
  // Before the call, index 1 holds key 1 and index 2 holds key 2. A copy taken after the shift
  // would read key 1 from the old address of index 2.
  EXPECT_EQ(list.At(1).Key, 2);
  EXPECT_EQ(list.At(2).Key, 1);
  EXPECT_EQ(list.At(3).Key, 2);
}

// Append is Add with a fast path: the same records, indexes, capacity and notifications,
// whether the list has room or not, is watched or not, sorted or not, in an update or not, and
// when the record is one of its own.
TEST(TRecList, AppendDoesWhatAddDoes) {
  struct TSetup {
    const char* Name;
    bool Watched;
    bool Sorted;
    bool InUpdate;
  };
  const TSetup setups[] = {{"plain", false, false, false},
                           {"watched", true, false, false},
                           {"watched in an update", true, false, true},
                           {"sorted", false, true, false}};
  for (const TSetup& setup : setups) {
    SCOPED_TRACE(setup.Name);
    TKeyList viaAdd, viaAppend;
    TListener addEvents, appendEvents;
    std::vector<int32_t> addIndexes, appendIndexes;
    for (auto [list, events, indexes] : {std::tuple{&viaAdd, &addEvents, &addIndexes},
                                         std::tuple{&viaAppend, &appendEvents, &appendIndexes}}) {
      list->SetSorted(setup.Sorted);
      // Room for 20 lets the unsorted lists take half of the 40 records without growing and forces
      // them to grow for the rest.
      list->SetCapacity(20);
      if (setup.Watched)
        events->Attach(*list);
      if (setup.InUpdate)
        list->BeginUpdate();
      // The key formula runs through 0, 7, 3, 10, 6, 2, 9, 5, 1, 8, 4 and then repeats, so a
      // sorted list meets inserts in the middle as well as equal keys.
      for (int32_t i = 0; i < 40; ++i) {
        // Every fifth record is one of the list's own, also when the block is about to move.
        const TKeyRec fresh{(i * 7) % 11, i};
        const void* rec = i % 5 == 4 ? list->GetItem(list->Count() / 2) : &fresh;
        indexes->push_back(list == &viaAdd ? list->TRecList::Add(rec) : list->Append(rec));
      }
      if (setup.InUpdate)
        list->EndUpdate();
    }
    EXPECT_EQ(appendIndexes, addIndexes);
    EXPECT_EQ(viaAppend.Keys(), viaAdd.Keys());
    EXPECT_EQ(viaAppend.Tags(), viaAdd.Tags());
    EXPECT_EQ(viaAppend.Capacity(), viaAdd.Capacity());
    EXPECT_EQ(appendEvents.Changing, addEvents.Changing);
    EXPECT_EQ(appendEvents.Changed, addEvents.Changed);
  }
}

TEST(TRecList, AppendRecordDoesWhatAddDoes) {
  TKeyList viaAdd, viaAppend;
  TListener addEvents, appendEvents;
  addEvents.Attach(viaAdd);
  appendEvents.Attach(viaAppend);
  viaAdd.SetCapacity(20);
  viaAppend.SetCapacity(20);
  for (int32_t i = 0; i < 40; ++i) {
    const TKeyRec fresh{(i * 7) % 11, i};
    // Every fifth record is one of the list's own, also when the block is about to move.
    const TKeyRec& rec =
        i % 5 == 4 ? *static_cast<const TKeyRec*>(viaAppend.GetItem(viaAppend.Count() / 2)) : fresh;
    // Each list must be given a record from its own block. At i = 4 both hold 4 records and take
    // index 2, so the values agree although the addresses differ.
    const TKeyRec& same =
        i % 5 == 4 ? *static_cast<const TKeyRec*>(viaAdd.GetItem(viaAdd.Count() / 2)) : fresh;
    EXPECT_EQ(viaAppend.AppendRecord(rec), viaAdd.TRecList::Add(&same));
  }
  EXPECT_EQ(viaAppend.Keys(), viaAdd.Keys());
  EXPECT_EQ(viaAppend.Tags(), viaAdd.Tags());
  EXPECT_EQ(appendEvents.Changed, addEvents.Changed);
}

TEST(TRecList, ABlockHandedOverAndTakenBack) {
  TKeyList list;
  list.Add(1);
  void* spare = std::malloc(4 * sizeof(TKeyRec));
  // A list that already has a block refuses another one, and the refused block stays with the
  // caller, who frees it.
  EXPECT_THROW(list.AdoptBlock(spare, 4), EArray);
  std::free(spare);
  EXPECT_EQ(list.Keys(), std::vector<int32_t>{1});
  void* own = list.ReleaseBlock();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.ReleaseBlock(), nullptr);
  // The list now counts 4 places and no records, whatever the block held before. The six additions
  // below therefore fill it and then make it grow.
  list.AdoptBlock(own, 4);
  EXPECT_EQ(list.Capacity(), 4);
  for (int32_t key = 0; key < 6; ++key)
    list.Add(key);
  EXPECT_EQ(list.Keys(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(TRecList, SortedAddByDuplicatesPolicy) {
  struct Case {
    TDuplicates duplicates;
    bool raises;
    int32_t result;
    std::vector<int32_t> tags;
    // 2 for one added record, because the add and the insert inside it each notify; 0 when nothing
    // is stored.
    int32_t notifications; // of each kind
  };
  // Adding key 2 with tag 9 to keys (1, 2, 2, 3) tagged (0, 1, 2, 0).
  const Case cases[] = {
      {dupIgnore, false, 1, {0, 1, 2, 0}, 0},
      {dupAccept, false, 1, {0, 9, 1, 2, 0}, 2},
      {dupError, true, 0, {0, 1, 2, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.duplicates));
    TKeyList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    list.Add(3);
    list.Add(2, 2);
    list.Add(1);
    list.Insert(1, list.GetItem(1)); // both key 2, in tag order 2, 2
    // Insert copied the record with tag 2, so the list now holds tags 0, 2, 2, 0; changing the
    // first of the pair makes the equal records distinguishable. The key stays as it is, so the
    // order is not disturbed.
    const_cast<TKeyRec&>(list.At(1)).Tag = 1;
    list.SetDuplicates(c.duplicates);

    TListener listener;
    listener.Attach(list);
    if (c.raises)
      EXPECT_EQ(MessageOf<EArray>([&] { list.Add(2, 9); }),
                Cp1251("Значение уже имеется в списке"));
    else
      EXPECT_EQ(list.Add(2, 9), c.result);
    // With dupAccept the new record goes in front of its equals, at index 1; with dupIgnore the
    // index of the first equal record is returned, also 1.
    EXPECT_EQ(list.Tags(), c.tags);
    EXPECT_EQ(listener.Changing, c.notifications);
    EXPECT_EQ(listener.Changed, c.notifications);
  }
}

TEST(TRecList, FindGivesTheOrderKeepingPosition) {
  TKeyList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (int32_t key : {10, 20, 20, 20, 30})
    list.Add(key);
  struct Case {
    int32_t key;
    bool found;
    int32_t index;
  };
  // An absent key gives the place where it belongs: 15 goes to 1, 25 to 4, and 35 to 5, which is
  // Count. The key 20 stands at 1, 2 and 3, and the search must settle on 1.
  const Case cases[] = {{5, false, 0},  {10, true, 0}, {15, false, 1}, {20, true, 1},
                        {25, false, 4}, {30, true, 4}, {35, false, 5}};
  for (const Case& c : cases) {
    const TKeyRec r{c.key, 0};
    int32_t index = -1;
    EXPECT_EQ(list.Find(&r, index), c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
    EXPECT_EQ(list.IndexOf(&r), c.found ? c.index : -1) << c.key;
  }
}

TEST(TRecList, SetSortedSortsOnceInsideOneUpdate) {
  TKeyList list;
  list.Add(3);
  list.Add(1);
  list.Add(2);
  TListener listener;
  listener.Attach(list);
  list.SetSorted(true);
  EXPECT_EQ(list.Keys(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(listener.Changing, 1);
  EXPECT_EQ(listener.Changed, 1);
  EXPECT_EQ(list.UpdateCount(), 0);
  list.SetSorted(true);
  EXPECT_EQ(listener.Changing, 1);
  // Sorted mode off again: adding appends.
  list.SetSorted(false);
  list.Add(0);
  EXPECT_EQ(list.Keys(), (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST(TRecList, UpdatesNestAndNotifyAtTheOutermostLevel) {
  TKeyList list;
  TListener listener;
  listener.Attach(list);
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(1);
  list.Clear();
  list.EndUpdate();
  // The outer BeginUpdate has notified once; the inner one, the add and the clear stayed silent,
  // and the inner EndUpdate does not report the change yet.
  EXPECT_EQ(listener.Changing, 1);
  EXPECT_EQ(listener.Changed, 0);
  list.EndUpdate();
  EXPECT_EQ(listener.Changed, 1);
  // Outside an update one add notifies twice: once from the add, once from the insert.
  list.Add(2);
  EXPECT_EQ(listener.Changing, 3);
  EXPECT_EQ(listener.Changed, 3);
}

TEST(TRecList, QuickSortMatchesAReferenceSortWithManyEqualKeys) {
  std::mt19937 random(1234);
  for (int32_t n : {2, 3, 17, 500}) {
    TKeyList list;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < n; ++i) {
      const auto key = static_cast<int32_t>(random() % 7);
      list.Add(key, i);
      expected.push_back(key);
    }
    list.SetSorted(true);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list.Keys(), expected) << n;
    // Equal keys may change places, so the tags are not compared in list order. Sorted, they must
    // read 0 to n - 1; a lost or doubled record would break that row.
    std::vector<int32_t> tags = list.Tags();
    std::sort(tags.begin(), tags.end());
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(tags[static_cast<size_t>(i)], i); // every record kept exactly once
  }
}

TEST(TRecList, SortingUnderACompareThatIsNoOrderStaysInsideTheList) {
  TKeyList list;
  for (int32_t i = 0; i < 40; ++i)
    list.Add(i % 5, i);
  list.SetOnCompare(AlwaysDifferent);
  list.SetSorted(true);
  // No particular order can be expected here, so the test asks only whether the 40 records are
  // still there, each once.
  std::vector<int32_t> tags = list.Tags();
  std::sort(tags.begin(), tags.end());
  for (int32_t i = 0; i < 40; ++i)
    ASSERT_EQ(tags[static_cast<size_t>(i)], i);
}

TEST(TRecList, AssignCopiesOnlyTheRecords) {
  TKeyList source;
  for (int32_t key : {3, 1, 2})
    source.Add(key, key * 10);
  TKeyList dest;
  dest.SetSorted(true);
  dest.SetDuplicates(dupError);
  for (int32_t i = 0; i < 20; ++i)
    dest.Add(100 + i);
  TListener listener;
  listener.Attach(dest);

  dest.Assign(&source);
  EXPECT_EQ(dest.Keys(), (std::vector<int32_t>{3, 1, 2})); // copied as they stand
  EXPECT_EQ(dest.Tags(), (std::vector<int32_t>{30, 10, 20}));
  EXPECT_EQ(dest.Capacity(), 3); // exactly Count
  // The flag stays set although the copied keys 3, 1, 2 are out of order, so after Assign a true
  // Sorted() does not prove that the records are sorted.
  EXPECT_TRUE(dest.Sorted());
  EXPECT_EQ(dest.Duplicates(), dupError);
  EXPECT_EQ(dest.OnCompare(), &CompareKeys);
  EXPECT_EQ(listener.Changing, 1);
  EXPECT_EQ(listener.Changed, 1);

  TKeyList empty;
  dest.Assign(&empty);
  EXPECT_EQ(dest.Count(), 0);
  EXPECT_EQ(dest.Capacity(), 3);

  source.Assign(&source);
  EXPECT_EQ(source.Keys(), (std::vector<int32_t>{3, 1, 2}));
}

TEST(TRecList, AssignRefusesOtherRecordSizesAndOtherClasses) {
  TKeyList keys;
  keys.Add(1);
  TRecList bytes(3);
  const uint8_t r[3] = {1, 2, 3};
  bytes.Add(r);
  // The message names the size of the source first, 3, and then that of the destination, 8. The
  // sizes are compared before the old records are dropped, so key 1 is still there.
  EXPECT_EQ(MessageOf<EArray>([&] { keys.Assign(&bytes); }),
            Cp1251("Не совпадает размер записи: 3 и 8 (TRecList.AssignTo)"));
  EXPECT_EQ(keys.Keys(), (std::vector<int32_t>{1}));

  TStringList strings;
  strings.Add("x");
  EXPECT_EQ(MessageOf<EConvertError>([&] { strings.Assign(&keys); }),
            "Cannot assign a TKeyList to a TStringList");
  EXPECT_EQ(MessageOf<EConvertError>([&] { keys.Assign(&strings); }),
            "Cannot assign a TStringList to a TKeyList");
  EXPECT_EQ(strings.Count(), 1);
  EXPECT_EQ(keys.Count(), 1);
}

std::vector<uint8_t> Bytes(TMemoryStream& s) {
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

TEST(TRecList, StreamedFormIsASixteenBitCountAndTheRawRecords) {
  TRecList list(2);
  const uint8_t a[2] = {1, 2}, b[2] = {3, 4};
  list.Add(a);
  list.Add(b);
  TMemoryStream s;
  list.WriteItems(s);
  // The count 2 takes two bytes, low byte first, and two records of 2 bytes follow: 6 bytes in
  // all.
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{2, 0, 1, 2, 3, 4}));

  // Reading replaces the records held before.
  TRecList other(2);
  for (int i = 0; i < 5; ++i)
    other.Add(b);
  s.SetPosition(0);
  other.ReadItems(s);
  EXPECT_EQ(other.Count(), 2);
  EXPECT_EQ(other.Compare(other.GetItem(0), a), 0);
  EXPECT_EQ(other.Compare(other.GetItem(1), b), 0);

  // A count of 0 empties the list.
  TMemoryStream zero;
  const uint8_t none[2] = {0, 0};
  zero.WriteBuffer(none, 2);
  zero.SetPosition(0);
  other.ReadItems(zero);
  EXPECT_EQ(other.Count(), 0);
}

// Records of no bytes: the stream holds the count alone, and reading it copies nothing (no copy
// from a block that was never allocated; the sanitizer build checks this).
TEST(TRecList, RecordsOfNoBytesAreReadFromTheCountAlone) {
  TRecList list(0);
  TMemoryStream s;
  const uint8_t one[2] = {1, 0};
  s.WriteBuffer(one, 2);
  s.SetPosition(0);
  list.ReadItems(s);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(s.Position(), 2);

  TMemoryStream back;
  list.WriteItems(back);
  EXPECT_EQ(Bytes(back), (std::vector<uint8_t>{1, 0}));
  TRecList copy(0);
  copy.Assign(&list);
  EXPECT_EQ(copy.Count(), 1);
}

TEST(TRecList, BadStreamsLeaveTheListUnchanged) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message; // UTF-8
  };
  // The count is read as signed: FF FF is -1 and 00 80 is -32768. In the third case 3 records of 2
  // bytes need 6 bytes and 5 are there; in the fourth the count itself is cut in half.
  const Case cases[] = {
      {{0xFF, 0xFF, 1, 2}, "Неверное число записей в потоке: -1"},
      {{0x00, 0x80}, "Неверное число записей в потоке: -32768"},
      {{3, 0, 1, 2, 3, 4, 5}, "Stream read error"}, // one byte short
      {{1}, "Stream read error"},
  };
  for (const Case& c : cases) {
    TRecList list(2);
    const uint8_t r[2] = {7, 7};
    list.Add(r);
    TListener listener;
    listener.Attach(list);
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    s.SetPosition(0);
    EXPECT_EQ(MessageOf<EReadError>([&] { list.ReadItems(s); }), Cp1251(c.message));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Compare(list.GetItem(0), r), 0);
    // A failed read must close any update it opened, or later changes would go unreported.
    EXPECT_EQ(list.UpdateCount(), 0);
    // Leaves open whether a failed read notifies at all, but the two kinds must come in equal
    // numbers.
    EXPECT_EQ(listener.Changing, listener.Changed);
  }
}

TEST(TRecList, WritingMoreThanTheSixteenBitCountRaisesBeforeWriting) {
  TRecList list(1);
  const uint8_t r = 0;
  // 32767 is the largest signed 16-bit value and is stored as FF 7F. One byte per record makes a
  // stream of 32769 bytes.
  for (int32_t i = 0; i < 32767; ++i)
    list.Add(&r);
  TMemoryStream s;
  list.WriteItems(s);
  EXPECT_EQ(s.Size(), 2 + 32767);
  EXPECT_EQ(s.Memory()[0], 0xFF);
  EXPECT_EQ(s.Memory()[1], 0x7F);

  list.Add(&r);
  TMemoryStream t;
  EXPECT_EQ(MessageOf<EWriteError>([&] { list.WriteItems(t); }),
            Cp1251("Слишком много записей для потока: 32768, не более 32767"));
  EXPECT_EQ(t.Size(), 0);
}

TEST(TRecList, ItemsPropertyIsStoredOnlyWhenThereAreRecords) {
  TKeyList list;
  TMemoryStream empty;
  TWriter(empty).WriteProperties(list);
  EXPECT_EQ(Bytes(empty), (std::vector<uint8_t>{0}));

  list.Add(5, 6);
  TMemoryStream s;
  TWriter(s).WriteProperties(list);
  // The length of the name comes first, then the name. The bytes 10, 0, 0, 0 are the length of the
  // data, 2 for the count plus 8 for one record; key 5 and tag 6 follow the count. The last 0 ends
  // the properties, as it does alone for the empty list above.
  const std::vector<uint8_t> expected{5, 'I', 't', 'e', 'm', 's', 10, 10, 0, 0, 0,
                                      1, 0,   5,   0,   0,   0,   6,  0,  0, 0, 0};
  EXPECT_EQ(Bytes(s), expected);

  TKeyList copy;
  copy.Add(1);
  copy.Add(2);
  s.SetPosition(0);
  TReader(s).ReadProperties(copy);
  EXPECT_EQ(copy.Keys(), (std::vector<int32_t>{5}));
  EXPECT_EQ(copy.Tags(), (std::vector<int32_t>{6}));
}

} // namespace
