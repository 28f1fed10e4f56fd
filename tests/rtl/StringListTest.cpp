/*
 * Checks the string list against literal expected contents, and its sorted look-up against a plain
 * binary search kept here as the reference. Two helpers make the contents comparable: one copies a
 * list's lines into a vector, the other converts UTF-8 literals to the Cp1251 bytes that the lists
 * hold. Probe objects attached to lines are compared by address, which shows whether an object
 * stayed with its line. The last tests cover assignment between classes that do not match and the
 * class names that its error messages carry.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/Windows.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<AnsiString> Lines(const TStrings& list) {
  std::vector<AnsiString> lines;
  for (int32_t i = 0; i < list.Count(); ++i)
    lines.push_back(list.Get(i));
  return lines;
}

// The literals are UTF-8, so Russian lines must pass through here before they are compared with a
// list's lines; byte for byte the two encodings differ.
std::vector<AnsiString> Cp(std::initializer_list<const char*> utf8) {
  std::vector<AnsiString> lines;
  for (const char* s : utf8)
    lines.push_back(Cp1251(s));
  return lines;
}

// Its name is part of the expected messages and class names below, so renaming it changes those
// tests.
class TProbe : public TPersistent {};

TEST(TStringList, UnsortedAppendsEqualLinesAndFindsTheFirstIgnoringCase) {
  TStringList list;
  TProbe a, b;
  EXPECT_EQ(list.AddObject(Cp1251("Карта"), &a), 0);
  EXPECT_EQ(list.Add("x"), 1);
  EXPECT_EQ(list.AddObject(Cp1251("кАРТА"), &b), 2);
  EXPECT_EQ(list.IndexOf(Cp1251("КАРТА")), 0);
  EXPECT_EQ(list.IndexOf(Cp1251("ёлка")), -1);
  EXPECT_EQ(list.Add(Cp1251("Ёлка")), 3);
  EXPECT_EQ(list.IndexOf(Cp1251("ёЛКА")), 3);
  EXPECT_EQ(list.IndexOf(Cp1251("елка")), -1); // Ё is a letter of its own
  EXPECT_EQ(list.GetObject(2), &b);
  EXPECT_EQ(list.IndexOfObject(&b), 2);
  EXPECT_EQ(list.GetObject(1), nullptr);

  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(Cp1251("кАРТА")), 2);
  EXPECT_EQ(list.IndexOf(Cp1251("КАРТА")), -1);
}

TEST(TStringList, SortedKeepsRussianOrderAndObjectsFollowTheirLines) {
  TStringList list;
  TProbe objects[4];
  const char* words[] = {"ж", "Ё", "е", "b"};
  for (int i = 0; i < 4; ++i)
    list.AddObject(Cp1251(words[i]), &objects[i]);
  list.SetSorted(true);
  // In Cp1251 the letter Ё has a code below А to я, so a sort by byte value would put it before е.
  // The expected order therefore needs a locale comparison.
  EXPECT_EQ(Lines(list), Cp({"b", "е", "Ё", "ж"}));
  EXPECT_EQ(list.GetObject(0), &objects[3]);
  EXPECT_EQ(list.GetObject(2), &objects[1]);
  // Added lines go where they keep the order.
  EXPECT_EQ(list.Add(Cp1251("А")), 1);
  // Going in at 0 moves the five lines present up by one, so the next line, last in order, lands
  // at 6.
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Add(Cp1251("я")), 6);
  EXPECT_EQ(Lines(list), Cp({"a", "b", "А", "е", "Ё", "ж", "я"}));
}

TEST(TStringList, SortedDuplicatesPolicies) {
  struct Case {
    TDuplicates duplicates;
    int32_t addResult; // of adding "B" to (a, b, c)
    std::vector<AnsiString> after;
    bool raises;
  };
  // Under dupIgnore the 1 is the index of the "b" already there; under dupAccept it is the place
  // of the new "B", which goes in ahead of its equal. The -1 is not compared, since that case
  // checks the message instead.
  const Case cases[] = {
      {dupIgnore, 1, {"a", "b", "c"}, false},
      {dupAccept, 1, {"a", "B", "b", "c"}, false},
      {dupError, -1, {"a", "b", "c"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.duplicates));
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.duplicates);
    TProbe first, second;
    list.Add("c");
    list.AddObject("b", &first);
    list.Add("a");
    if (c.raises) {
      EXPECT_EQ(MessageOf<EStringListError>([&] { list.AddObject("B", &second); }),
                "String list does not allow duplicates");
    } else {
      EXPECT_EQ(list.AddObject("B", &second), c.addResult);
    }
    EXPECT_EQ(Lines(list), c.after);
    // An ignored line leaves the present line's object alone.
    EXPECT_EQ(list.GetObject(list.IndexOf("b")), c.duplicates == dupAccept ? &second : &first);
  }
}

TEST(TStringList, FindGivesTheFirstOfEqualLinesUnderDupAccept) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const char* s : {"a", "b", "b", "b", "b", "c"})
    list.Add(s);
  int32_t index = -1;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(index, 1);
  // A failed search still sets the index, to the place where the line would go in: 5 is after the
  // last "b" and before "c", and a line past the end gives the count, 6.
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, 5);
  EXPECT_FALSE(list.Find("0", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find("d", index));
  EXPECT_EQ(index, 6);
  EXPECT_EQ(list.IndexOf("c"), 5);
  EXPECT_EQ(list.IndexOf("d"), -1);
}

// The binary search of a sorted list as it stands: where Find must end, whatever shortcut it
// takes.
bool PlainFind(const TStringList& list, const AnsiString& s, int32_t& index) {
  bool found = false;
  int32_t l = 0, h = list.Count() - 1;
  while (l <= h) {
    const int32_t i = l + (h - l) / 2;
    const AnsiString line = list.Get(i);
    // CompareString gives 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL, which is
    // 2, turns that into a negative, zero or positive value.
    const int32_t c =
        CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, line.data(),
                      static_cast<int>(line.size()), s.data(), static_cast<int>(s.size())) -
        CSTR_EQUAL;
    if (c < 0) {
      l = i + 1;
    } else {
      // An equal line also moves the upper end down, so under dupAccept the search goes on to the
      // first of the equals. Otherwise l = i ends the loop at the line just hit. For "b" in (a, b,
      // b, b, b, c) the first middle is 2: dupAccept goes on to 1, the other policies stop at 2.
      // So where equal lines exist, the result depends on how the middle is chosen.
      h = i - 1;
      if (c == 0) {
        found = true;
        if (list.Duplicates() != dupAccept)
          l = i;
      }
    }
  }
  index = l;
  return found;
}

// Lines added and deleted near one place and far apart, equal lines included (under dupAccept,
// and in a list sorted after the fact), each followed by look-ups near and far.
TEST(TStringList, FindEndsWhereTheBinarySearchEnds) {
  for (const bool sortLater : {false, true}) {
    for (const TDuplicates duplicates : {dupAccept, dupIgnore}) {
      TStringList list;
      list.SetDuplicates(duplicates);
      list.SetSorted(!sortLater);
      // A fixed start gives the same steps in each run, so a step number in a failure message can
      // be reproduced.
      uint32_t state = 5;
      auto next = [&state](uint32_t range) {
        // The arithmetic wraps at 32 bits. The low bits of such a generator repeat after short
        // periods, so eight of them are dropped before the remainder is taken.
        state = state * 1103515245 + 12345;
        return (state >> 8) % range;
      };
      for (int step = 0; step < 3000; ++step) {
        const AnsiString line = "k" + std::to_string(next(400));
        if (sortLater && step == 1500)
          list.SetSorted(true);
        // While the list is unsorted it only grows, so at the switch 1500 additions have been
        // drawn from 400 keys and equal lines are certain. Once sorted, about one step in three
        // deletes.
        if (!list.Sorted() || next(3) != 0 || list.Count() == 0) {
          list.Add(step % 7 == 0 ? AnsiString("K") + line.substr(1) : line);
        } else {
          int32_t at = 0;
          list.Find(line, at);
          // When the line is absent, Find gives the place for it, which may equal the count; the
          // clamp then deletes the last line. The condition above keeps the list from being empty
          // here.
          list.Delete(std::min(at, list.Count() - 1));
        }
        // The reference search means nothing on unsorted lines, so these steps only build up the
        // list.
        if (!list.Sorted())
          continue;
        for (const AnsiString& probe : {line, AnsiString("k" + std::to_string(next(400)))}) {
          int32_t index = -1, expected = -1;
          const bool found = list.Find(probe, index);
          ASSERT_EQ(found, PlainFind(list, probe, expected)) << probe << " at step " << step;
          ASSERT_EQ(index, expected) << probe << " at step " << step;
        }
      }
    }
  }
}

TEST(TStringList, CaseSensitiveSortedListKeepsBothCases) {
  TStringList list;
  list.SetCaseSensitive(true);
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  list.Add("A");
  list.Add("a");
  // The locale order puts the small letter before its capital, the reverse of their byte values.
  // Both lines pass dupError because equality follows the case setting.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "A"}));
  EXPECT_EQ(list.IndexOf("A"), 1);
  EXPECT_THROW(list.Add("a"), EStringListError);
  // Switching back re-sorts under the case-insensitive rule; the two lines are now equal.
  list.SetCaseSensitive(false);
  int32_t index = -1;
  EXPECT_TRUE(list.Find("a", index));
}

TEST(TStringList, BadIndexesAndSortedOnlyOperations) {
  TStringList list;
  list.Add("a");
  list.Add("b");
  struct Case {
    std::function<void()> action;
    const char* message;
  };
  // The valid indexes are 0 and 1, but Insert also takes 2, the count, as the check after this
  // table shows; its first bad index is 3.
  const Case cases[] = {
      {[&] { list.Get(2); }, "List index out of bounds (2)"},
      {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { list.GetObject(2); }, "List index out of bounds (2)"},
      {[&] { list.PutObject(-1, nullptr); }, "List index out of bounds (-1)"},
      {[&] { list.Put(2, "x"); }, "List index out of bounds (2)"},
      {[&] { list.Delete(2); }, "List index out of bounds (2)"},
      {[&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf<EStringListError>(c.action), c.message);
  // The refused calls must leave the list as it was.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b"}));

  list.Insert(2, "0");
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"a", "b", "0"}));
  list.SetSorted(true);
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, "x"); }),
            "Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Put(0, "z"); }),
            "Operation not allowed on sorted list");
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"0", "a", "b"}));
}

TEST(TStringList, AssignCopiesLinesAndObjects) {
  TProbe a, b;
  TStringList source;
  source.AddObject("one", &a);
  source.AddObject("two", &b);
  TStringList dest;
  dest.Add("old");
  dest.Assign(&source);
  EXPECT_EQ(Lines(dest), (std::vector<AnsiString>{"one", "two"}));
  EXPECT_EQ(dest.GetObject(1), &b);

  // Clearing the target before copying would lose the lines when source and target are the same
  // list.
  dest.Assign(&dest);
  EXPECT_EQ(Lines(dest), (std::vector<AnsiString>{"one", "two"}));
  // The source grows while it is being read here; a loop that tested the current count each time
  // would not end.
  dest.AddStrings(dest);
  EXPECT_EQ(Lines(dest), (std::vector<AnsiString>{"one", "two", "one", "two"}));
}

TEST(TPersistent, RefusedAssignmentsNameBothClasses) {
  TStringList list;
  TProbe probe;
  // The static type is the base class, so the name TProbe in the message has to come from the
  // object itself.
  TPersistent& asBase = probe;
  EXPECT_EQ(MessageOf<EConvertError>([&] { list.Assign(&asBase); }),
            "Cannot assign a TProbe to a TStringList");
  EXPECT_EQ(MessageOf<EConvertError>([&] { probe.Assign(&list); }),
            "Cannot assign a TStringList to a TProbe");
  EXPECT_EQ(MessageOf<EConvertError>([&] { list.Assign(nullptr); }),
            "Cannot assign a nil to a TStringList");
}

TEST(ClassNameOf, NamesTheMostDerivedClassWithoutNamespaces) {
  TStringList list;
  const TObject& obj = list;
  EXPECT_EQ(ClassNameOf(obj), "TStringList");
  // TProbe is declared in an unnamed namespace, and the name must come out without that qualifier.
  EXPECT_EQ(TProbe().ClassName(), "TProbe");
}

} // namespace
