/*
 * Tests helpers for raw bytes, for lists that own objects, for registry paths and for command line
 * switches. The list tests use probes whose destructors look into the list that is being emptied,
 * so they see whether an object had already left it, and one of them deletes a further line to
 * disturb the loop. The switch tests set the command line of the process and then look a name up,
 * so the line must be set again before each lookup that needs other arguments.
 */
#include "Libraries/DiZor/VuDirUvize.h"

#include "platform/rtl/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(CompareBytesTest, FirstDifferingByteDecidesAsUnsigned) {
  struct Case {
    std::vector<uint8_t> A, B;
    int32_t Len;
    int32_t Expected;
  };
  // The result is exactly 1, 0 or -1. In the fourth case the bytes at index 1 decide, 0 against 1,
  // though FF follows.
  const Case cases[] = {
      {{0x80}, {0x7F}, 1, 1},
      {{0x7F}, {0x80}, 1, -1},
      {{1, 2, 3}, {1, 2, 3}, 3, 0},
      {{1, 0x00, 0xFF}, {1, 0x01, 0x00}, 3, -1}, // a later greater byte does not count
      {{1, 2, 9}, {1, 2, 3}, 2, 0},              // bytes past Len are not compared
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareBytes(c.A.data(), c.B.data(), c.Len), c.Expected)
        << int(c.A[0]) << " len " << c.Len;
}

TEST(CompareBytesTest, NoLengthReadsNothing) {
  EXPECT_EQ(CompareBytes(nullptr, nullptr, 0), 0);
  EXPECT_EQ(CompareBytes(nullptr, nullptr, -5), 0);
}

TEST(SwapBytesTest, ExchangesOnlyTheFirstLenBytes) {
  uint8_t a[5] = {1, 2, 3, 4, 5};
  uint8_t b[5] = {10, 20, 30, 40, 50};
  SwapBytes(a, b, 3);
  const uint8_t ea[5] = {10, 20, 30, 4, 5};
  const uint8_t eb[5] = {1, 2, 3, 40, 50};
  EXPECT_EQ(std::memcmp(a, ea, 5), 0);
  EXPECT_EQ(std::memcmp(b, eb, 5), 0);
}

// Records the order of destruction and whether the list still held the object at that moment.
class TFreeProbe : public TObject {
public:
  TFreeProbe(int id, TList& list, std::vector<int>& freed, bool& stillListed)
      : FId(id), FList(list), FFreed(freed), FStillListed(stillListed) {}
  ~TFreeProbe() override {
    FFreed.push_back(FId);
    // A hit means that the object was freed while its pointer was still in the list.
    if (FList.IndexOf(this) >= 0)
      FStillListed = true;
  }

private:
  int FId;
  TList& FList;
  std::vector<int>& FFreed;
  bool& FStillListed;
};

TEST(FreeListTest, FreesFromLastToFirstEachOutOfTheListFirst) {
  TList list;
  std::vector<int> freed;
  bool stillListed = false;
  for (int id = 1; id <= 3; ++id) {
    list.Add(new TFreeProbe(id, list, freed, stillListed));
    list.Add(nullptr); // skipped by the free
  }
  // The list is 1, null, 2, null, 3, null; going down from index 5 gives 3, 2, 1.
  FreeListObjects(&list);
  EXPECT_EQ(freed, (std::vector<int>{3, 2, 1}));
  EXPECT_FALSE(stillListed);
  EXPECT_EQ(list.Count(), 0);
  // Still usable.
  list.Add(new TFreeProbe(4, list, freed, stillListed));
  EXPECT_EQ(list.Count(), 1);
  FreeListObjects(&list);
  EXPECT_EQ(freed.back(), 4);
}

TEST(FreeListTest, NilListsAreNothingAndTheListItselfIsFreed) {
  FreeListObjects(nullptr);
  FreeListAndObjects(nullptr);
  // The sanitizer build reports a leak if the list or an item survives.
  auto* list = new TList;
  std::vector<int> freed;
  bool stillListed = false;
  list->Add(new TFreeProbe(1, *list, freed, stillListed));
  // The probe's destructor searches the list, so the item has to be freed while the list is still
  // alive.
  FreeListAndObjects(list);
  EXPECT_EQ(freed, (std::vector<int>{1}));
}

// Takes a further line with it when freed, as an owner whose destruction tidies the list may.
class TLineProbe : public TObject {
public:
  TLineProbe(AnsiString line, TStrings& list, std::vector<AnsiString>& freed, bool dropFirst)
      : FLine(std::move(line)), FList(list), FFreed(freed), FDropFirst(dropFirst) {}
  ~TLineProbe() override {
    FFreed.push_back(FLine + (FList.IndexOf(FLine) >= 0 ? " still listed" : ""));
    if (FDropFirst && FList.Count() > 0)
      FList.Delete(0); // its object is left to the test
  }

private:
  AnsiString FLine;
  TStrings& FList;
  std::vector<AnsiString>& FFreed;
  bool FDropFirst;
};

TEST(FreeStringsTest, FreesFromTheLastLineAndCopesWithDestructorsThatDeleteLines) {
  auto* list = new TStringList;
  std::vector<AnsiString> freed;
  auto* kept = new TLineProbe("a", *list, freed, false);
  list->AddObject("a", kept);
  list->AddObject("b", new TLineProbe("b", *list, freed, false));
  list->Add("plain"); // no object
  list->AddObject("c", new TLineProbe("c", *list, freed, true));
  list->AddObject("d", new TLineProbe("d", *list, freed, false));

  // Lines are a, b, plain, c, d. After d, freeing c deletes index 0, which leaves b and plain; the
  // loop must go on from the new count of 2, not from index 2.
  FreeStringsObjects(list);
  // "c" dropped line "a" with it, so "a"'s object is never reached.
  EXPECT_EQ(freed, (std::vector<AnsiString>{"d", "c", "b"}));
  EXPECT_EQ(list->Count(), 0);
  // Its destructor still uses the list, so this must come before FreeStringsAndObjects destroys
  // it.
  delete kept;

  list->AddObject("e", new TLineProbe("e", *list, freed, false));
  FreeStringsAndObjects(list);
  EXPECT_EQ(freed.back(), "e");
  FreeStringsObjects(nullptr);
  FreeStringsAndObjects(nullptr);
}

TEST(JoinRegistryPathTest, OneBackslashAtEverySeam) {
  struct Case {
    std::vector<AnsiString> Parts;
    AnsiString Expected;
  };
  // Empty parts add nothing, so A, "", B gives one backslash and not two. A backslash at the very
  // start is kept, and two parts that are each a lone backslash melt into one.
  const Case cases[] = {
      {{"\\Software\\Brenvo\\GIS\\AppliedAddOns", "App.1"},
       "\\Software\\Brenvo\\GIS\\AppliedAddOns\\App.1"},
      {{"A\\", "\\B"}, "A\\B"},
      {{"A\\", "B"}, "A\\B"},
      {{"A", "\\B"}, "A\\B"},
      {{"A", "B", "C"}, "A\\B\\C"},
      {{"A", "", "B"}, "A\\B"},
      {{"", "\\A", "B"}, "\\A\\B"},
      {{"\\", "\\"}, "\\"},
      {{"A\\\\", "B"}, "A\\\\B"}, // only the seam is looked at
      {{"", ""}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    AnsiString path = "stale";
    JoinRegistryPath(c.Parts, path);
    EXPECT_EQ(path, c.Expected);
  }
}

struct SwitchCase {
  std::vector<const char*> Args; // after the program name
  AnsiString Name;
  bool Found;
  AnsiString Value;
};

void ExpectSwitch(const SwitchCase& c) {
  std::vector<const char*> argv = {"orbisk-host"};
  argv.insert(argv.end(), c.Args.begin(), c.Args.end());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
  // A failed lookup must clear the value, so the stale text may not survive in either case.
  AnsiString value = "stale";
  EXPECT_EQ(FindCmdLineSwitchValue(c.Name, value), c.Found) << c.Name;
  EXPECT_EQ(value, c.Value) << c.Name;
}

TEST(FindCmdLineSwitchValueTest, FindsTheFirstDashOrSlashSwitchOfThatName) {
  // Kept in a variable because the cases hold a pointer into it. The name differs in case, so case
  // folding must also work for Cyrillic letters.
  const AnsiString cyrillic = Cp1251("/Ключ:1");
  const SwitchCase cases[] = {
      {{"-Embedding:yes"}, "Embedding", true, "yes"},
      {{"/EMBEDDING:a:b"}, "embedding", true, "a:b"},
      {{"x", "-embedding:"}, "Embedding", true, ""},
      {{"-Embedding:first", "/Embedding:second"}, "Embedding", true, "first"},
      {{cyrillic.c_str()}, Cp1251("КЛЮЧ"), true, "1"},
  };
  for (const SwitchCase& c : cases)
    ExpectSwitch(c);
}

TEST(FindCmdLineSwitchValueTest, PassesOverWhatIsNotThatSwitch) {
  // A match needs a dash or slash, the nine letters and a colon, 11 characters; the empty argument
  // and the lone dash are shorter and must be passed over.
  const SwitchCase cases[] = {
      {{}, "Embedding", false, ""},
      {{"-Embeddings:x"}, "Embedding", false, ""}, // more letters before the colon
      {{"--Embedding:x"}, "Embedding", false, ""},
      {{"Embedding:x"}, "Embedding", false, ""},
      {{"-Embedding"}, "Embedding", false, ""}, // ends before the colon's place
      {{"-Embedding=x"}, "Embedding", false, ""},
      {{"", "-"}, "Embedding", false, ""},
      {{"-Embedxing:x"}, "Embedding", false, ""},
  };
  for (const SwitchCase& c : cases)
    ExpectSwitch(c);
}

TEST(FindCmdLineSwitchValueTest, TheProgramNameIsNotLookedAt) {
  const char* argv[] = {"-Embedding:self"};
  SetCommandLine(1, argv);
  AnsiString value;
  EXPECT_FALSE(FindCmdLineSwitchValue("Embedding", value));
  EXPECT_EQ(ParamCount(), 0);
  // Index 0 is the program name and is not part of the count; an index outside the range gives an
  // empty string.
  EXPECT_EQ(ParamStr(0), "-Embedding:self");
  EXPECT_EQ(ParamStr(1), "");
  EXPECT_EQ(ParamStr(-1), "");
}

} // namespace
