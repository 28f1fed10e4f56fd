/*
 * Checks how the shape walk, the contour conversions and the map name lookup use the substitute
 * host: what they ask, in which order and how often. The walk tests put objects into the host's
 * project, run a recording walker over their ids and compare its log, along with the host's own
 * call log where counts matter. The bridge tests copy commands between a host contour and a
 * TContour in both directions. Failures are armed by method and call number, so what was recorded
 * by then shows how far the code got.
 */
#include "addon/MObjEnum.h"
#include "addon/R7AddonImp.h"
#include "host/HostObjects.h"
#include "tests/walk/HostAddon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace walk;

using TLog = std::vector<std::string>;

// Writes down every step of the walk with the walker's position at that moment, then lets the
// walk's own step run.
class TRecordingWalker : public TTMObjectShapeDefineGeometryEnum {
public:
  TRecordingWalker(THost& host, TR7CustomAddon* addOn, const TR7IDsList& ids)
      : TTMObjectShapeDefineGeometryEnum(addOn, ids), FHost(host) {}

  TLog Log;
  // ProcessStyledShape raises at this shape index of the first object, when not -1.
  int32_t RaiseAtShape = -1;

protected:
  // The line is written before the base step runs, so a failure inside that step, such as
  // GetShapes raising, still leaves it in the log. The other recording steps that call their base
  // keep the same order.
  void ProcessObject(const TR7ID& Id) override {
    Log.push_back("Object " + Id.Text() + " " + std::to_string(ObjectIndex()));
    TTMObjectShapeDefineGeometryEnum::ProcessObject(Id);
  }
  // The index is already back at 0 here, for the second object as for the first.
  void BeginObject(int32_t ShapeCount) override {
    Log.push_back("Begin " + std::to_string(ShapeCount) + " at " + std::to_string(ShapeIndex()));
  }
  // The base step looks up the style's description and goes on to ProcessGeometryShape only when
  // the style defines geometry. Without this call the walk would stop at the "Shape" line.
  void ProcessShape(const TR7Contour& Contour, const TR7ID& StyleId) override {
    Log.push_back("Shape " + std::to_string(ShapeIndex()) + " " + StyleId.Text());
    TTMObjectShapeDefineGeometryEnum::ProcessShape(Contour, StyleId);
  }
  // The base step fetches the style object and hands it to ProcessStyledShape, so the last
  // GetStyle in the host's log then belongs to this very shape.
  void ProcessGeometryShape(const TR7Contour& Contour, const TR7ID& StyleId) override {
    Log.push_back("Geometry " + std::to_string(ShapeIndex()) + " " + StyleId.Text());
    TTMObjectShapeDefineGeometryEnum::ProcessGeometryShape(Contour, StyleId);
  }
  // The limits at hand, the style that the host handed out last and the contour's size, which
  // tells the shapes apart.
  void ProcessStyledShape(const TR7Contour& Contour, const TR7Style& Style) override {
    ASSERT_TRUE(Style.Assigned());
    const std::vector<AnsiString> styles = FHost.Calls().CallTexts("IR7GISDatabase.GetStyle");
    // Counting the commands asks the host's contour, so logging is off around it to keep the
    // recorder's own question out of the calls made by the walk.
    FHost.Calls().SetLogging(false);
    const int32_t commands = Contour.CommandCount();
    FHost.Calls().SetLogging(true);
    Log.push_back("Styled " + std::to_string(ShapeIndex()) + " " + std::to_string(MinVertices()) +
                  "/" + std::to_string(MaxVertices()) + " " + styles.back() + " " +
                  std::to_string(commands) + " commands");
    // The line is already logged, so the shape that raises is the last one in the log. An index of
    // -1 matches no shape.
    if (ShapeIndex() == RaiseAtShape && ObjectIndex() == 0)
      throw Exception(Cp1251("Сбой проверки формы"));
  }
  // After the last shape the index equals the number of shapes, so an object of three shapes ends
  // with "End at 3".
  void EndObject() override { Log.push_back("End at " + std::to_string(ShapeIndex())); }

private:
  // Not owned: the host must outlive the walker, which reads its call log and switches its
  // logging.
  THost& FHost;
};

// A shape of the given style with N commands: a move, then lines.
TShapeData Shape(const AnsiString& styleId, int n) {
  // The move is the first of the n commands, so the loop starts at 1. For n = 4 the points are
  // (0,0), (1,1), (2,4) and (3,9); an n below 1 still gives the move.
  TShapeData shape{styleId, {TCommandData::MoveTo(0, 0)}};
  for (int i = 1; i < n; ++i)
    shape.Commands.push_back(TCommandData::LineTo(i, i * i));
  return shape;
}

class WalkTest : public HostAddonTest {
protected:
  WalkTest() {
    TProjectData& p = Host.Project();
    p.AddMap("M1", Cp1251("Гидрография"));
    p.AddLayer("M1", "L1");
    // After the id come the flags, whose bit 0 marks a style that defines geometry, and the least
    // and greatest number of vertices. G1 is logged as 3/10 and G2, with flags 3, as 4/0.
    p.AddStyle("G1", 1, 3, 10);
    // Bit 0 clear, other bits set.
    p.AddStyle("N", 6, 1, 1);
    p.AddStyle("G2", 3, 4, 0);
  }

  void AddObject(const AnsiString& id, std::vector<TShapeData> shapes) {
    Host.Project().AddObject("L1", id).Shapes = std::move(shapes);
  }

  // A list of the module's own, as the check run makes one.
  static TR7IDsList OwnList(const std::vector<AnsiString>& ids) {
    // Reading this list leaves no IR7IDsList calls in the host's log, so a walk over an empty one
    // leaves that log empty.
    TR7IDsList list(new IR7IDsListImp);
    for (const AnsiString& id : ids)
      list.Add(TR7ID::From(id));
    return list;
  }

  // Each call makes a new walker and with it an empty style cache. An exception would lose the
  // log, so the failure tests build their walker themselves.
  TLog Walk(const TR7IDsList& ids) {
    TRecordingWalker walker(Host, AddOn, ids);
    walker.Execute();
    return walker.Log;
  }
};

TEST_F(WalkTest, EmptyIdListCallsNoOperation) {
  EXPECT_EQ(Walk(OwnList({})), TLog{});
  EXPECT_EQ(HostLog(), std::vector<std::string>{});
}

TEST_F(WalkTest, ObjectWithoutShapesIsBegunAndEnded) {
  AddObject("E", {});
  EXPECT_EQ(Walk(OwnList({"E"})), (TLog{"Object E 0", "Begin 0 at 0", "End at 0"}));
}

TEST_F(WalkTest, ShapeIndexCountsShapesWhoseStyleDoesNotDefineGeometry) {
  AddObject("O1", {Shape("G1", 2), Shape("N", 3), Shape("G2", 4)});
  AddObject("O2", {Shape("N", 2)});
  EXPECT_EQ(
      Walk(OwnList({"O1", "O2"})),
      (TLog{"Object O1 0", "Begin 3 at 0",
            // The limits are those of each shape's own style.
            "Shape 0 G1", "Geometry 0 G1", "Styled 0 3/10 IR7GISDatabase.GetStyle(G1) 2 commands",
            // Passed over, but counted.
            "Shape 1 N", "Shape 2 G2", "Geometry 2 G2",
            "Styled 2 4/0 IR7GISDatabase.GetStyle(G2) 4 commands", "End at 3",
            // The next object starts from 0 again.
            "Object O2 1", "Begin 1 at 0", "Shape 0 N", "End at 1"}));
}

TEST_F(WalkTest, StyleDescriptionIsReadOncePerWalker) {
  AddObject("O1", {Shape("G1", 2), Shape("G1", 3), Shape("G2", 4), Shape("G1", 5)});
  AddObject("O2", {Shape("G2", 6)});
  // Each geometry shape writes three lines after the two that open its object, so the styled line
  // of shape i in O1 is 4 + 3i: 7, 10 and 13 for shapes 1 to 3. O1 ends at 14 and O2 opens with 15
  // and 16, which puts its styled line at 19.
  const TLog log = Walk(OwnList({"O1", "O2"}));
  // A shape after another style's shape finds the limits of its own style in the cache.
  EXPECT_EQ(log[7], "Styled 1 3/10 IR7GISDatabase.GetStyle(G1) 3 commands");
  EXPECT_EQ(log[10], "Styled 2 4/0 IR7GISDatabase.GetStyle(G2) 4 commands");
  EXPECT_EQ(log[13], "Styled 3 3/10 IR7GISDatabase.GetStyle(G1) 5 commands");
  EXPECT_EQ(log[19], "Styled 0 4/0 IR7GISDatabase.GetStyle(G2) 6 commands");
  // One description per style for the whole walk; the style object itself is fetched for the
  // description and again for every geometry shape.
  EXPECT_EQ(Host.Calls().CallTexts("IR7Style.GetInfo"),
            (std::vector<AnsiString>{"IR7Style.GetInfo(G1)", "IR7Style.GetInfo(G2)"}));
  // Two fetches for the descriptions of G1 and G2, and five for the geometry shapes, four in O1
  // and one in O2.
  EXPECT_EQ(HostCallCount("IR7GISDatabase.GetStyle"), 2 + 5);

  // The cache is the walker's: another walker reads the description again.
  Host.Calls().ClearCalls();
  Walk(OwnList({"O2"}));
  EXPECT_EQ(HostCallCount("IR7Style.GetInfo"), 1);
  // One fetch for the description and one for the only shape of O2.
  EXPECT_EQ(HostCallCount("IR7GISDatabase.GetStyle"), 2);
}

TEST_F(WalkTest, TwoGeometryShapesOfOneStyleReadItsDescriptionOnce) {
  AddObject("O1", {Shape("G1", 2), Shape("G1", 3)});
  Walk(OwnList({"O1"}));
  EXPECT_EQ(HostCallCount("IR7Style.GetInfo"), 1);
  // One fetch for the description, then one for each of the two shapes.
  EXPECT_EQ(HostCallCount("IR7GISDatabase.GetStyle"), 3);
}

TEST_F(WalkTest, StyleIdsDifferingOnlyInCaseShareOneCacheEntry) {
  // Two styles to the host; the second would be passed over on its own description.
  Host.Project().AddStyle("Geo", 1, 2, 7);
  Host.Project().AddStyle("gEO", 0, 0, 0);
  AddObject("O1", {Shape("Geo", 2), Shape("gEO", 3)});
  const TLog log = Walk(OwnList({"O1"}));
  EXPECT_EQ(Host.Calls().CallTexts("IR7Style.GetInfo"),
            std::vector<AnsiString>{"IR7Style.GetInfo(Geo)"});
  // Two opening lines, three for each shape and the end. Judged by its own flags of 0, gEO would
  // have lost its "Geometry" and "Styled" lines, leaving seven.
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[6], "Geometry 1 gEO");
  // The limits 2/7 are those of Geo, from the shared entry, while the style object is still
  // fetched by the id that the shape carries.
  EXPECT_EQ(log[7], "Styled 1 2/7 IR7GISDatabase.GetStyle(gEO) 3 commands");
}

TEST_F(WalkTest, StyleIdIsHandedOnAsTheHostGaveIt) {
  // Fifteen characters, Cyrillic included: the cache key and the id the host is asked for.
  const AnsiString longId = Cp1251("Стиль_01234_789");
  // Holds only because Cp1251 gives one byte for each Cyrillic letter; in UTF-8 the five letters
  // would take ten bytes and the size would be 20.
  ASSERT_EQ(longId.size(), 15u);
  Host.Project().AddStyle(longId, 1);
  AddObject("O1", {Shape(longId, 2)});
  const TLog log = Walk(OwnList({"O1"}));
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[2], "Shape 0 " + longId);
  EXPECT_EQ(Host.Calls().CallTexts("IR7Style.GetInfo"),
            std::vector<AnsiString>{"IR7Style.GetInfo(" + longId + ")"});
}

// One host call to fail: the method and which of its calls, counted from 1 at the start of the
// walk.
struct FailureCase {
  const char* Method;
  int32_t Call;
  // The walker's log lines written before the failure.
  size_t LogLines;
};

TEST_F(WalkTest, HostFailureEndsTheWalkAtOnce) {
  AddObject("O1", {Shape("G1", 2), Shape("G1", 3)});
  AddObject("O2", {Shape("G1", 4)});
  // The ids come from the host this time, so its list can fail too.
  Host.Project().Selection = {"O1", "O2"};
  const TLog full = {"Object O1 0",
                     "Begin 2 at 0",
                     "Shape 0 G1",
                     "Geometry 0 G1",
                     "Styled 0 3/10 IR7GISDatabase.GetStyle(G1) 2 commands",
                     "Shape 1 G1",
                     "Geometry 1 G1",
                     "Styled 1 3/10 IR7GISDatabase.GetStyle(G1) 3 commands",
                     "End at 2",
                     "Object O2 1",
                     "Begin 1 at 0",
                     "Shape 0 G1",
                     "Geometry 0 G1",
                     "Styled 0 3/10 IR7GISDatabase.GetStyle(G1) 4 commands",
                     "End at 1"};
  // The line counts show where each call sits in the walk. GetShapes #1 comes after "Object O1 0",
  // so one line; #2 comes after the nine lines of O1 and "Object O2 1", so ten. GetStyle #1
  // fetches the description, after "Shape 0 G1", and #2 fetches the style for the shape itself,
  // after "Geometry 0 G1". Both counts of the id list come before the first object.
  const FailureCase cases[] = {
      {"IR7IDsList.GetCount", 1, 0},      {"IR7IDsList.GetCount", 2, 0},
      {"IR7IDsList.Item", 2, 9},          {"IR7MapObjects.GetShapes", 1, 1},
      {"IR7MapObjects.GetShapes", 2, 10}, {"IR7ShapeList.GetCount", 1, 1},
      {"IR7ShapeList.GetCount", 2, 2},    {"IR7ShapeList.GetStyleId", 2, 5},
      {"IR7ShapeList.GetContour", 1, 2},  {"IR7GISDatabase.GetStyle", 1, 3},
      {"IR7Style.GetInfo", 1, 3},         {"IR7GISDatabase.GetStyle", 2, 4},
  };
  {
    TR7IDsList ids;
    AddOn->MapView().GetSelection(ids);
    // A walk without failures comes first, so the prefixes compared below are cut from a log that
    // has been checked whole.
    ASSERT_EQ(Walk(ids), full);
  }
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.Method) + " #" + std::to_string(c.Call));
    TR7IDsList ids;
    AddOn->MapView().GetSelection(ids);
    // Fetching the selection has called the host already; clearing here makes the call numbers
    // count from the start of the walk.
    Host.Calls().ClearCalls();
    Host.Calls().FailOnCall(c.Method, c.Call, Cp1251("Нет связи с базой"), E_FAIL, Cp1251("ГИС"));
    TRecordingWalker walker(Host, AddOn, ids);
    try {
      walker.Execute();
      // Records the failure without leaving the test, so the checks below and the clearing of the
      // armed failure still run.
      ADD_FAILURE() << "the walk went on";
    } catch (const EHResultError& e) {
      // The message is the host's error text with a full stop, followed by the error's source in
      // square brackets.
      EXPECT_EQ(e.Message, Cp1251("Нет связи с базой. [ГИС]"));
    }
    EXPECT_EQ(walker.Log,
              TLog(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.LogLines)));
    // Nothing was asked of the host after the failing call but its error text.
    std::vector<AnsiString> calls = Host.Calls().CallTexts();
    // The error text is asked for after the failing call and would otherwise stand last in the
    // list.
    std::erase(calls, "IR7ErrorInfo.GetError()");
    ASSERT_FALSE(calls.empty());
    // A logged call goes on with its arguments after the method, so only the beginning is
    // compared.
    EXPECT_EQ(calls.back().substr(0, std::string(c.Method).size()), c.Method);
    EXPECT_EQ(Host.Calls().CallCount(c.Method), c.Call);
    Host.Calls().ClearFailures();
  }
}

TEST_F(WalkTest, ExceptionOfAnOperationEndsTheWalkUnchanged) {
  AddObject("O1", {Shape("G1", 2), Shape("G1", 3), Shape("G1", 4)});
  AddObject("O2", {Shape("G1", 4)});
  TRecordingWalker walker(Host, AddOn, OwnList({"O1", "O2"}));
  walker.RaiseAtShape = 1;
  try {
    walker.Execute();
    ADD_FAILURE() << "the walk went on";
  } catch (const EHResultError&) {
    ADD_FAILURE() << "the exception was turned into another";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, Cp1251("Сбой проверки формы"));
  }
  // Two opening lines and three each for shapes 0 and 1. There is no "End" line: EndObject is not
  // run when an operation raises, and O2 is not begun.
  ASSERT_EQ(walker.Log.size(), 8u);
  EXPECT_EQ(walker.Log.back(), "Styled 1 3/10 IR7GISDatabase.GetStyle(G1) 3 commands");
  // The contour of the third shape was not asked for.
  EXPECT_EQ(HostCallCount("IR7ShapeList.GetContour"), 2);
}

// ---------------------------------------------------------------------------------------------
// Contours between the host and the contour model.

class BridgeTest : public HostAddonTest {
protected:
  // The contour writes to the host's call log, so its First, Next and AddCommand calls can be
  // counted, or made to fail, like other host calls.
  TR7Contour HostContour(std::vector<TCommandData> commands) {
    return TR7Contour(new THostContour(Host.SharedCalls(), std::move(commands)));
  }
  std::vector<TCommandData> Commands(const TR7Contour& contour) const {
    // The cast is unchecked, so this may be used only on contours made by HostContour.
    return static_cast<THostContour*>(contour.Intf())->Commands();
  }
};

void ExpectCommand(const TContour& contour, int32_t index, TCommandKind kind, double x, double y,
                   double bulge) {
  SCOPED_TRACE(index);
  TComplexCommand cmd;
  contour.GetCommand(index, cmd);
  EXPECT_EQ(cmd.Kind, kind);
  // Relies on the order of TCommandKind: the point is compared for ckArcTo and the kinds before
  // it, and ignored for those after it.
  if (kind <= ckArcTo) {
    EXPECT_EQ(cmd.Point.X, x);
    EXPECT_EQ(cmd.Point.Y, y);
  }
  // Only the two arc kinds have their bulge compared; for other kinds the value passed in has no
  // effect.
  if (kind == ckArcTo || kind == ckArcCloseBy) {
    EXPECT_EQ(cmd.Bulge, bulge);
  }
}

TEST_F(BridgeTest, HostContourIsAppendedInTheHostsOrder) {
  TR7Contour host =
      HostContour({TCommandData::MoveTo(1, 2), TCommandData::LineTo(3, 4),
                   TCommandData::ArcTo(5, 6, 0.5), TCommandData::ArcClose(-1), TCommandData::None(),
                   TCommandData::MoveTo(7, 8), TCommandData::LineTo(9, 8), TCommandData::Close()});
  TContour contour;
  TComplexCommand first;
  first.Kind = ckMoveTo;
  first.Point = DPoint(-4, -4);
  contour.Add(first);

  R7ContourToContour(host, contour);
  // One command was there before and eight came from the host, so host command i is found at i +
  // 1.
  ASSERT_EQ(contour.Count(), 9);
  ExpectCommand(contour, 0, ckMoveTo, -4, -4, 0);
  ExpectCommand(contour, 1, ckMoveTo, 1, 2, 0);
  ExpectCommand(contour, 2, ckLineTo, 3, 4, 0);
  ExpectCommand(contour, 3, ckArcTo, 5, 6, 0.5);
  ExpectCommand(contour, 4, ckArcCloseBy, 0, 0, -1);
  ExpectCommand(contour, 5, ckNone, 0, 0, 0);
  ExpectCommand(contour, 6, ckMoveTo, 7, 8, 0);
  ExpectCommand(contour, 7, ckLineTo, 9, 8, 0);
  ExpectCommand(contour, 8, ckCloseBy, 0, 0, 0);
  // First once, then Next until the host says there is no more.
  EXPECT_EQ(HostCallCount("IR7Contour.First"), 1);
  // First gives the first of the eight commands, seven calls of Next give the rest, and the eighth
  // reports the end.
  EXPECT_EQ(HostCallCount("IR7Contour.Next"), 8);
}

TEST_F(BridgeTest, EmptyHostContourAddsNothing) {
  TR7Contour host = HostContour({});
  TContour contour;
  TComplexCommand first;
  first.Kind = ckMoveTo;
  contour.Add(first);
  R7ContourToContour(host, contour);
  EXPECT_EQ(contour.Count(), 1);
  // First already reports that there is nothing, so Next is not called.
  EXPECT_EQ(HostLog(), std::vector<std::string>{"IR7Contour.First()"});
}

TEST_F(BridgeTest, ContourIsAppendedToTheHostContour) {
  TContour contour;
  const TComplexCommand commands[] = {
      {ckMoveTo, DPoint(1, 2), 0},      {ckLineTo, DPoint(3, 4), 0}, {ckArcTo, DPoint(5, 6), 0.5},
      {ckArcCloseBy, DPoint(0, 0), -1}, {ckNone, DPoint(0, 0), 0},   {ckMoveTo, DPoint(7, 8), 0},
      {ckCloseBy, DPoint(0, 0), 0},
  };
  for (const TComplexCommand& cmd : commands)
    contour.Add(cmd);
  TR7Contour host = HostContour({TCommandData::MoveTo(-1, -1)});

  ContourToR7Contour(contour, host);
  EXPECT_EQ(Commands(host),
            (std::vector<TCommandData>{TCommandData::MoveTo(-1, -1), TCommandData::MoveTo(1, 2),
                                       TCommandData::LineTo(3, 4), TCommandData::ArcTo(5, 6, 0.5),
                                       TCommandData::ArcClose(-1), TCommandData::None(),
                                       TCommandData::MoveTo(7, 8), TCommandData::Close()}));

  // And back: the same commands again.
  TContour back;
  R7ContourToContour(host, back);
  // The host contour holds its own first move and the seven appended commands, so command i of the
  // source comes back at i + 1.
  ASSERT_EQ(back.Count(), 8);
  for (int32_t i = 0; i < contour.Count(); ++i) {
    TComplexCommand want;
    contour.GetCommand(i, want);
    ExpectCommand(back, i + 1, want.Kind, want.Point.X, want.Point.Y, want.Bulge);
  }
}

TEST_F(BridgeTest, EmptyContourAddsNothingToTheHostContour) {
  TContour contour;
  TR7Contour host = HostContour({TCommandData::LineTo(1, 1)});
  ContourToR7Contour(contour, host);
  EXPECT_EQ(Commands(host), std::vector<TCommandData>{TCommandData::LineTo(1, 1)});
  EXPECT_EQ(HostCallCount("IR7Contour.AddCommand"), 0);
}

TEST_F(BridgeTest, HostFailureWhileReadingAContourRaises) {
  TR7Contour host = HostContour(
      {TCommandData::MoveTo(1, 2), TCommandData::LineTo(3, 4), TCommandData::LineTo(5, 6)});
  // First delivers the move and the first Next the line to (3,4); the second Next fails before
  // (5,6) is read, which leaves two commands.
  Host.Calls().FailOnCall("IR7Contour.Next", 2, "broken");
  TContour contour;
  EXPECT_THROW(R7ContourToContour(host, contour), EHResultError);
  // What was read before the failure stays.
  EXPECT_EQ(contour.Count(), 2);
}

// ---------------------------------------------------------------------------------------------

class MapNameTest : public HostAddonTest {};

TEST_F(MapNameTest, NameAsTheHostHoldsItOrTheDefault) {
  Host.Project().AddMap("M1", Cp1251("Гидрография"));
  Host.Project().AddMap("M2", "");
  const AnsiString fallback = Cp1251("Карта");
  AnsiString name = "old";

  GetMapName(AddOn, TR7ID::From("M1"), fallback, name);
  EXPECT_EQ(name, Cp1251("Гидрография"));
  // An empty name is a name.
  GetMapName(AddOn, TR7ID::From("M2"), fallback, name);
  EXPECT_EQ(name, "");
  // A map that the host does not know, and a host that fails.
  GetMapName(AddOn, TR7ID::From("M9"), fallback, name);
  EXPECT_EQ(name, fallback);
  // The name already holds the default from the unknown map, so without this reset a call that
  // left it untouched would pass.
  name = "old";
  Host.Calls().FailOnCall("IR7GISDatabase.GetMapInfo", 1, "down");
  GetMapName(AddOn, TR7ID::From("M1"), fallback, name);
  EXPECT_EQ(name, fallback);
  // Each of the four lookups reached the host, the failing one included, and M1 was asked for
  // twice, so a name found earlier is not reused.
  EXPECT_EQ(HostCallCount("IR7GISDatabase.GetMapInfo"), 4);
}

} // namespace
