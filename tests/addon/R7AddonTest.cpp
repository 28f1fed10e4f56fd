/*
 * Checks the add-on's side of its talk with the host against fakes that log calls and count
 * references. Four layers are covered in turn: the fixed-width text records, the error channel,
 * the counted interface references with their wrappers, and the numbered slots of the host
 * interfaces. The wrapper tests go through the TR7 classes and look at results, exceptions and
 * counts, while the slot tests bypass them and call by number, so a declaration out of place shows
 * up there. HostErrorInfo is shared by the whole program: the fixture connects it for one test and
 * must empty it again, since a test without the fixture relies on finding it empty.
 */
#include "addon/R7Addon.h"

#include "tests/addon/FakeHost.h"

#include <gtest/gtest.h>

#include <functional>

#include <stdexcept>
#include <string>

namespace {

using namespace fake;

// Every placeholder slot must land on the placeholder of that number: a missing or extra
// declaration shifts all slots after it.
// The placeholders take no arguments; the ones passed here only give a method that sits in the
// wrong slot somewhere harmless to write, so a shift fails the check rather than the program.
template <class I> void ExpectPlaceholders(TFake<I>& fake, std::initializer_list<int> slots) {
  // Static, so the same block serves all calls; nothing reads it back, and what an earlier slot
  // left in it does not matter.
  alignas(16) static unsigned char scratch[1024];
  void* p = scratch;
  for (int slot : slots) {
    // Slots count from the start of the interface's method table. Numbers 0 to 2 belong to
    // IUnknown, which is why the lists given here begin at 3 or later. The cast picks the table of
    // the interface itself.
    EXPECT_EQ(CallSlot(static_cast<I*>(&fake), slot, p, p, p, p, p), S_OK);
    // The answer S_OK alone would not tell one placeholder from its neighbour, so the logged name
    // decides: slot 5 must log "Reserved5()".
    EXPECT_EQ(fake.LastCall(), "Reserved" + std::to_string(slot) + "()") << "slot " << slot;
  }
}

// Connects a fake error interface for the test and disconnects it afterwards.
class HostErrorTest : public ::testing::Test {
protected:
  // Takes one reference on the fake, which TearDown expects to see given back.
  void SetUp() override { HostErrorInfo.Assign(&Errors); }
  void TearDown() override {
    // Must come before the count is checked, and before Errors dies with the fixture: the global
    // would otherwise keep a pointer to a destroyed object.
    HostErrorInfo.Clear();
    EXPECT_EQ(Errors.Refs, 0);
  }

  // The message that a failing host call raises.
  std::string RaisedMessage(HRESULT hr) {
    // A success code makes HResultCheck return normally, and control then falls through to the
    // failure recorded below the handler.
    try {
      HResultCheck(hr);
    } catch (const EHResultError& e) {
      return e.Message;
    }
    // ADD_FAILURE records and goes on, where FAIL would return without a value and so cannot stand
    // in a function that returns a string.
    ADD_FAILURE() << "no EHResultError for " << hr;
    return {};
  }

  // Results, keyed by method name, overrides what a call answers; ErrorMsg and ErrorSource are
  // what the host tells, LastMsg and LastSource what it was told.
  TFakeErrorInfo Errors;
};

// --- records ---

TEST(R7ShortString, AssignCutsToWidthAndZeroesTheRest) {
  TR7ID id;
  // Fills the record with a non-zero byte, so that the zeros found after the text must have been
  // written by Assign.
  std::memset(&id, 0x5A, sizeof id);
  id.Assign("ABC");
  EXPECT_EQ(id.Length, 3);
  EXPECT_EQ(id.Text(), "ABC");
  for (int i = 3; i < 15; ++i)
    EXPECT_EQ(id.Chars[i], 0) << i;

  // Twenty characters into a width of fifteen: the first fifteen stay, and the length byte holds
  // the cut length, not 20.
  id.Assign("0123456789ABCDEFGHIJ");
  EXPECT_EQ(id.Length, 15);
  EXPECT_EQ(id.Text(), "0123456789ABCDE");
}

TEST(R7ShortString, LengthByteAboveWidthCountsAsWidth) {
  TR7ID id = TR7ID::From("0123456789ABCDE");
  // A length byte can arrive from the host with any value up to 255; Text must stop at the 15
  // characters the field has.
  id.Length = 200;
  EXPECT_EQ(id.Text(), "0123456789ABCDE");

  TR7MapInfo info;
  // With 'x' everywhere there is no zero byte to end the text early, so only the field's width can
  // limit it to 83.
  std::memset(&info, 'x', sizeof info);
  info.Name.Length = 255;
  EXPECT_EQ(info.Name.Text().size(), 83u); // never past the 100-byte record
}

// --- error channel ---

TEST(HostErrorChannel, WithoutHostTextIsEmptyAndFailuresRaiseEmptyMessages) {
  // Precondition of the test: a host left connected by an earlier test would change every result
  // below.
  ASSERT_FALSE(HostErrorInfo.Assigned());
  // A text left from before must be emptied, not kept, when there is nobody to ask.
  AnsiString text = "stale";
  GetHostErrorText(text);
  EXPECT_EQ(text, "");
  // E_FAIL comes back even with no host to tell.
  EXPECT_EQ(SetHostError("message", "source"), E_FAIL);
  try {
    HResultCheck(E_FAIL);
    FAIL() << "no exception";
  } catch (const EHResultError& e) {
    EXPECT_EQ(e.Message, "");
  }
}

TEST(HostErrorChannel, SuccessCodesPassUnchangedAndTheSignBitRaises) {
  // 0x7FFFFFFF is the largest code with the sign bit clear, so it still counts as success; the
  // value itself comes back, not S_OK in its place.
  for (HRESULT hr : {S_OK, S_FALSE, HRESULT{2}, HRESULT{0x7FFFFFFF}})
    EXPECT_EQ(HResultCheck(hr), hr);
  // 0x80000000 is the sign bit alone, the lowest failure code; -1 has all bits set.
  for (HRESULT hr : {E_FAIL, E_NOINTERFACE, static_cast<HRESULT>(0x80000000u), HRESULT{-1}})
    EXPECT_THROW(HResultCheck(hr), EHResultError) << hr;
}

TEST_F(HostErrorTest, SetHostErrorPassesSourceThenMessageCutTo255) {
  // 300 characters against the 255 that a host string can carry.
  const AnsiString longMsg(300, 'm');
  // The different ending shows which part is kept: the first 255 characters, so nothing of "tail"
  // may arrive.
  const AnsiString longSource = AnsiString(255, 's') + "tail";
  // A host that refuses the report must not cause an exception or a second attempt, hence the
  // check for exactly one call.
  Errors.Results["SetError"] = E_FAIL; // ignored
  EXPECT_EQ(SetHostError(longMsg, longSource), E_FAIL);
  ASSERT_EQ(Errors.Calls.size(), 1u);
  EXPECT_EQ(Errors.LastMsg, AnsiString(255, 'm'));
  EXPECT_EQ(Errors.LastSource, AnsiString(255, 's'));

  EXPECT_EQ(SetHostError("M", "S"), E_FAIL);
  // The order turns round on the way: SetHostError takes the message first, the host's SetError
  // the source first.
  EXPECT_EQ(Errors.LastCall(), "SetError(S,M)");
}

TEST_F(HostErrorTest, HostTextIsMessagePeriodBlankAndBracketedSource) {
  struct Case {
    AnsiString Msg, Source, Expected;
  };
  // The period, blank and brackets are written even around empty parts. The long case gives 255 +
  // 4 = 259 characters, so the joined text is not cut to the width of a host string.
  for (const Case& c :
       {Case{"Object not found", "GIS", "Object not found. [GIS]"}, Case{"", "", ". []"},
        Case{AnsiString(255, 'x'), "", AnsiString(255, 'x') + ". []"}}) {
    Errors.ErrorMsg = c.Msg;
    Errors.ErrorSource = c.Source;
    AnsiString text;
    GetHostErrorText(text);
    EXPECT_EQ(text, c.Expected);
    // The exception for a failing call must carry the same text that GetHostErrorText builds.
    EXPECT_EQ(RaisedMessage(E_FAIL), c.Expected);
  }
}

TEST_F(HostErrorTest, HostThatCannotSayGivesEmptyText) {
  Errors.ErrorMsg = "M";
  Errors.ErrorSource = "S";
  // The fake still has texts to give, but they count for nothing once GetError itself answers a
  // failure.
  Errors.Results["GetError"] = E_FAIL;
  AnsiString text = "stale";
  GetHostErrorText(text);
  EXPECT_EQ(text, "");
  // The first failure is still raised as EHResultError; failing to fetch its text only leaves the
  // message empty.
  EXPECT_EQ(RaisedMessage(E_FAIL), "");

  Errors.Results["GetError"] = S_FALSE; // still a success: the texts are read
  GetHostErrorText(text);
  EXPECT_EQ(text, "M. [S]");
}

TEST_F(HostErrorTest, TheExceptionBeingHandledIsReportedWithItsMessage) {
  struct Case {
    void (*Raise)();
    AnsiString Msg;
  };
  // One case for each way of finding a message: the add-on's own exception, a standard exception,
  // and a thrown int, which carries no text and is reported with an empty one.
  for (const Case& c :
       {Case{[] { throw EHResultError("Host failed. [GIS]"); }, "Host failed. [GIS]"},
        Case{[] { throw std::runtime_error("runtime"); }, "runtime"}, Case{[] { throw 42; }, ""}}) {
    try {
      c.Raise();
    } catch (...) {
      // Has to be called inside the handler, because the exception is not passed: the function
      // finds the one being handled at that moment.
      EXPECT_EQ(SetHostErrorOfCurrentException("Source"), E_FAIL);
    }
    EXPECT_EQ(Errors.LastMsg, c.Msg);
    EXPECT_EQ(Errors.LastSource, "Source");
  }
}

// --- counted references ---

TEST(R7InterfaceRef, CopyTakesOneReferenceAndDropReleasesOne) {
  // Declared outside the block, so the fake outlives the references and its count can be read
  // after they are gone.
  TFakeContour contour;
  {
    TR7Contour a(&contour);
    EXPECT_EQ(contour.Refs, 1);
    TR7Contour b = a;
    EXPECT_EQ(contour.Refs, 2);
    // A move hands the reference over: the count stays at 2 and the source ends up empty.
    TR7Contour moved = std::move(b);
    EXPECT_EQ(contour.Refs, 2);
    EXPECT_FALSE(b.Assigned());
    TR7Contour& alias = a;
    // Assigning a reference to itself, and then its own raw pointer, must leave the count at 2,
    // held by a and moved. Releasing without taking a new reference would show here as 1.
    a = alias;
    a.Assign(a.Intf());
    EXPECT_EQ(contour.Refs, 2);
    moved.Clear();
    EXPECT_FALSE(moved.Assigned());
    EXPECT_EQ(contour.Refs, 1);
    TR7Contour c;
    c = a;
    EXPECT_EQ(contour.Refs, 2);
    // Assigning an empty reference drops the old one; c now holds the last.
    a = TR7Contour();
    EXPECT_EQ(contour.Refs, 1);
  }
  EXPECT_EQ(contour.Refs, 0);
}

TEST(R7InterfaceRef, AssignReplacesAndReleasesTheOldOne) {
  TFakeContour first, second;
  TR7Contour ref(&first);
  ref.Assign(&second);
  EXPECT_EQ(first.Refs, 0);
  EXPECT_EQ(second.Refs, 1);
  // Attaching nil still releases what was held.
  ref.Attach(nullptr);
  EXPECT_EQ(second.Refs, 0);
}

// --- wrappers ---

TEST_F(HostErrorTest, OutInterfaceIsReleasedFirstAndNilAfterFailure) {
  TFakeContour old, fresh;
  TFakeShapeList shapes;
  shapes.Contours = {&fresh};
  TR7ShapeList list(&shapes);
  TR7Contour contour(&old);

  // The receiver comes in holding old. That reference has to go, or the pointer written by the
  // host would overwrite it and old would stay at 1.
  list.GetContour(0, contour);
  EXPECT_EQ(shapes.LastCall(), "GetContour(0)");
  EXPECT_EQ(contour.Intf(), &fresh);
  EXPECT_EQ(old.Refs, 0);
  EXPECT_EQ(fresh.Refs, 1);

  // The second call starts with the receiver holding fresh, so the check for nil shows that a
  // failure does not leave the earlier interface in place.
  shapes.Results["GetContour"] = E_FAIL;
  Errors.ErrorMsg = "No shape";
  Errors.ErrorSource = "Shapes";
  try {
    list.GetContour(0, contour);
    FAIL() << "no exception";
  } catch (const EHResultError& e) {
    EXPECT_EQ(e.Message, "No shape. [Shapes]");
  }
  EXPECT_FALSE(contour.Assigned());
  EXPECT_EQ(fresh.Refs, 0);
}

// A host that writes an interface into the out-parameter while it answers a failure: the
// wrapper releases it (nothing leaks) and the receiver holds nil.
TEST_F(HostErrorTest, AnInterfaceWrittenWithAFailureIsReleased) {
  class TCarelessProject : public TFakeMapProject {
  public:
    HRESULT GetMaps(IR7IDsList** List) override {
      // Called for its log entry only; the result is decided by the return below.
      Answer("GetMaps");
      *List = Maps;
      // The reference that goes with the pointer handed out. It leaves the count at 1 when the
      // failure is returned, and the wrapper has to bring it back to 0.
      Maps->AddRef();
      return E_FAIL;
    }
  };
  TFakeIDsList maps;
  TCarelessProject project;
  project.Maps = &maps;
  TR7MapProject wrapper(&project);
  TR7IDsList list;
  Errors.ErrorMsg = "No maps";
  Errors.ErrorSource = "GIS";
  try {
    wrapper.GetMaps(list);
    FAIL() << "no exception";
  } catch (const EHResultError& e) {
    EXPECT_EQ(e.Message, "No maps. [GIS]");
  }
  EXPECT_FALSE(list.Assigned());
  EXPECT_EQ(maps.Refs, 0) << "the interface written with the failure leaked";
  wrapper.Clear();
}

TEST_F(HostErrorTest, EveryOutInterfaceWrapperHandsOverOneReference) {
  TFakeIDsList ids;
  TFakeIDsEnum idsEnum;
  TFakeContour contour;
  TFakeShapeList shapes;
  TFakeStyle style;
  TFakeMapProject project;
  TFakeMapObjects objects;
  TFakeMapView view;
  TFakeGISDatabase database;
  // One list fake stands behind four different calls, so its count adds up the references that a,
  // b, c and e hold.
  project.Maps = project.Layers = objects.Objects = view.Selection = &ids;
  objects.Enum = &idsEnum;
  objects.NewContours = &contour;
  objects.Shapes = &shapes;
  database.Style = &style;
  {
    TR7MapProject p(&project);
    TR7MapObjects o(&objects);
    TR7MapView v(&view);
    TR7GISDatabase d(&database);
    TR7IDsList a, b, c, e;
    TR7IDsEnum en;
    TR7Contour nc;
    TR7ShapeList sl;
    TR7Style st;
    p.GetMaps(a);
    p.GetLayers(TR7ID::From("M1"), b);
    o.GetLayerObjectsInRect(TR7ID::From("L1"), 0, TR7Rect{1, 2, 3, 4}, 0, c);
    v.GetSelection(e);
    EXPECT_EQ(ids.Refs, 4);
    o.EnumLayerObjects(TR7ID::From("L1"), en);
    o.NewContour(nc);
    o.GetShapes(TR7ID::From("O1"), sl);
    d.GetStyle(TR7ID::From("S1"), st);
    // One reference each for the enumerator, the contour, the shape list and the style.
    EXPECT_EQ(idsEnum.Refs + contour.Refs + shapes.Refs + style.Refs, 4);
    EXPECT_EQ(project.Calls, (std::vector<std::string>{"GetMaps()", "GetLayers(M1)"}));
    EXPECT_EQ(objects.Calls,
              (std::vector<std::string>{"GetLayerObjectsInRect(L1,0,1,2,3,4,0)",
                                        "EnumLayerObjects(L1)", "NewContour()", "GetShapes(O1)"}));
    EXPECT_EQ(database.LastCall(), "GetStyle(S1)");
  }
  // The block has ended, so receivers and wrappers alike must have let go of their fakes.
  EXPECT_EQ(ids.Refs + idsEnum.Refs + contour.Refs + shapes.Refs + style.Refs, 0);
  EXPECT_EQ(project.Refs + objects.Refs + view.Refs + database.Refs, 0);
}

// A wrapper holding nil (a service record after Disconnect) and an interface that the host answers
// as nil with success are both the host failure "Интерфейс ГИС недоступен", never a call through
// nil.
TEST_F(HostErrorTest, ANilInterfaceIsAHostFailure) {
  TFakeMapProject project;
  TFakeMapObjects objects;
  TFakeMapView view;
  TFakeGISDatabase database;
  TFakeShapeList shapes;
  TR7MapProject p(&project);
  TR7MapObjects o(&objects);
  TR7MapView v(&view);
  TR7GISDatabase d(&database);
  TR7ShapeList sl(&shapes);
  TR7IDsList ids;
  TR7IDsEnum idsEnum;
  TR7Contour contour;
  TR7ShapeList shapeList;
  TR7Style style;
  TR7String255 item{};
  TR7ID id{};
  // The lambdas capture by reference and run only in the loop below, so the fakes can still be
  // prepared after this table is built.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      // The host hands out nil with S_OK.
      {"GetMaps", [&] { p.GetMaps(ids); }},
      {"GetSelection", [&] { v.GetSelection(ids); }},
      {"EnumLayerObjects", [&] { o.EnumLayerObjects(TR7ID::From("L1"), idsEnum); }},
      {"GetShapes", [&] { o.GetShapes(TR7ID::From("O1"), shapeList); }},
      {"GetStyle", [&] { d.GetStyle(TR7ID::From("S1"), style); }},
      {"GetContour", [&] { sl.GetContour(0, contour); }},
      // Nothing is held.
      {"empty view", [] { TR7MapView().GetPixelSize(); }},
      {"empty database", [&] { TR7GISDatabase().GetStyle(TR7ID::From("S1"), style); }},
      {"empty objects", [] { TR7MapObjects().BeginUpdate(); }},
      {"empty project", [&] { TR7MapProject().GetCurrentLayer(id); }},
      {"empty parameters", [&] { TR7ParamsList().GetItem(4, item); }},
      {"empty contour", [] { TR7Contour().CommandCount(); }},
  };
  // Puts a nil entry at index 0, so that GetContour(0) has an item to hand out and that item is
  // nil.
  shapes.Contours.push_back(nullptr);
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    try {
      call();
      // Records and carries on, so one failing wrapper does not hide the others.
      ADD_FAILURE() << "no exception";
    } catch (const EHResultError& e) {
      // The message is in code page 1251 and this source is in UTF-8, so it is converted before
      // the comparison.
      EXPECT_EQ(Cp1251ToUtf8(e.Message), "Интерфейс ГИС недоступен");
    }
  }
  // The receivers of the calls answered with nil must be left empty.
  EXPECT_FALSE(ids.Assigned() || idsEnum.Assigned() || shapeList.Assigned() || style.Assigned() ||
               contour.Assigned());
}

TEST_F(HostErrorTest, YesNoWrappersAnswerTrueOnlyForSOk) {
  TFakeContour contour;
  TR7Contour c(&contour);
  TR7ContourCommand cmd{};
  EXPECT_FALSE(c.First(cmd)); // empty contour answering S_FALSE

  contour.Commands = {Command(R7CmdMoveTo, 1, 2), Command(R7CmdLineTo, 3, 4)};
  EXPECT_TRUE(c.First(cmd));
  EXPECT_EQ(cmd.Point().X, 1);
  EXPECT_TRUE(c.Next(cmd));
  EXPECT_EQ(cmd.Point().X, 3);
  EXPECT_FALSE(c.Next(cmd));
  // Testing for any success code would take this 2 for one more command and hand the caller a
  // stale record.
  contour.EndResult = 2; // another success code: no command, no failure
  EXPECT_FALSE(c.Next(cmd));

  TFakeIDsEnum idsEnum;
  idsEnum.Ids = {"A", "B"};
  TR7IDsEnum e(&idsEnum);
  std::vector<std::string> walked;
  TR7ID id;
  while (e.Next(id))
    walked.push_back(id.Text());
  EXPECT_EQ(walked, (std::vector<std::string>{"A", "B"}));

  // A real failure must raise; answering False would look like the normal end of the walk.
  contour.Results["Next"] = E_FAIL;
  EXPECT_THROW(c.Next(cmd), EHResultError);
}

TEST_F(HostErrorTest, ValueWrappersReturnTheOutValue) {
  TFakeContour contour;
  contour.Commands.resize(3);
  TFakeShapeList shapes;
  shapes.Contours = {&contour, &contour};
  TFakeStyle style;
  TFakeAddOnManager manager;
  TFakeMapView view;
  TFakeIDsList ids;
  ids.Ids = {"X"};

  EXPECT_EQ(TR7Contour(&contour).CommandCount(), 3);
  EXPECT_EQ(TR7ShapeList(&shapes).Count(), 2);
  EXPECT_EQ(TR7Style(&style).ElementCount(), 3);
  EXPECT_EQ(TR7IDsList(&ids).Count(), 1);
  EXPECT_EQ(TR7AddOnManager(&manager).GetMainWindow(), 101u);
  EXPECT_EQ(TR7AddOnManager(&manager).GetAppWindow(), 102u);
  TR7MapView v(&view);
  EXPECT_EQ(v.GetPixelSize(), 0.25);
  // The fake's pixel size is 0.25, which would make 6 pixels 1.5 units. The 3.0 therefore has to
  // come from the host's own PixelsToUnits.
  EXPECT_EQ(v.PixelsToUnits(6), 3.0);
  EXPECT_EQ(view.LastCall(), "PixelsToUnits(6)");
  EXPECT_FALSE(v.IsSelected(TR7ID::From("A")));
  // The host answers an integer, and any value but 0 means selected, not just 1.
  view.SelectedValue = -5;
  EXPECT_TRUE(v.IsSelected(TR7ID::From("A")));

  view.Results["GetPixelSize"] = E_FAIL;
  EXPECT_THROW(v.GetPixelSize(), EHResultError);
}

TEST_F(HostErrorTest, AddPassesMinusOneAndOtherWrappersPassTheirArgumentsInOrder) {
  TFakeIDsList ids;
  TR7IDsList(&ids).Add(TR7ID::From("N1"));
  // Add has no host method of its own: it is Insert with index -1, which stands for the end of the
  // list.
  EXPECT_EQ(ids.LastCall(), "Insert(-1,N1)");

  TFakeMacroAttrsList macros;
  TR7MacroAttrs rec{};
  rec.Name.Assign("Macro");
  TR7MacroAttrsList(&macros).Add(rec);
  EXPECT_EQ(macros.LastCall(), "Insert(-1,Macro)");

  TFakeMapObjects objects;
  TFakeShapeList shapes;
  objects.Shapes = &shapes;
  TR7MapObjects o(&objects);
  objects.Results["DeleteObject"] = S_FALSE;
  EXPECT_EQ(o.DeleteObject(TR7ID::From("O7")), S_FALSE); // success codes come back unchanged
  o.SetShapes(TR7ID::From("O7"), &shapes);
  o.BeginUpdate();
  o.EndUpdate();
  // Zeroed first, so the 3 read from it must have been written by the host.
  TR7Rect bounds{};
  o.GetObjectBounds(TR7ID::From("O7"), bounds);
  EXPECT_EQ(bounds.X2, 3);
  EXPECT_EQ(objects.Calls,
            (std::vector<std::string>{"DeleteObject(O7)", "SetShapes(O7,Shapes)", "BeginUpdate()",
                                      "EndUpdate()", "GetObjectBounds(O7)"}));

  TFakeMapView view;
  TR7MapView v(&view);
  TFakeContour contour;
  TR7DrawPen pen{};
  pen.SetPixelSize(0.5);
  pen.SetPointRadius(3);
  TR7DrawStyle drawStyle{};
  // 0x00FFFF00 is 16776960 in the decimal form of the log.
  drawStyle.Color = 0x00FFFF00;
  v.DrawContour(7, 1, pen, drawStyle, &contour);
  EXPECT_EQ(view.LastCall(), "DrawContour(7,1,0.5,3,16776960,contour)");
  // The second corner is smaller than the first; the wrapper passes the four numbers as given and
  // does not sort them.
  v.SetVisibleRect(TR7Rect{5, 6, 1, 2});
  EXPECT_EQ(view.LastCall(), "SetVisibleRect(5,6,1,2)");
}

// --- slots: each described method at the host's slot number ---

TEST(HostSlots, IDsListAndEnum) {
  TFakeIDsList ids;
  IR7IDsList* l = &ids;
  ids.Ids = {"A"};
  TR7ID id = TR7ID::From("B");
  int32_t count = 0;
  // Also overwrites id, which held "B", with the stored "A"; the Insert and Put below therefore
  // log "A".
  EXPECT_EQ(CallSlot(l, 3, 0, &id), S_OK);
  EXPECT_EQ(ids.LastCall(), "Item(0)");
  EXPECT_EQ(id.Text(), "A");
  EXPECT_EQ(CallSlot(l, 4, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CallSlot(l, 5, -1, &id), S_OK);
  EXPECT_EQ(ids.LastCall(), "Insert(-1,A)");
  // Index 1 is the entry that the Insert at -1 has just appended to the single "A".
  CallSlot(l, 6, 1, &id);
  EXPECT_EQ(ids.LastCall(), "Put(1,A)");
  CallSlot(l, 7, 1);
  EXPECT_EQ(ids.LastCall(), "Delete(1)");
  CallSlot(l, 8);
  EXPECT_EQ(ids.LastCall(), "Clear()");

  TFakeIDsEnum idsEnum;
  idsEnum.Ids = {"E"};
  EXPECT_EQ(CallSlot(static_cast<IR7IDsEnum*>(&idsEnum), 3, &id), S_OK);
  EXPECT_EQ(id.Text(), "E");
  // The list held one name, so the second step reports the end.
  EXPECT_EQ(CallSlot(static_cast<IR7IDsEnum*>(&idsEnum), 3, &id), S_FALSE);
}

TEST(HostSlots, Contour) {
  TFakeContour contour;
  IR7Contour* c = &contour;
  TR7ContourCommand cmd = Command(R7CmdLineTo, 1, 2);
  int32_t count = 0;
  EXPECT_EQ(CallSlot(c, 6, &cmd), S_OK);
  // The log shows kind, then X, Y and bulge: 2 is a line to (1, 2) with no bulge.
  EXPECT_EQ(contour.LastCall(), "AddCommand(2:1,2,0)");
  // Only X changes, from 1 to 9, so reading 9 back proves that slot 8 stored the command and slot
  // 10 fetched it.
  cmd.SetPoint(TR7Point{9, 2});
  CallSlot(c, 8, 0, &cmd);
  EXPECT_EQ(contour.LastCall(), "SetCommand(0,2:9,2,0)");
  TR7ContourCommand got{};
  CallSlot(c, 10, 0, &got);
  EXPECT_EQ(contour.LastCall(), "GetCommand(0)");
  EXPECT_EQ(got.Point().X, 9);
  EXPECT_EQ(CallSlot(c, 4, &got), S_OK);
  EXPECT_EQ(contour.LastCall(), "First()");
  // First has used up the only command.
  EXPECT_EQ(CallSlot(c, 5, &got), S_FALSE);
  EXPECT_EQ(contour.LastCall(), "Next()");
  // Has to come before the deletion, while the contour still holds its one command.
  CallSlot(c, 11, &count);
  EXPECT_EQ(count, 1);
  CallSlot(c, 9, 0);
  EXPECT_EQ(contour.LastCall(), "DeleteCommand(0)");
  // Slots 3 and 7 are the gaps between the described methods; with them, 3 to 11 are covered
  // without a hole.
  ExpectPlaceholders(contour, {3, 7});
}

TEST(HostSlots, ShapeListAndStyle) {
  TFakeContour contour;
  TFakeShapeList shapes;
  shapes.Contours = {&contour};
  IR7ShapeList* s = &shapes;
  int32_t count = 0;
  IR7Contour* got = nullptr;
  TR7ID id{};
  CallSlot(s, 6, 0);
  EXPECT_EQ(shapes.LastCall(), "Delete(0)");
  CallSlot(s, 7, &count);
  // Still 1 after Delete(0): the fake logs the deletion but keeps its contours, and the call at
  // index 0 below depends on that.
  EXPECT_EQ(count, 1);
  CallSlot(s, 8, 0, &got);
  EXPECT_EQ(got, &contour);
  // A raw pointer from a slot call carries a reference that no wrapper will drop, so it is
  // released by hand.
  got->Release();
  CallSlot(s, 9, 0, &id);
  EXPECT_EQ(id.Text(), "S1");
  ExpectPlaceholders(shapes, {3, 4, 5});

  TFakeStyle style;
  style.StyleInfo.MaxVertices = 42;
  IR7Style* st = &style;
  TR7StyleInfo info{};
  TR7StyleElement element{};
  CallSlot(st, 5, &info);
  EXPECT_EQ(info.MaxVertices, 42);
  CallSlot(st, 6, &count);
  EXPECT_EQ(count, 3);
  CallSlot(st, 7, 2, &element);
  EXPECT_EQ(style.LastCall(), "GetElement(2)");
  // The fake puts the requested index into this field, which shows that the 2 arrived and the
  // record came back.
  EXPECT_EQ(element.Field88, 2);
  ExpectPlaceholders(style, {3, 4});
}

TEST(HostSlots, ParamsManagerAndErrorInfo) {
  TFakeParamsList params;
  TR7String255 value{};
  CallSlot(static_cast<IR7ParamsList*>(&params), 3, 4, &value);
  EXPECT_EQ(value.Text(), "param4");

  TFakeAddOnManager manager;
  HWND wnd = 0;
  CallSlot(static_cast<IR7AddOnManager*>(&manager), 3, &wnd);
  EXPECT_EQ(wnd, 101u);
  CallSlot(static_cast<IR7AddOnManager*>(&manager), 4, &wnd);
  EXPECT_EQ(wnd, 102u);

  TFakeErrorInfo errors;
  IR7ErrorInfo* e = &errors;
  const TR7String255 source = TR7String255::From("src");
  const TR7String255 msg = TR7String255::From("msg");
  // Source first, then message. Both have the same type, so a swap would compile, and only the
  // logged order reveals it.
  CallSlot(e, 3, &source, &msg);
  EXPECT_EQ(errors.LastCall(), "SetError(src,msg)");
  errors.ErrorSource = "S";
  errors.ErrorMsg = "M";
  TR7String255 gotSource{}, gotMsg{};
  CallSlot(e, 4, &gotSource, &gotMsg);
  EXPECT_EQ(gotSource.Text(), "S");
  EXPECT_EQ(gotMsg.Text(), "M");
}

TEST(HostSlots, DatabaseAndProject) {
  TFakeStyle style;
  TFakeGISDatabase database;
  database.Style = &style;
  IR7GISDatabase* d = &database;
  const TR7ID id = TR7ID::From("K");
  TR7MapInfo map{};
  TR7LayerInfo layer{};
  IR7Style* gotStyle = nullptr;
  CallSlot(d, 8, &id, &map);
  EXPECT_EQ(map.Name.Text(), "Map K");
  CallSlot(d, 10, &id, &layer);
  EXPECT_EQ(layer.Name.Text(), "Layer K");
  CallSlot(d, 12, &id, &gotStyle);
  EXPECT_EQ(gotStyle, &style);
  gotStyle->Release();
  ExpectPlaceholders(database, {3, 4, 5, 6, 7, 9, 11});

  TFakeIDsList maps, layers;
  TFakeMapProject project;
  project.Maps = &maps;
  project.Layers = &layers;
  IR7MapProject* p = &project;
  TR7ID got{};
  IR7IDsList* list = nullptr;
  CallSlot(p, 7, &got);
  EXPECT_EQ(got.Text(), "M1");
  CallSlot(p, 8, &got);
  EXPECT_EQ(got.Text(), "L1");
  CallSlot(p, 10, &list);
  EXPECT_EQ(list, &maps);
  // Overwrites the pointer to maps without releasing it; that reference is given back through the
  // fake itself at the end of the test.
  CallSlot(p, 11, &id, &list);
  EXPECT_EQ(list, &layers);
  EXPECT_EQ(project.LastCall(), "GetLayers(K)");
  // Together with 7, 8, 10 and 11 these fill the table from 3 to 11.
  ExpectPlaceholders(project, {3, 4, 5, 6, 9});
  maps.Release();
  layers.Release();
}

TEST(HostSlots, MapObjects) {
  TFakeContour contour;
  TFakeShapeList shapes;
  TFakeIDsList ids;
  TFakeIDsEnum idsEnum;
  TFakeMapObjects objects;
  objects.NewContours = &contour;
  objects.Shapes = &shapes;
  objects.Objects = &ids;
  objects.Enum = &idsEnum;
  IR7MapObjects* o = &objects;
  const TR7ID id = TR7ID::From("O");
  const TR7Rect rect{1, 2, 3, 4};
  IR7Contour* gotContour = nullptr;
  IR7ShapeList* gotShapes = nullptr;
  IR7IDsList* gotIds = nullptr;
  IR7IDsEnum* gotEnum = nullptr;
  TR7Rect bounds{};
  CallSlot(o, 3, &gotContour);
  EXPECT_EQ(gotContour, &contour);
  CallSlot(o, 7, &id, &gotShapes);
  EXPECT_EQ(gotShapes, &shapes);
  CallSlot(o, 8, &id);
  EXPECT_EQ(objects.LastCall(), "DeleteObject(O)");
  // The cast gives the pointer the interface type that the slot expects, instead of the type of
  // the fake.
  CallSlot(o, 9, &id, static_cast<IR7ShapeList*>(&shapes));
  EXPECT_EQ(objects.LastCall(), "SetShapes(O,Shapes)");
  // The 0 on each side of the rectangle and its four numbers appear in the log in call order, so a
  // misplaced argument would be seen.
  CallSlot(o, 11, &id, 0, &rect, 0, &gotIds);
  EXPECT_EQ(objects.LastCall(), "GetLayerObjectsInRect(O,0,1,2,3,4,0)");
  EXPECT_EQ(gotIds, &ids);
  CallSlot(o, 16);
  EXPECT_EQ(objects.LastCall(), "BeginUpdate()");
  CallSlot(o, 17);
  EXPECT_EQ(objects.LastCall(), "EndUpdate()");
  CallSlot(o, 18, &id, &gotEnum);
  EXPECT_EQ(gotEnum, &idsEnum);
  CallSlot(o, 19, &id, &bounds);
  EXPECT_EQ(bounds.Y2, 4);
  ExpectPlaceholders(objects, {4, 5, 6, 10, 12, 13, 14, 15});
  // Four interfaces were handed out as raw pointers, and each gives its reference back here.
  gotContour->Release();
  gotShapes->Release();
  gotIds->Release();
  gotEnum->Release();
}

TEST(HostSlots, MapView) {
  TFakeIDsList selection;
  TFakeMapView view;
  view.Selection = &selection;
  view.SelectedValue = 1;
  IR7MapView* v = &view;
  const TR7ID id = TR7ID::From("V");
  int32_t selected = 0;
  double value = 0;
  IR7IDsList* list = nullptr;
  TR7Rect rect{};
  CallSlot(v, 3, &id, &selected);
  EXPECT_EQ(view.LastCall(), "IsSelected(V)");
  EXPECT_EQ(selected, 1);
  CallSlot(v, 4, &id);
  EXPECT_EQ(view.LastCall(), "Select(V)");
  CallSlot(v, 8);
  EXPECT_EQ(view.LastCall(), "ActionA()");
  CallSlot(v, 10, &list);
  EXPECT_EQ(list, &selection);
  list->Release();
  CallSlot(v, 12, &value);
  EXPECT_EQ(value, 0.25);
  // The cast gives nil a definite pointer type for the call; the fake logs it as "nil".
  CallSlot(v, 19, static_cast<IR7Editor*>(nullptr));
  EXPECT_EQ(view.LastCall(), "AddEditor(nil)");
  CallSlot(v, 20, static_cast<IR7Editor*>(nullptr));
  EXPECT_EQ(view.LastCall(), "RemoveEditor(nil)");
  CallSlot(v, 25, &rect);
  EXPECT_EQ(rect.X1, 10);
  const TR7Rect shown{1, 2, 3, 4};
  CallSlot(v, 26, &shown);
  EXPECT_EQ(view.LastCall(), "SetVisibleRect(1,2,3,4)");
  // 6 is the pixel count and 3.0 the answer written through the pointer, so both directions are
  // checked.
  CallSlot(v, 35, 6, &value);
  EXPECT_EQ(view.LastCall(), "PixelsToUnits(6)");
  EXPECT_EQ(value, 3.0);
  TR7DrawPen pen{};
  pen.SetPixelSize(2);
  pen.SetPointRadius(3);
  TR7DrawStyle drawStyle{};
  drawStyle.Color = 5;
  CallSlot(v, 41, 7, 1, &pen, &drawStyle, static_cast<IR7Contour*>(nullptr));
  EXPECT_EQ(view.LastCall(), "DrawContour(7,1,2,3,5,nil)");
  // The widest table, from 3 to 41. Slots 27 to 34 and 36 to 40 are long runs of placeholders,
  // where one declaration too many or too few would otherwise show only at PixelsToUnits or
  // DrawContour.
  ExpectPlaceholders(view, {5,  6,  7,  9,  11, 13, 14, 15, 16, 17, 18, 21, 22, 23,
                            24, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40});
}

} // namespace
