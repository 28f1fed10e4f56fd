/*
 * Tests the add-on's own list objects and command builders against a fake host. The fixture
 * connects the fake error interface to the global HostErrorInfo for the length of a test, so a
 * refused index can be checked by its result code and by the text and source reported to the host.
 * Lists are driven in three ways: through their interface, through the wrapper that holds the
 * reference, and by slot number with CallSlot. The two record lists share one set of typed tests,
 * with a traits struct naming the record, interface and implementation of each kind.
 */
#include "addon/R7AddonImp.h"

#include "tests/addon/FakeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace fake;

// Copies the bytes out instead of casting the pointer, because offsets such as 4, 12 and 20 are
// not multiples of 8 and a double read there directly could be misaligned.
template <class T> double DoubleAt(const T& rec, size_t offset) {
  double v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&rec) + offset, sizeof v);
  return v;
}

// --- builders ---

TEST(R7Builders, PointAndRectKeepTheirValuesInOrder) {
  const TR7Point p = R7Point(1.5, -2);
  EXPECT_EQ(p.X, 1.5);
  EXPECT_EQ(p.Y, -2);
  const TR7Rect r = R7Rect(5, 6, 1, 2); // not normalised
  // Reading by offset rather than by field name pins the memory layout too: swapping two fields in
  // the declaration would fail here.
  EXPECT_EQ(DoubleAt(r, 0), 5);
  EXPECT_EQ(DoubleAt(r, 8), 6);
  EXPECT_EQ(DoubleAt(r, 16), 1);
  EXPECT_EQ(DoubleAt(r, 24), 2);
}

TEST(R7Builders, CommandsWriteOnlyTheFieldsOfTheirKind) {
  unsigned char pattern[sizeof(TR7ContourCommand)];
  // The filler differs from zero, so a byte that a builder leaves alone can be told from one it
  // clears.
  std::memset(pattern, 0xA5, sizeof pattern);

  TR7ContourCommand cmd;
  std::memcpy(&cmd, pattern, sizeof cmd);
  R7ArcTo(R7Point(3, 4), 0.5, cmd);
  EXPECT_EQ(cmd.Kind, 3);
  // The kind takes 4 bytes, the point follows at 4 and 12, and the bulge at 4 + 8 + 8 = 20, with
  // no padding between them.
  EXPECT_EQ(DoubleAt(cmd, 4), 3);
  EXPECT_EQ(DoubleAt(cmd, 12), 4);
  EXPECT_EQ(DoubleAt(cmd, 20), 0.5);

  struct Case {
    void (*Build)(const TR7Point&, TR7ContourCommand&);
    int32_t Kind;
  };
  for (const Case& c : {Case{R7MoveTo, 1}, Case{R7LineTo, 2}}) {
    std::memcpy(&cmd, pattern, sizeof cmd);
    c.Build(R7Point(7, 8), cmd);
    EXPECT_EQ(cmd.Kind, c.Kind);
    EXPECT_EQ(DoubleAt(cmd, 4), 7);
    EXPECT_EQ(DoubleAt(cmd, 12), 8);
    // Move and line commands leave the last 8 bytes as they were, so a command variable used again
    // keeps its old bulge.
    EXPECT_EQ(std::memcmp(reinterpret_cast<unsigned char*>(&cmd) + 20, pattern + 20, 8), 0)
        << "kind " << c.Kind << " touched the bulge";
  }
}

// --- lists: shared fixture with a connected error interface ---

class AddonListTest : public ::testing::Test {
protected:
  void SetUp() override { HostErrorInfo.Assign(&Errors); }
  // The fake is a member of the fixture, so the global reference must be dropped here, before the
  // fixture is destroyed.
  void TearDown() override { HostErrorInfo.Clear(); }

  // Expects the last report to the host to be an index error.
  void ExpectIndexError(int32_t index, const char* sourceUtf8) {
    EXPECT_EQ(Errors.LastMsg, "List index out of bounds (" + std::to_string(index) + ")");
    EXPECT_EQ(Errors.LastSource, Cp1251(sourceUtf8));
  }

  TFakeErrorInfo Errors;
};

// Reads the list through its interface, so that order and duplicates are compared in one check.
// The result codes are not looked at.
std::vector<std::string> Ids(IR7IDsList* list) {
  int32_t count = 0;
  list->GetCount(count);
  std::vector<std::string> ids;
  for (int32_t i = 0; i < count; ++i) {
    TR7ID id;
    list->Item(i, id);
    ids.push_back(id.Text());
  }
  return ids;
}

TEST_F(AddonListTest, IDsListInsertsAppendsAndKeepsDuplicates) {
  // A new list counts 0 references; the wrapper takes the first one, and giving it back frees the
  // list.
  TR7IDsList list(new IR7IDsListImp);
  IR7IDsList* l = list.Intf();
  // The list grows as B, then B C, then A B C, then A B C B: the index -7 appends just as -1 does.
  EXPECT_EQ(l->Insert(-1, TR7ID::From("B")), S_OK);
  EXPECT_EQ(l->Insert(1, TR7ID::From("C")), S_OK); // Index = count appends
  EXPECT_EQ(l->Insert(0, TR7ID::From("A")), S_OK);
  EXPECT_EQ(l->Insert(-7, TR7ID::From("B")), S_OK);
  EXPECT_EQ(Ids(l), (std::vector<std::string>{"A", "B", "C", "B"}));

  // Read through the wrapper as a host list would be.
  EXPECT_EQ(list.Count(), 4);
  list.Add(TR7ID::From("D"));
  TR7ID id;
  list.Item(4, id);
  EXPECT_EQ(id.Text(), "D");
  EXPECT_TRUE(Errors.Calls.empty());
}

TEST_F(AddonListTest, IDsListRefusesBadIndexesAndStaysUnchanged) {
  TR7IDsList list(new IR7IDsListImp);
  IR7IDsList* l = list.Intf();
  l->Insert(-1, TR7ID::From("A"));
  l->Insert(-1, TR7ID::From("B"));

  // With two entries, 2 is still a valid index for Insert, where it appends, so 3 is the first one
  // refused. Item and Put need an existing entry and refuse 2 already.
  EXPECT_EQ(l->Insert(3, TR7ID::From("X")), E_FAIL);
  ExpectIndexError(3, "Список идентификаторов");

  TR7ID id = TR7ID::From("stale");
  // A failed Item empties the receiver, so the old text cannot be taken for an entry.
  EXPECT_EQ(l->Item(2, id), E_FAIL);
  EXPECT_EQ(id.Length, 0);
  ExpectIndexError(2, "Список идентификаторов");
  id.Assign("stale");
  // The value -1 means append for Insert only; Item and Delete report it as out of bounds.
  EXPECT_EQ(l->Item(-1, id), E_FAIL);
  EXPECT_EQ(id.Text(), "");

  EXPECT_EQ(l->Put(2, TR7ID::From("X")), E_FAIL);
  ExpectIndexError(2, "Список идентификаторов");
  EXPECT_EQ(l->Delete(-1), E_FAIL);
  ExpectIndexError(-1, "Список идентификаторов");
  EXPECT_EQ(Ids(l), (std::vector<std::string>{"A", "B"}));

  // Through the wrapper the failure comes back as the host's text.
  Errors.ErrorMsg = "List index out of bounds (9)";
  Errors.ErrorSource = "Host";
  try {
    // The wrapper builds the exception text from what the host's error interface answers, here the
    // two preset fields, and not from the list directly.
    list.Item(9, id);
    FAIL() << "no exception";
  } catch (const EHResultError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (9). [Host]");
  }
}

TEST_F(AddonListTest, IDsListPutDeleteClearAndTheFifteenCharacterCut) {
  TR7IDsList list(new IR7IDsListImp);
  IR7IDsList* l = list.Intf();
  for (const char* s : {"A", "B", "C"})
    l->Insert(-1, TR7ID::From(s));
  // A B C becomes A X C, and deleting index 0 leaves X C.
  EXPECT_EQ(l->Put(1, TR7ID::From("X")), S_OK);
  EXPECT_EQ(l->Delete(0), S_OK);
  EXPECT_EQ(Ids(l), (std::vector<std::string>{"X", "C"}));

  // A length byte above 15 from the other side still gives at most 15 characters.
  TR7ID longId = TR7ID::From("0123456789ABCDE");
  longId.Length = 250;
  l->Insert(-1, longId);
  TR7ID id;
  l->Item(2, id);
  // The length byte itself comes back as 15, so the cut is made by the list and not just by
  // Text().
  EXPECT_EQ(id.Length, 15);
  EXPECT_EQ(id.Text(), "0123456789ABCDE");

  EXPECT_EQ(l->Clear(), S_OK);
  EXPECT_EQ(list.Count(), 0);
}

TEST(AddonLists, AnswerTheirInterfaceAndIUnknownOnly) {
  TR7IDsList ids(new IR7IDsListImp);
  TR7MacroAttrsList macros(new IR7MacroAttrsListImp);
  TR7InterfaceRef<IR7ContextMacroAttrsList> context(new IR7ContextMacroAttrsListImp);
  struct Case {
    IUnknown* Intf;
    GUID Iid;
  };
  for (const Case& c :
       {Case{ids.Intf(), IID_IR7IDsList}, Case{macros.Intf(), IID_IR7MacroAttrsList},
        Case{context.Intf(), IID_IR7ContextMacroAttrsList}}) {
    void* got = nullptr;
    ASSERT_EQ(c.Intf->QueryInterface(c.Iid, &got), S_OK);
    // QueryInterface adds a reference even when it returns the same pointer, so each successful
    // query is paired with a Release.
    EXPECT_EQ(got, c.Intf);
    static_cast<IUnknown*>(got)->Release();
    void* unknown = nullptr;
    ASSERT_EQ(c.Intf->QueryInterface(IID_IUnknown, &unknown), S_OK);
    static_cast<IUnknown*>(unknown)->Release();
    EXPECT_EQ(c.Intf->QueryInterface(IID_IR7Contour, &got), E_NOINTERFACE);
    // The variable still held the pointer from the first query, so null here shows that a refusal
    // clears the out-parameter.
    EXPECT_EQ(got, nullptr);
  }
}

// The last release destroys the object (its blocks are then checked by the leak checker).
class TTrackedIDsList : public IR7IDsListImp {
public:
  // The flag belongs to the caller and must outlive the list, since the destructor writes to it.
  explicit TTrackedIDsList(bool& destroyed) : FDestroyed(destroyed) {}
  ~TTrackedIDsList() override { FDestroyed = true; }

private:
  bool& FDestroyed;
};

TEST(AddonLists, LastReleaseFreesTheList) {
  bool destroyed = false;
  // No wrapper is used here, so the count is exact: 0, 1, 2, then 1 and 0 after the two releases.
  IR7IDsList* l = new TTrackedIDsList(destroyed);
  EXPECT_EQ(l->AddRef(), 1u); // a new object counts 0
  l->Insert(-1, TR7ID::From("A"));
  EXPECT_EQ(l->AddRef(), 2u);
  l->Release();
  EXPECT_FALSE(destroyed);
  l->Release();
  EXPECT_TRUE(destroyed);
}

TEST(AddonLists, OwnListsSitAtTheirSlots) {
  TR7IDsList ids(new IR7IDsListImp);
  IR7IDsList* l = ids.Intf();
  TR7ID a = TR7ID::From("A"), b = TR7ID::From("B"), got{};
  int32_t count = 0;
  // Slots 0 to 2 belong to IUnknown. B goes in before A, Put makes the list A A, and deleting
  // index 1 leaves a single A.
  EXPECT_EQ(CallSlot(l, 5, -1, &a), S_OK);
  EXPECT_EQ(CallSlot(l, 5, 0, &b), S_OK);
  EXPECT_EQ(CallSlot(l, 4, &count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CallSlot(l, 3, 0, &got), S_OK);
  EXPECT_EQ(got.Text(), "B");
  EXPECT_EQ(CallSlot(l, 6, 0, &a), S_OK); // Put
  EXPECT_EQ(CallSlot(l, 7, 1), S_OK);     // Delete
  EXPECT_EQ(Ids(l), (std::vector<std::string>{"A"}));
  EXPECT_EQ(CallSlot(l, 8), S_OK); // Clear
  EXPECT_EQ(ids.Count(), 0);

  TR7MacroAttrsList macros(new IR7MacroAttrsListImp);
  IR7MacroAttrsList* m = macros.Intf();
  TR7MacroAttrs rec{}, back{};
  rec.MacroId = 77;
  // The record lists order their slots differently: 5 is Clear and 6 is Insert, while 5 inserts in
  // the ID list.
  EXPECT_EQ(CallSlot(m, 6, -1, &rec), S_OK);
  EXPECT_EQ(CallSlot(m, 4, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(m, 3, 0, &back), S_OK);
  EXPECT_EQ(back.MacroId, 77);
  EXPECT_EQ(CallSlot(m, 5), S_OK);
  m->GetCount(count);
  EXPECT_EQ(count, 0);

  TR7InterfaceRef<IR7ContextMacroAttrsList> context(new IR7ContextMacroAttrsListImp);
  IR7ContextMacroAttrsList* c = context.Intf();
  TR7ContextMacroAttrs crec{}, cback{};
  crec.Data[171] = 9;
  EXPECT_EQ(CallSlot(c, 6, -1, &crec), S_OK);
  EXPECT_EQ(CallSlot(c, 4, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(c, 3, 0, &cback), S_OK);
  EXPECT_EQ(cback.Data[171], 9);
  EXPECT_EQ(CallSlot(c, 5), S_OK);
  c->GetCount(count);
  EXPECT_EQ(count, 0);
}

// --- the two record lists behave alike ---

template <class Rec, class Intf, class Imp> struct RecordListKind {
  using Record = Rec;
  using Interface = Intf;
  using Implementation = Imp;
};
using MacroKind = RecordListKind<TR7MacroAttrs, IR7MacroAttrsList, IR7MacroAttrsListImp>;
using ContextKind =
    RecordListKind<TR7ContextMacroAttrs, IR7ContextMacroAttrsList, IR7ContextMacroAttrsListImp>;

// The overload is chosen by the type of the tag pointer alone; the pointer passed is null and is
// not read.
const char* SourceOf(MacroKind*) {
  return "Список макросов";
}
const char* SourceOf(ContextKind*) {
  return "Список контекстных макросов";
}

template <class Kind> class RecordListTest : public AddonListTest {
protected:
  using Rec = typename Kind::Record;

  // A record whose every byte tells it apart, the handle of a macro record included.
  static Rec Make(uint8_t seed) {
    Rec rec;
    auto* bytes = reinterpret_cast<unsigned char*>(&rec);
    // The bytes wrap modulo 256: with seed 1, byte 37 is 1 + 259 = 260, stored as 4. Two different
    // seeds differ in every byte, and a copy shifted by a few bytes does not match either.
    for (size_t i = 0; i < sizeof rec; ++i)
      bytes[i] = static_cast<unsigned char>(seed + i * 7);
    return rec;
  }
  static bool Same(const Rec& a, const Rec& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static const char* Source() { return SourceOf(static_cast<Kind*>(nullptr)); }

  TR7InterfaceRef<typename Kind::Interface> List{new typename Kind::Implementation};
};

using RecordListKinds = ::testing::Types<MacroKind, ContextKind>;
TYPED_TEST_SUITE(RecordListTest, RecordListKinds);

TYPED_TEST(RecordListTest, RecordsComeBackByteForByteInInsertionOrder) {
  auto* l = this->List.Intf();
  const auto a = this->Make(1), b = this->Make(2), c = this->Make(3);
  // The order becomes b, then a b, then a b c, then a b c a.
  EXPECT_EQ(l->Insert(-1, b), S_OK);
  EXPECT_EQ(l->Insert(0, a), S_OK);
  EXPECT_EQ(l->Insert(2, c), S_OK); // Index = count appends
  EXPECT_EQ(l->Insert(-1, a), S_OK);
  int32_t count = 0;
  EXPECT_EQ(l->GetCount(count), S_OK);
  ASSERT_EQ(count, 4);
  const typename TestFixture::Rec expected[] = {a, b, c, a};
  for (int32_t i = 0; i < 4; ++i) {
    // The receiver starts with other contents, so a Get that wrote nothing would be noticed.
    auto got = this->Make(99);
    EXPECT_EQ(l->Get(i, got), S_OK);
    EXPECT_TRUE(this->Same(got, expected[i])) << i;
  }
  EXPECT_TRUE(this->Errors.Calls.empty());
  // The rest is freed by the last release (the leak checker watches it).
}

TYPED_TEST(RecordListTest, BadIndexesFailAndLeaveRecordAndListAlone) {
  auto* l = this->List.Intf();
  int32_t count = -1;
  EXPECT_EQ(l->GetCount(count), S_OK);
  EXPECT_EQ(count, 0);

  auto untouched = this->Make(5);
  // Unlike Item of the ID list, a failed Get leaves the caller's record as it was.
  EXPECT_EQ(l->Get(0, untouched), E_FAIL);
  EXPECT_TRUE(this->Same(untouched, this->Make(5)));
  this->ExpectIndexError(0, this->Source());

  l->Insert(-1, this->Make(1));
  EXPECT_EQ(l->Insert(2, this->Make(2)), E_FAIL); // the refused copy is not leaked
  this->ExpectIndexError(2, this->Source());
  EXPECT_EQ(l->Get(-1, untouched), E_FAIL);
  this->ExpectIndexError(-1, this->Source());
  l->GetCount(count);
  EXPECT_EQ(count, 1);

  EXPECT_EQ(l->Clear(), S_OK);
  l->GetCount(count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(l->Insert(-1, this->Make(3)), S_OK); // usable after Clear
}

} // namespace
