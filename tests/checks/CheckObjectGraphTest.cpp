#include "checks/CheckObjectGraph.h"

#include "platform/rtl/SysUtils.h"
#include "tests/checks/CheckGraphTestSupport.h"
#include "tests/checks/DegenerateRings.h"
#include "tests/checks/GraphOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

namespace {

// A NaN here marks a coordinate that compares unequal to itself, so the tests below compare with
// SameValue or SameBits and not with plain equality.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Every test starts with all switches on and leaves them so.
class CheckGraphTest : public ::testing::Test {
protected:
  // The switches are reset on both sides because CheckOptions is global. TearDown also runs after
  // a failed ASSERT has cut a test short, so a switch turned off in the middle of a loop cannot
  // reach the next test.
  void SetUp() override { CheckOptions = TCheckOptions{}; }
  void TearDown() override { CheckOptions = TCheckOptions{}; }
};

TGSegment Seg(TDPoint a, TDPoint b, uint8_t kind = 0, double bulge = 0) {
  return TGSegment{a, b, kind, bulge};
}

// One expected error. Fields left at their defaults are still compared: a missing segment must be
// an empty TGSegment, and an empty Points or Parts means the recorded error must have none. Parts
// holds contour types alone, so the commands inside the parts are compared just in ExpectSameRun.
struct TExpected {
  TGCheckingErrorKind Kind;
  int32_t CommandIndex = 0;
  TDPoint Point;
  std::vector<TGSegment> Segments;
  std::vector<TDPoint> Points;
  std::vector<TContourType> Parts;
};

// Starts an expected error from its kind, command index and point. The With functions below wrap
// the result, each filling one list.
TExpected E(TGCheckingErrorKind kind, int32_t commandIndex = 0, TDPoint point = {}) {
  return TExpected{kind, commandIndex, point, {}, {}, {}};
}
// Takes the error by value and returns the changed copy, so calls can be nested inside the braces
// of a table.
TExpected WithSegments(TExpected e, std::vector<TGSegment> segments) {
  e.Segments = std::move(segments);
  return e;
}
TExpected WithPoints(TExpected e, std::vector<TDPoint> points) {
  e.Points = std::move(points);
  return e;
}
TExpected WithParts(TExpected e, std::vector<TContourType> parts) {
  e.Parts = std::move(parts);
  return e;
}

// One row of the table. The fields are filled by position, so a row that gives Vertices and Edges
// must write out Near before them, even when it is the default 0.1.
struct TCase {
  const char* Name;
  std::vector<TComplexCommand> Commands;
  std::vector<TExpected> Errors;
  int32_t PointCount;
  double Near = 0.1;
  int32_t Vertices = -1; // -1: not checked
  int32_t Edges = -1;
};

// Equal as doubles, a NaN matching a NaN.
bool SameValue(double a, double b) {
  // The first comparison also makes 0.0 equal to -0.0, which SameBits keeps apart, so a table row
  // may write either sign of zero for a point.
  return a == b || (std::isnan(a) && std::isnan(b));
}
bool SameValue(const TDPoint& a, const TDPoint& b) {
  return SameValue(a.X, b.X) && SameValue(a.Y, b.Y);
}

// Puts the error on one line for failure messages. Kinds and contour types are shown as their enum
// numbers.
std::string Describe(const TErrorRecord& r) {
  std::ostringstream s;
  s << "kind " << int(r.Kind) << " cmd " << r.CommandIndex << " at (" << r.Point.X << ", "
    << r.Point.Y << ")";
  for (const TDPoint& p : r.Points)
    s << " [" << p.X << ", " << p.Y << "]";
  for (const TContourType t : r.PartTypes)
    s << " part " << int(t);
  return s.str();
}

// Compares errors in order as well as in content. An ASSERT that fails returns from this function
// alone, so the caller goes on to its own checks after it.
void ExpectErrors(const std::vector<TErrorRecord>& actual, const std::vector<TExpected>& expected) {
  // The loop below indexes both lists by the same i, so differing sizes must stop here. The first
  // recorded error goes into the message, when there is one.
  ASSERT_EQ(actual.size(), expected.size()) << (actual.empty() ? "" : Describe(actual[0]));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("error " + std::to_string(i) + ": " + Describe(actual[i]));
    const TErrorRecord& a = actual[i];
    const TExpected& e = expected[i];
    EXPECT_EQ(a.Kind, e.Kind);
    EXPECT_EQ(a.CommandIndex, e.CommandIndex);
    // RunGraph checks a single contour, so the shape index stays 0 in these cases.
    EXPECT_EQ(a.ShapeIndex, 0);
    EXPECT_TRUE(SameValue(a.Point, e.Point));
    for (size_t k = 0; k < 2; ++k) {
      // A segment that the row does not list is compared with an empty one, so an error that
      // carries an unexpected segment fails too.
      const TGSegment want = k < e.Segments.size() ? e.Segments[k] : TGSegment{};
      EXPECT_TRUE(SameValue(a.Segments[k].A, want.A)) << "segment " << k;
      EXPECT_TRUE(SameValue(a.Segments[k].B, want.B)) << "segment " << k;
      EXPECT_EQ(a.Segments[k].Kind, want.Kind) << "segment " << k;
      // The bulge of a straight segment is not meaningful.
      if (want.Kind == 1) {
        // Plain equality lets a bulge of -0.0 match 0.0.
        EXPECT_EQ(a.Segments[k].Bulge, want.Bulge) << "segment " << k;
      }
    }
    // Guards the indexing below, since a shorter recorded list would be read past its end.
    ASSERT_EQ(a.Points.size(), e.Points.size());
    for (size_t k = 0; k < e.Points.size(); ++k)
      EXPECT_TRUE(SameValue(a.Points[k], e.Points[k])) << "point " << k;
    EXPECT_EQ(a.PartTypes, e.Parts);
  }
}

// The origin. It has to stand above kCases, as globals in one source are initialised in the order
// of their definitions and the table copies it.
const TDPoint O{0, 0};

// Its commands take indexes 0 to 4, so the first command that Square appends has index 5, and that
// is the number the expected errors use. Like O, it must be defined before the table that copies
// it.
const std::vector<TComplexCommand> kSquare = {Move(0, 0), Line(10, 0), Line(10, 10), Line(0, 10),
                                              Close()};

// Works on a copy, so kSquare stays the same for the other rows.
std::vector<TComplexCommand> Square(std::vector<TComplexCommand> tail) {
  std::vector<TComplexCommand> commands = kSquare;
  commands.insert(commands.end(), tail.begin(), tail.end());
  return commands;
}

// Each row gives the name, the commands, the errors in the order they must be recorded, the point
// count, and optionally the near distance and the vertex and edge counts. In the second row the
// line back to (0, 0) is a fifth point but reuses the first vertex, giving 5 points, 4 vertices
// and 4 edges. The close at index 5 then has no length and is reported as a repeated point. Where
// a row has both, the error about differing parts comes ahead of those tied to a command, so
// adding commands may mean reordering errors.
const std::vector<TCase> kCases = {
    {"square", kSquare, {}, 4, 0.1, 4, 4},
    {"square with a line back to its start",
     {Move(0, 0), Line(10, 0), Line(10, 10), Line(0, 10), Line(0, 0), Close()},
     {E(ekSamePoints, 5, O)},
     5,
     0.1,
     4,
     4},
    {"square and a second close",
     Square({Close()}),
     {WithParts(E(ekDifferentSegments), {ctArea, ctPoint}), E(ekTwoCloseByNeighbours, 5, O)},
     4},
    {"square, a move and a close",
     Square({Move(20, 20), Close()}),
     {E(ekTwoCloseByNeighbours, 6, {20, 20})},
     5},
    {"square and a line inside from its start",
     Square({Line(5, 5)}),
     {WithParts(E(ekDifferentSegments), {ctArea, ctLinear})},
     5},
    {"a line closed back over itself",
     {Move(0, 0), Line(10, 0), Close()},
     {WithSegments(E(ekEdgeIsUsedTwice), {Seg({10, 0}, O)})},
     2,
     0.1,
     2,
     1},
    {"an arc walked back with the opposite bulge",
     {Move(0, 0), Arc(10, 0, 0.5), Arc(0, 0, -0.5)},
     {WithSegments(E(ekEdgeIsUsedTwice), {Seg({10, 0}, O, 1, -0.5)})},
     3},
    {"a lens of two arcs", {Move(0, 0), Arc(10, 0, 0.5), Arc(0, 0, 0.5)}, {}, 3, 0.1, 2, 2},
    {"a run of near points",
     {Move(0, 0), Line(0.05, 0), Line(0.08, 0), Line(5, 0)},
     {WithPoints(E(ekNearPoints, 1, O), {O, {0.05, 0}, {0.08, 0}})},
     4},
    {"near distance 0", {Move(0, 0), Line(0.05, 0), Line(0.08, 0), Line(5, 0)}, {}, 4, 0},
    {"an arc to its own start becomes a repeated point",
     {Move(0, 0), Line(10, 0), Arc(10, 0, 0.5), Line(10, 10)},
     {E(ekSamePoints, 2, {10, 0})},
     4},
    {"bow tie",
     {Move(0, 0), Line(2, 2), Line(2, 0), Line(0, 2), Close()},
     {WithSegments(E(ekSelfIntersect), {Seg(O, {2, 2}), Seg({2, 0}, {0, 2})})},
     4},
    {"two rings sharing a vertex",
     {Move(0, 0), Line(2, 0), Line(2, 2), Close(), Move(2, 2), Line(4, 2), Line(4, 4), Close()},
     {},
     6,
     0.1,
     5,
     6},
    {"a closed ring and an open line",
     {Move(0, 0), Line(10, 0), Line(10, 10), Close(), Move(20, 20), Line(30, 30)},
     {WithParts(E(ekDifferentSegments), {ctArea, ctLinear})},
     5},
    {"bounds of 0 by 5e-9", {Move(0, 0), Line(5e-9, 0)}, {E(ekSmallObject)}, 2},
    {"a move and a line to its point", {Move(1, 1), Line(1, 1)}, {E(ekSmallObject)}, 2},
    {"tiny triangle counts its vertices",
     {Move(0, 0), Line(1e-9, 0), Line(0, 1e-9), Close()},
     {E(ekSmallObject)},
     3},
    {"single close", {Close()}, {E(ekFirstCommandIsCloseBy)}, 1},
    {"single move, style without a qualifying element",
     {Move(3, 4)},
     {E(ekOneCommand, 0, {3, 4})},
     1},
    {"single none", {None()}, {}, 1},
    // An arc with no To command before it has no start of its own: only its point is bounded.
    {"an arc after a leading none", {None(), Arc(3, 0, 1)}, {E(ekSmallObject)}, 1},
    {"an arc after a leading close", {Close(), Arc(3, 0, 1)}, {E(ekSmallObject)}, 1},
    // The line runs through the start of a clockwise half circle that begins at direction 0.
    {"a line through an arc's start at the 0/2pi seam",
     {Move(2, 0), Arc(0, 0, -1), Line(3, 0)},
     {WithSegments(E(ekSelfIntersect), {Seg({2, 0}, O, 1, -1), Seg(O, {3, 0})})},
     3},
    {"the seam case away from the origin",
     {Move(102, 100), Arc(100, 100, -1), Line(103, 100)},
     {WithSegments(E(ekSelfIntersect),
                   {Seg({102, 100}, {100, 100}, 1, -1), Seg({100, 100}, {103, 100})})},
     3},
    {"vertices closer than the tolerance skip the crossing test",
     {Move(0, 0), Line(1000, 0), Line(1000, 1e-12), Line(0, 1e-12), Line(500, -500), Close()},
     {WithPoints(E(ekNearPoints, 2, {1000, 0}), {{1000, 0}, {1000, 1e-12}})},
     5},
    {"a first close is reported and the next point starts the ring",
     {Close(), Line(0, 0), Line(10, 0), Line(10, 10), Close()},
     {WithParts(E(ekDifferentSegments), {ctPoint, ctArea}), E(ekFirstCommandIsCloseBy, 0)},
     3,
     0.1,
     3,
     3},
    {"every close before the ring starts is reported",
     {Close(), ArcClose(0.5), Move(0, 0), Line(10, 0), Line(10, 10), Close()},
     {WithParts(E(ekDifferentSegments), {ctPoint, ctPoint, ctArea}), E(ekFirstCommandIsCloseBy, 0),
      E(ekFirstCommandIsCloseBy, 1)},
     3},
    {"none in a ring changes nothing",
     {Move(0, 0), Line(10, 0), None(), Line(10, 10), Close()},
     {},
     3,
     0.1,
     3,
     3},
    {"none before the ring",
     {None(), Line(0, 0), Line(10, 0), Line(10, 10), Close()},
     {},
     3,
     0.1,
     3,
     3},
    {"a near run ends at another error",
     {Move(0, 0), Line(0.05, 0), Line(0.05, 0), Line(0.1, 0), Line(5, 5)},
     {WithPoints(E(ekNearPoints, 1, O), {O, {0.05, 0}}), E(ekSamePoints, 2, {0.05, 0}),
      WithPoints(E(ekNearPoints, 3, {0.05, 0}), {{0.05, 0}, {0.1, 0}})},
     5},
    {"an edge walked twice comes after its command's near points",
     {Move(0, 0), Line(0.05, 0), Line(0, 0)},
     {WithPoints(E(ekNearPoints, 1, O), {O, {0.05, 0}, O}),
      WithSegments(E(ekEdgeIsUsedTwice), {Seg({0.05, 0}, O)})},
     3},
    {"-0.0 is the vertex 0.0",
     {Move(0, 0), Line(10, 0), Line(-0.0, -0.0)},
     {WithSegments(E(ekEdgeIsUsedTwice), {Seg({10, 0}, {-0.0, -0.0})})},
     3,
     0.1,
     2,
     1},
    {"a bulge of -0.0 is the bulge 0.0",
     {Move(0, 0), Arc(10, 0, 0.0), Arc(0, 0, 0.0)},
     {WithSegments(E(ekEdgeIsUsedTwice), {Seg({10, 0}, O, 1, 0.0)})},
     3,
     0.1,
     2,
     1},
    {"a NaN vertex is never found again",
     {Move(NaN, 0), Line(1, 0), Line(1, 1), Close()},
     {WithPoints(E(ekNearPoints, 1, {NaN, 0}), {{NaN, 0}, {1, 0}}),
      WithPoints(E(ekNearPoints, 3, {1, 1}), {{1, 1}, {NaN, 0}})},
     3,
     0.1,
     4,
     3},
    {"crossings come in pair order",
     {Move(0, 0), Line(4, 4), Line(4, 0), Line(0, 4), Line(2, -1), Line(3, 5)},
     {WithSegments(E(ekSelfIntersect), {Seg(O, {4, 4}), Seg({4, 0}, {0, 4})}),
      WithSegments(E(ekSelfIntersect), {Seg(O, {4, 4}), Seg({0, 4}, {2, -1})}),
      WithSegments(E(ekSelfIntersect), {Seg(O, {4, 4}), Seg({2, -1}, {3, 5})}),
      WithSegments(E(ekSelfIntersect), {Seg({4, 0}, {0, 4}), Seg({2, -1}, {3, 5})})},
     6},
};

// Holds both implementations to the same hand-written rows. That also tests the reference itself,
// on which the comparison tests further down depend.
TEST_F(CheckGraphTest, EdgeCases) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFakeStyle style;
    // The value RunGraph puts into GeometTolerance before a run. A tolerance is a size times 1e-9
    // and so is not negative, which makes -1 a clear sign that the run never set it.
    const double before = -1;
    const TGraphRun fast = RunGraph<TCheckObjectGraph>(c.Commands, c.Near, style);
    const TGraphRun plain = RunGraph<TOracleCheckGraph>(c.Commands, c.Near, style);
    // Pointers to the two runs avoid copying them, and the address tells the trace which
    // implementation failed.
    for (const TGraphRun* run : {&fast, &plain}) {
      SCOPED_TRACE(run == &fast ? "graph" : "oracle");
      EXPECT_FALSE(run->Raised.has_value()) << run->Raised.value_or("");
      ExpectErrors(run->Errors, c.Errors);
      EXPECT_EQ(run->PointCount, c.PointCount);
      // The counts tell a shared vertex or edge from a second copy. The lens of two arcs has 3
      // points but 2 vertices, and its two arcs are 2 edges although they join the same vertices.
      if (c.Vertices >= 0) {
        EXPECT_EQ(static_cast<int32_t>(run->Vertices.size()), c.Vertices);
      }
      if (c.Edges >= 0) {
        EXPECT_EQ(static_cast<int32_t>(run->Edges.size()), c.Edges);
      }
    }
    // Contours that end before the walk leave the tolerance alone.
    if (c.Commands.size() == 1 || (!c.Errors.empty() && c.Errors[0].Kind == ekSmallObject)) {
      EXPECT_EQ(fast.Tolerance, before);
      EXPECT_EQ(plain.Tolerance, before);
    }
  }
}

// The bounds are 1000 by 10, so the tolerance is taken from the 1000 and comes to about 1e-6. The
// comparison is exact, and the expected value is written as the product because a literal could
// differ from it in the last bit.
TEST_F(CheckGraphTest, ToleranceFollowsTheLargerSide) {
  TFakeStyle style;
  const TGraphRun run =
      RunGraph<TCheckObjectGraph>({Move(0, 0), Line(1000, 0), Line(1000, 10), Close()}, 0.1, style);
  EXPECT_EQ(run.Tolerance, 1000 * 1e-9);
}

// None of these contours has a point whose coordinates are both numbers: two have no points to
// bound, and in the third each point has a NaN on one side. A lone close does not belong here, as
// a single command is settled earlier with an error and not an exception.
TEST_F(CheckGraphTest, ContourWithoutPointRaises) {
  for (const auto& commands : std::vector<std::vector<TComplexCommand>>{
           {Close(), Close()}, {None(), Close()}, {Move(NaN, 0), Line(1, NaN)}}) {
    TFakeStyle style;
    const TGraphRun fast = RunGraph<TCheckObjectGraph>(commands, 0.1, style);
    const TGraphRun plain = RunGraph<TOracleCheckGraph>(commands, 0.1, style);
    // Must be an ASSERT, because the next line reads the optional's value.
    ASSERT_TRUE(fast.Raised.has_value());
    EXPECT_EQ(*fast.Raised, Cp1251("Пустой контур"));
    EXPECT_EQ(fast.Raised, plain.Raised);
    EXPECT_TRUE(fast.Errors.empty());
  }
}

// A single command is reported unless the style holds a qualifying element. Among the pairs tried
// here, just (2, 0) qualifies, and reading stops at the first one found.
TEST_F(CheckGraphTest, OneCommandReadsTheStyleUntilAnElementQualifies) {
  struct Row {
    std::vector<std::pair<int32_t, int32_t>> Elements;
    bool Error8;
    int32_t Calls; // the count plus each element read
  };
  // Calls shows where the reading stopped. In the last row the count is one call, (0, 0) the
  // second and (2, 0) the third, and (2, 1) is not read. In the row before it nothing qualifies,
  // so the count and both elements make 3.
  const std::vector<Row> rows = {
      {{}, true, 1},
      {{{2, 0}}, false, 2},
      {{{2, 1}, {1, 0}}, true, 3},
      {{{0, 0}, {2, 0}, {2, 1}}, false, 3},
  };
  for (const Row& row : rows) {
    TFakeStyle style;
    for (auto [a, b] : row.Elements)
      style.AddElement(a, b);
    const TGraphRun run = RunGraph<TCheckObjectGraph>({Line(7, 8)}, 0.1, style);
    EXPECT_EQ(run.Errors.size(), row.Error8 ? 1u : 0u);
    EXPECT_EQ(style.Calls, row.Calls);
    EXPECT_EQ(run.PointCount, 1);
  }
}

// Reading the style is a call to the host, so it must be left out when its answer could not change
// the result: with the one-command switch off, or when the lone command is a close or a none.
TEST_F(CheckGraphTest, OneCommandLeavesTheStyleUnreadWhenNothingCanBeReported) {
  struct Row {
    TComplexCommand Command;
    bool OneCommand;
    bool FirstClose;
    std::vector<TGCheckingErrorKind> Kinds;
  };
  // The second and third rows differ in the first-close switch alone, which decides whether the
  // close is reported. With both switches on, a none still gives no error.
  const std::vector<Row> rows = {
      {Move(1, 2), false, true, {}}, {Close(), true, true, {ekFirstCommandIsCloseBy}},
      {Close(), true, false, {}},    {ArcClose(0.5), true, false, {}},
      {None(), true, true, {}},
  };
  for (const Row& row : rows) {
    CheckOptions.OneCommand = row.OneCommand;
    CheckOptions.FirstCommandIsCloseBy = row.FirstClose;
    TFakeStyle style;
    style.FailElements = true;
    const TGraphRun run = RunGraph<TCheckObjectGraph>({row.Command}, 0.1, style);
    EXPECT_FALSE(run.Raised.has_value());
    // Zero calls means that not even the element count was asked for.
    EXPECT_EQ(style.Calls, 0);
    ASSERT_EQ(run.Errors.size(), row.Kinds.size());
    for (size_t i = 0; i < row.Kinds.size(); ++i)
      EXPECT_EQ(run.Errors[i].Kind, row.Kinds[i]);
    EXPECT_EQ(run.PointCount, 1);
  }
}

// Calls Check directly, since RunGraph catches an Exception and keeps just its message, while this
// test needs the type that reaches the caller.
TEST_F(CheckGraphTest, HostFailureReadingTheStylePassesOn) {
  TFakeStyle style;
  style.AddElement(0, 0);
  style.FailElements = true;
  TContour contour;
  contour.Add(Move(1, 1));
  TList errors;
  TCheckObjectGraph graph(errors, 0.1);
  // The wrapper is a temporary, destroyed as the exception leaves the call. The reference count of
  // 0 below shows that its hold on the style was released on this path too.
  EXPECT_THROW(graph.Check(contour, TR7Style(&style)), EHResultError);
  EXPECT_EQ(errors.Count(), 0);
  EXPECT_EQ(style.RefCount, 0);
}

TEST_F(CheckGraphTest, SwitchesTurnTheirKindsOff) {
  // One contour that shows every walk and graph kind, checked with each switch off in turn.
  const std::vector<TComplexCommand> commands = {
      Move(0, 0), Line(4, 4),    Line(4, 0),    Line(0, 4), Close(),    Close(),
      Move(9, 9), Line(9.05, 9), Line(9.05, 9), Line(9, 9), Line(9, 12)};
  const std::vector<std::pair<bool TCheckOptions::*, TGCheckingErrorKind>> switches = {
      {&TCheckOptions::TwoCloseByNeighbours, ekTwoCloseByNeighbours},
      {&TCheckOptions::SamePoints, ekSamePoints},
      {&TCheckOptions::SelfIntersect, ekSelfIntersect},
      {&TCheckOptions::EdgeIsUsedTwice, ekEdgeIsUsedTwice},
      {&TCheckOptions::DifferentSegments, ekDifferentSegments},
      {&TCheckOptions::NearPoints, ekNearPoints},
  };
  TFakeStyle style;
  const TGraphRun all = RunGraph<TCheckObjectGraph>(commands, 0.1, style);
  for (auto [option, boundKind] : switches) {
    // A lambda captures a variable, not a structured binding (Clang 14).
    const auto kind = boundKind;
    auto count = [kind](const TGraphRun& run) {
      return std::count_if(run.Errors.begin(), run.Errors.end(),
                           [kind](const TErrorRecord& r) { return r.Kind == kind; });
    };
    EXPECT_GT(count(all), 0) << int(kind);
    CheckOptions = TCheckOptions{};
    CheckOptions.*option = false;
    const TGraphRun off = RunGraph<TCheckObjectGraph>(commands, 0.1, style);
    const TGraphRun plain = RunGraph<TOracleCheckGraph>(commands, 0.1, style);
    EXPECT_EQ(count(off), 0) << int(kind);
    EXPECT_EQ(off.Errors.size(), plain.Errors.size());
  }
}

// ---------------------------------------------------------------------------------------------
// The indexed graph against the plain lists on random contours.

void ExpectSameRun(const TGraphRun& fast, const TGraphRun& plain) {
  // Uses ASSERT throughout, so it stops at the first difference. That ends this function alone,
  // and a caller in a loop has to ask HasFatalFailure itself. Comparing the optional covers both
  // whether an exception came and its message, and the errors recorded before an exception are
  // still compared below.
  ASSERT_EQ(fast.Raised, plain.Raised);
  ASSERT_EQ(fast.PointCount, plain.PointCount);
  // The tolerance can be NaN for contours with infinite points, and plain equality would then fail
  // on two equal runs.
  ASSERT_TRUE(SameBits(fast.Tolerance, plain.Tolerance));
  ASSERT_EQ(fast.Errors.size(), plain.Errors.size());
  for (size_t i = 0; i < fast.Errors.size(); ++i) {
    SCOPED_TRACE("error " + std::to_string(i) + ": " + Describe(plain.Errors[i]));
    const TErrorRecord& a = fast.Errors[i];
    const TErrorRecord& b = plain.Errors[i];
    ASSERT_EQ(a.Kind, b.Kind);
    ASSERT_EQ(a.CommandIndex, b.CommandIndex);
    ASSERT_EQ(a.ShapeIndex, b.ShapeIndex);
    ASSERT_TRUE(SameBits(a.Point, b.Point));
    ASSERT_TRUE(SameBits(a.Segments[0], b.Segments[0]));
    ASSERT_TRUE(SameBits(a.Segments[1], b.Segments[1]));
    ASSERT_EQ(a.Points.size(), b.Points.size());
    for (size_t k = 0; k < a.Points.size(); ++k)
      ASSERT_TRUE(SameBits(a.Points[k], b.Points[k]));
    ASSERT_EQ(a.PartTypes, b.PartTypes);
    ASSERT_EQ(a.Parts.size(), b.Parts.size());
    for (size_t k = 0; k < a.Parts.size(); ++k) {
      ASSERT_EQ(a.Parts[k].size(), b.Parts[k].size());
      for (size_t n = 0; n < a.Parts[k].size(); ++n) {
        ASSERT_EQ(a.Parts[k][n].Kind, b.Parts[k][n].Kind);
        ASSERT_TRUE(SameBits(a.Parts[k][n].Point, b.Parts[k][n].Point));
        ASSERT_TRUE(SameBits(a.Parts[k][n].Bulge, b.Parts[k][n].Bulge));
      }
    }
  }
  // Vertices are compared by position and not as a set, because V1 and V2 of the edges below are
  // compared as numbers and mean the same only if both sides number the vertices alike.
  ASSERT_EQ(fast.Vertices.size(), plain.Vertices.size());
  for (size_t i = 0; i < fast.Vertices.size(); ++i)
    ASSERT_TRUE(SameBits(fast.Vertices[i], plain.Vertices[i]));
  ASSERT_EQ(fast.Edges.size(), plain.Edges.size());
  for (size_t i = 0; i < fast.Edges.size(); ++i) {
    ASSERT_EQ(fast.Edges[i].V1, plain.Edges[i].V1);
    ASSERT_EQ(fast.Edges[i].V2, plain.Edges[i].V2);
    ASSERT_EQ(fast.Edges[i].Kind, plain.Edges[i].Kind);
  }
}

// Runs both graphs on the commands and compares them; the plain lists' run. The fast graph runs
// twice: made anew, and as one graph that checks contour after contour, as the check of a layer
// uses it, so that whatever a contour leaves in its storage would show in a later one.
TGraphRun ExpectSameAsPlain(const std::vector<TComplexCommand>& commands, double nearDistance,
                            TFakeStyle& style, int32_t maxErrors = MaxContourErrors) {
  const TGraphRun plain = RunGraph<TOracleCheckGraph>(commands, nearDistance, style, maxErrors);
  ExpectSameRun(RunGraph<TCheckObjectGraph>(commands, nearDistance, style, maxErrors), plain);
  static TList noErrors;
  static TCheckObjectGraph reused(noErrors, 0);
  TList errors;
  reused.Reset(errors, nearDistance, maxErrors);
  const TGraphRun again = RunGraphOn(reused, errors, commands, style);
  // Emptied as after every shape: the graph then holds no more than small blocks.
  reused.Clear();
  ExpectSameRun(again, plain);
  return plain;
}

// Random contours on a small integer grid, so that shared, repeated and collinear points,
// touching and crossing rings are frequent; now and then a point just off the grid, a coordinate
// of -0.0, a NaN, an infinity, one near the largest double or a denormal, or a far larger
// contour.
class TContourGenerator {
public:
  // A fixed seed repeats the same contours from run to run with one standard library. The
  // distribution behind Pick is not fixed by the standard, so another library may give other
  // contours.
  explicit TContourGenerator(uint32_t seed) : FRandom(seed) {}

  // Builds the next contour. The draws share one stream, so adding, removing or reordering a Pick
  // changes this contour and those after it. Once a motif or the loop has placed its values,
  // MakeBuildable has the last word, as the result must at least be accepted by TContour.
  std::vector<TComplexCommand> Next() {
    if (Pick(12) == 0)
      return Star();
    // The usual grid of 6 has 7 by 7 = 49 points, so a contour of a couple of dozen commands often
    // meets a point again. The grid of 40 gives sparser ones.
    const int grid = Pick(4) == 0 ? 40 : 6;
    // One contour in ten has 60 to 559 commands, the others 1 to 24, so single commands occur as
    // well.
    const int length = Pick(10) == 0 ? 60 + Pick(500) : 1 + Pick(24);
    std::vector<TComplexCommand> commands;
    std::vector<TDPoint> seen;
    for (int i = 0; i < length; ++i) {
      // Shares out of 100: 12 moves, 50 lines, 15 arcs, 15 closes, 5 arc closes and 3 nones.
      const int r = Pick(100);
      TCommandKind kind = r < 12   ? ckMoveTo
                          : r < 62 ? ckLineTo
                          : r < 77 ? ckArcTo
                          : r < 92 ? ckCloseBy
                          : r < 97 ? ckArcCloseBy
                                   : ckNone;
      // A point is drawn for closes and nones too, and a bulge for straight kinds, so both
      // implementations must treat such leftover values alike.
      TDPoint p = Point(grid, seen);
      seen.push_back(p);
      commands.push_back(Command(kind, p.X, p.Y, Bulge()));
    }
    // Two arcs on one circle, each holding the other's far end: the intersection raises
    // "numRes > 2" once the walk and often other crossings have recorded their errors.
    if (Pick(6) == 0) {
      // With ox = oy = 0 and k = 1, the first arc is the half circle from (0, 0) through (1, -1)
      // to (2, 0), and the second goes on around the same circle for three quarters to (1, -1).
      // Its bulge is the tangent of a quarter of 270 degrees. The arcs thus share (0, 0), (1, -1)
      // and (2, 0), one more than the two points that separate circles can have.
      const double ox = Pick(grid), oy = Pick(grid), k = 1 + Pick(2);
      Insert(commands,
             {Move(ox, oy), Arc(ox + 2 * k, oy, 1), Arc(ox + k, oy - k, 2.414213562373095)});
    }
    // An edge exactly as long as the tolerance passes the near-vertices gate, and the
    // intersection guard raises for the first pair of edges around it that is tested.
    if (Pick(6) == 0) {
      // Inserted with X = 0 because the tolerance depends on the bounds of the whole contour,
      // which are known only once the motif is in it. The index stays valid, as MakeBuildable
      // changes commands but not their number.
      const size_t at = Insert(commands, {Move(0, 0), Line(0, 0), Line(0, 3), Line(0, 3)});
      // Has to come before the bounds are taken, since it may replace extreme values and so change
      // the larger side.
      MakeBuildable(commands);
      TContour contour;
      for (const TComplexCommand& c : commands)
        contour.Add(c);
      TDRect r;
      if (contour.GetBounds(r)) {
        // The same rule that ToleranceFollowsTheLargerSide checks. With a larger side of 6 it
        // gives 6e-9, and the motif becomes (0, 0), (6e-9, 0), (6e-9, 3), (0, 3). The shift is far
        // smaller than the larger side and so does not change the tolerance it was computed from.
        const double tol = std::max(r.XMax - r.XMin, r.YMax - r.YMin) * 1e-9;
        commands[at + 1].Point.X = tol;
        commands[at + 2].Point.X = tol;
      }
    }
    MakeBuildable(commands);
    return commands;
  }

  // Half of the draws give 0.1. A distance of 0 finds no near points, and 1.5 is more than the
  // 1.414 between diagonal grid neighbours, so it makes long near runs.
  double NearDistance() {
    static const double distances[] = {0.1, 0.1, 0.1, 0, 0.5, 1.5};
    return distances[Pick(6)];
  }

  // Gives 0 to n - 1, and n must be at least 1. It is public so that a test can draw its own
  // choices from the same stream.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }

private:
  // A spiky ring of long, nearly parallel edges, on a grid of eighths, with a few vertices moved
  // to make crossings, touches and repeated points among them.
  std::vector<TComplexCommand> Star() {
    // Gives 40 to 639 vertices before the close. Such a ring is returned as it is, without motifs
    // or MakeBuildable, having finite points and no arcs.
    const int n = 40 + Pick(600);
    std::vector<TComplexCommand> commands;
    for (int k = 0; k < n; ++k) {
      // Even vertices lie at radius 100 and odd ones at 90, and eighths are exact in binary. With
      // n = 40 and k = 1 the angle is 9 degrees, and (88.892, 14.079) rounds to (88.875, 14.125).
      const double r = k % 2 == 0 ? 100 : 90, a = 6.283185307179586 * k / n;
      TDPoint p{std::round(8 * r * std::cos(a)) / 8, std::round(8 * r * std::sin(a)) / 8};
      // About one vertex in 60 moves to a whole-number point from -100 to 99, usually far from its
      // neighbours, so its two edges cut across the ring.
      if (Pick(60) == 0)
        p = TDPoint{double(Pick(200) - 100), double(Pick(200) - 100)};
      commands.push_back(Command(k == 0 ? ckMoveTo : ckLineTo, p.X, p.Y));
    }
    commands.push_back(Close());
    return commands;
  }

  // Places the motif at a random position, the end included, and returns the index of its first
  // command. A command that follows the motif now starts from the motif's last point.
  size_t Insert(std::vector<TComplexCommand>& commands, std::vector<TComplexCommand> motif) {
    const size_t at = static_cast<size_t>(Pick(static_cast<int>(commands.size()) + 1));
    commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(at), motif.begin(), motif.end());
    return at;
  }

  // An arc next to a non-finite, huge or denormal point may fail in the contour itself, before
  // any check; such a contour keeps its values moderate.
  static void MakeBuildable(std::vector<TComplexCommand>& commands) {
    // Goes in steps and stops at the first that works, so extreme values are kept wherever the
    // contour accepts them.
    if (Buildable(commands))
      return;
    // The negated comparison is also true for NaN, which a plain test for large values would miss.
    // Zero is left out of the small-value test, so both 0.0 and -0.0 stay.
    for (TComplexCommand& c : commands)
      for (double* v : {&c.Point.X, &c.Point.Y})
        if (!(std::fabs(*v) < 1e300) || (*v != 0 && std::fabs(*v) < 1e-300))
          *v = 1;
    if (Buildable(commands))
      return;
    // Turns arcs into their straight counterparts and keeps the number and order of the commands.
    for (TComplexCommand& c : commands)
      if (c.Kind == ckArcTo || c.Kind == ckArcCloseBy)
        c.Kind = c.Kind == ckArcTo ? ckLineTo : ckCloseBy;
  }

  // Tries the contour by building it, the same way RunGraph does before it calls Check. There the
  // building stands outside the try block, so an exception from it would end the test instead of
  // being recorded.
  static bool Buildable(const std::vector<TComplexCommand>& commands) {
    try {
      TContour contour;
      for (const TComplexCommand& c : commands)
        contour.Add(c);
      return true;
    } catch (const Exception&) {
      return false;
    }
  }

  TDPoint Point(int grid, const std::vector<TDPoint>& seen) {
    // One draw in five repeats an earlier point exactly, off-grid and non-finite ones included.
    // This is what brings about shared vertices and edges walked twice.
    if (!seen.empty() && Pick(5) == 0)
      return seen[static_cast<size_t>(Pick(static_cast<int>(seen.size())))];
    // The braces make X be drawn before Y. In parentheses the order would be up to the compiler,
    // and so would the contours.
    TDPoint p{double(Pick(grid + 1)), double(Pick(grid + 1))};
    const int r = Pick(200);
    // Shares out of 200. A step of 0.05 is within the usual near distance, while 1e-12 and 5e-10
    // are below the tolerance of 6e-9 that a side of 6 gives. The branch for -0.0 changes X just
    // when it is 0 already. NaN, infinity, a huge value and a denormal have one chance each.
    if (r < 6)
      p.X += 0.05;
    else if (r < 9)
      p.Y += 1e-12;
    else if (r < 11)
      p.X += 5e-10;
    else if (r < 13)
      p.X = p.X == 0 ? -0.0 : p.X;
    else if (r < 14)
      p.Y = std::numeric_limits<double>::quiet_NaN();
    else if (r < 15)
      p.X = Pick(2) == 0 ? Inf : -Inf;
    else if (r < 16)
      p.Y = Pick(2) == 0 ? 1e308 : -1e308;
    else if (r < 17)
      p.X = std::numeric_limits<double>::denorm_min() * (1 + Pick(1000));
    return p;
  }

  double Bulge() {
    // Opposite pairs such as 0.5 and -0.5 let an arc be walked back as the same edge. Both zeros
    // and 1e-10 test arcs that are straight or almost so, and the last value is the three-quarter
    // circle of the motif in Next.
    static const double bulges[] = {0.5, -0.5, 1, -1, 0.25, -2, 1e-10, 0, -0.0, 2.414213562373095};
    return bulges[Pick(10)];
  }

  // The single source of randomness, for the contours and for the choices that tests make through
  // Pick.
  std::mt19937 FRandom;
};

// Repeated edges between two hubs, each with more than two edges by then, so that the look-up
// cannot be settled by either end's few edges and goes through the edge table, built late; then
// edges added after the table was built, repeated straight and as reversed arcs.
TEST_F(CheckGraphTest, RepeatedEdgesBetweenBusyVertices) {
  // The hubs are (0, 0) and (10, 0). When command 8 repeats the line between them, each already
  // has four edges. Command 11 adds an arc with bulge -0.25, and command 12 walks it back with
  // 0.25, which is the same edge. Command 10 joins (5, 5) and (0, 0) by an arc, a new edge
  // although a line between them exists.
  const std::vector<TComplexCommand> commands = {
      Move(0, 0),   Line(10, 0),       Line(5, 5),      Line(0, 0),        Line(5, -5),
      Line(10, 0),  Line(5, 10),       Line(0, 0),      Line(10, 0),       Line(5, 5),
      Arc(0, 0, 1), Arc(10, 0, -0.25), Arc(0, 0, 0.25), Arc(10, 0, -0.25), Line(5, -5),
      Line(0, 0),   Arc(10, 0, -1),    Arc(0, 0, 1),    Line(5, 10),       Line(10, 0)};
  TFakeStyle style;
  const TGraphRun fast = RunGraph<TCheckObjectGraph>(commands, 0.1, style);
  const TGraphRun plain = RunGraph<TOracleCheckGraph>(commands, 0.1, style);
  ExpectSameRun(fast, plain);
  // Agreement alone would also hold if neither side found a repeat, so a least number is required.
  EXPECT_GE(std::count_if(plain.Errors.begin(), plain.Errors.end(),
                          [](const TErrorRecord& r) { return r.Kind == ekEdgeIsUsedTwice; }),
            6);
}

// Contours that come back to one vertex again and again, so that it gathers enough edges to be
// searched round by angle: closed triangles, a ring through it, lines each closed back to it,
// arcs to and from it and arc closes; with edges on a lattice (collinear, overlapping and
// opposite), at random (rims that cross spokes), near the direction of an earlier edge by about
// the margin of the quiet test, and about as short as the tolerance.
std::vector<TComplexCommand> FanContour(std::mt19937& random) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto real = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  const double scale = std::ldexp(1.0, pick(12) - 4);
  const TDPoint hub = pick(3) == 0   ? TDPoint{-0.0, 0}
                      : pick(2) == 0 ? TDPoint{1e6, -2e6}
                                     : TDPoint{2, 3};
  // The tolerance of a contour about 8 Scale wide, and the far distance of the quiet test.
  const double tol = 8 * scale * 1e-9;
  const double far = 2 * (4 * tol + 1024 * 1.1e-16 * (std::fabs(hub.Y) + 4 * scale));
  std::vector<double> angles;
  auto point = [&]() {
    double angle = real(-3.2, 3.2), length = scale * real(0.2, 4);
    switch (pick(6)) {
    case 0: {
      const double x = pick(9) - 4, y = pick(9) - 4;
      if (x != 0 || y != 0) {
        angle = std::atan2(y, x);
        length = scale * std::hypot(x, y) / 2;
      }
      break;
    }
    case 1:
    case 2:
      if (!angles.empty()) {
        const double factors[] = {0.5, 0.99, 1.01, 1.124, 1.126, 2, 30};
        angle = angles[static_cast<size_t>(pick(static_cast<int>(angles.size())))] +
                pick(2) * 3.141592653589793 +
                (pick(2) == 0 ? 1 : -1) * far / length * factors[pick(7)];
      }
      break;
    case 3:
      length = tol * real(0.5, 20);
      break;
    default:
      break;
    }
    angles.push_back(angle);
    return TDPoint{hub.X + length * std::cos(angle), hub.Y + length * std::sin(angle)};
  };
  auto at = [](TCommandKind kind, const TDPoint& p, double bulge = 0) {
    return TComplexCommand{kind, p, bulge};
  };
  std::vector<TComplexCommand> commands = {at(ckMoveTo, hub)};
  const int units = 16 + pick(60);
  for (int u = 0; u < units; ++u) {
    switch (pick(6)) {
    case 0:
      commands.insert(commands.end(),
                      {at(ckMoveTo, hub), at(ckLineTo, point()), at(ckLineTo, point()), Close()});
      break;
    case 1:
      commands.insert(commands.end(),
                      {at(ckLineTo, point()), at(ckLineTo, point()), at(ckLineTo, hub)});
      break;
    case 2:
      commands.insert(commands.end(), {at(ckLineTo, point()), Close()});
      break;
    case 3:
      commands.insert(commands.end(),
                      {at(ckArcTo, point(), 0.5), at(ckLineTo, point()), at(ckArcTo, hub, -0.25)});
      break;
    case 4:
      commands.insert(commands.end(), {at(ckLineTo, point()), ArcClose(1)});
      break;
    default:
      commands.insert(commands.end(), {at(ckLineTo, point()), at(ckLineTo, hub)});
      break;
    }
  }
  return commands;
}

TEST_F(CheckGraphTest, MatchesThePlainListsRoundASharedVertex) {
  std::mt19937 random(20270102);
  int crossings = 0, quiet = 0;
  for (int n = 0; n < 300; ++n) {
    const std::vector<TComplexCommand> commands = FanContour(random);
    TFakeStyle style;
    SCOPED_TRACE("contour " + std::to_string(n));
    const TGraphRun plain = ExpectSameAsPlain(commands, n % 3 == 0 ? 0.1 : 0, style);
    if (HasFatalFailure())
      return;
    if (std::any_of(plain.Errors.begin(), plain.Errors.end(),
                    [](const TErrorRecord& r) { return r.Kind == ekSelfIntersect; }))
      ++crossings;
    else if (!plain.Raised)
      ++quiet;
  }
  EXPECT_GT(crossings, 100);
  EXPECT_GT(quiet, 10);
}

// Far more crossing pairs round the shared vertex than are held: they are found edge by edge,
// those at the vertex by angle, in the plain lists' order until the room for errors runs out.
// Thin triangles apart from each other come first, so that the errors begin well into the edges.
TEST_F(CheckGraphTest, PairsRoundASharedVertexFoundEdgeByEdge) {
  std::vector<TComplexCommand> commands;
  for (int k = 0; k < 300; ++k) {
    const double a = 3.0 * k / 300;
    commands.insert(commands.end(),
                    {Move(0, 0), Line(100 * std::cos(a), 100 * std::sin(a)),
                     Line(100 * std::cos(a + 0.005), 100 * std::sin(a + 0.005)), Close()});
  }
  // Flat triangles along one ray: every two of their edges overlap.
  for (int k = 0; k < 700; ++k)
    commands.insert(commands.end(),
                    {Move(0, 0), Line(0, -1 - k * 0.0625), Line(0, -50 - k * 0.0625), Close()});
  constexpr int32_t Room = 1000;
  TFakeStyle style;
  const TGraphRun plain = ExpectSameAsPlain(commands, 0, style, Room);
  EXPECT_EQ(plain.Raised, "Out of memory");
  ASSERT_EQ(plain.Errors.size(), static_cast<size_t>(Room));
  for (const TErrorRecord& error : plain.Errors) {
    EXPECT_EQ(error.Kind, ekSelfIntersect) << Describe(error);
    EXPECT_EQ(error.Segments[1].A.X, 0) << Describe(error);
  }
}

// Non-finite values where the indexes could part from the plain lists: an infinite tolerance
// grows boxes into NaN, a leading arc at a NaN point fails only when its part is cut out, and a
// NaN tolerance lets nothing meet.
TEST_F(CheckGraphTest, NonFiniteContoursRaiseAsThePlainLists) {
  // Raised is the expected message, or null when the check must end without an exception.
  struct Row {
    const char* Name;
    std::vector<TComplexCommand> Commands;
    const char* Raised;
  };
  // A height of infinity makes the tolerance infinite in the first row. In the last row all X are
  // infinite, and infinity minus infinity makes the width, and with it the tolerance, NaN.
  const std::vector<Row> rows = {
      {"infinite tolerance", {Move(0, 0), Line(0, Inf), Line(15, Inf)}, "Точки расположены близко"},
      {"leading arc at a NaN point",
       {Arc(NaN, 5, 0.5), Move(3, 12), Line(15, 0)},
       "Assertion failure (Geomet, line 2823)"},
      {"NaN tolerance", {Move(Inf, 0), Line(Inf, 5), Line(Inf, 10), Line(Inf, 0)}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TFakeStyle style;
    const TGraphRun fast = RunGraph<TCheckObjectGraph>(row.Commands, 0.1, style);
    const TGraphRun plain = RunGraph<TOracleCheckGraph>(row.Commands, 0.1, style);
    // The message is checked on the reference, and ExpectSameRun then holds the graph to the same
    // one.
    EXPECT_EQ(plain.Raised, row.Raised ? std::optional(Cp1251(row.Raised)) : std::nullopt);
    ExpectSameRun(fast, plain);
  }
}

// Vertices far closer than the tolerance close the gate before any pair is held: the same single
// near-points run as the plain lists, at a size where they would still answer.
TEST_F(CheckGraphTest, VerticesWithinTheToleranceCloseTheGateEarly) {
  TFakeStyle style;
  ExpectSameRun(RunGraph<TCheckObjectGraph>(TinySquareRing(2000), 0.1, style),
                RunGraph<TOracleCheckGraph>(TinySquareRing(2000), 0.1, style));
  // Run on the graph alone. The single error must list all n points, so a near run is not cut at
  // some length.
  const int n = 100000;
  const TGraphRun run = RunGraph<TCheckObjectGraph>(TinySquareRing(n), 0.1, style);
  EXPECT_FALSE(run.Raised.has_value());
  ASSERT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Errors[0].Kind, ekNearPoints);
  EXPECT_EQ(run.Errors[0].Points.size(), static_cast<size_t>(n));
}

// Every two edges overlap: the check ends out of room for errors, with the errors before it
// whole and in the plain lists' order, and without holding all pairs.
TEST_F(CheckGraphTest, TooManyCrossingsEndOutOfMemory) {
  // The limit handed to both implementations as their largest number of errors, kept small so that
  // it is reached quickly.
  constexpr int32_t Room = 1000;
  TFakeStyle style;
  ExpectSameRun(RunGraph<TCheckObjectGraph>(CollinearZigzag(3000), 0, style, Room),
                RunGraph<TOracleCheckGraph>(CollinearZigzag(3000), 0, style, Room));
  // With this many edges all pairs would number about five billion, so the run can finish in
  // reasonable memory only if pairs are not gathered first.
  const TGraphRun run = RunGraph<TCheckObjectGraph>(CollinearZigzag(100000), 0, style, Room);
  EXPECT_EQ(run.Raised, "Out of memory");
  ASSERT_EQ(run.Errors.size(), static_cast<size_t>(Room));
  for (const TErrorRecord& error : run.Errors)
    EXPECT_EQ(error.Kind, ekSelfIntersect) << Describe(error);
  // Crossings come in pair order and all edges overlap, so the first edge with its later partners
  // fills the room by itself. The last error kept must therefore still name an edge that starts at
  // X = 0.
  EXPECT_EQ(run.Errors.back().Segments[0].A.X, 0);
}

// A ring closed again and again, by straight and arc closes: every close after the first starts
// and ends at the ring's first point, as the plain lists read it.
TEST_F(CheckGraphTest, RingClosedAgainAndAgain) {
  // A move and a line followed by 1000 closes, every third one an arc. The first close has no
  // close before it, which leaves 999 to be reported as neighbours, and the closes add nothing to
  // the point count of 2.
  std::vector<TComplexCommand> commands = {Move(0, 0), Line(10, 0)};
  for (int i = 0; i < 1000; ++i)
    commands.push_back(i % 3 == 2 ? ArcClose(0.5) : Close());
  TFakeStyle style;
  const TGraphRun fast = RunGraph<TCheckObjectGraph>(commands, 0.1, style);
  const TGraphRun plain = RunGraph<TOracleCheckGraph>(commands, 0.1, style);
  ExpectSameRun(fast, plain);
  EXPECT_FALSE(plain.Raised.has_value()) << plain.Raised.value_or("");
  EXPECT_EQ(plain.PointCount, 2);
  EXPECT_GE(std::count_if(plain.Errors.begin(), plain.Errors.end(),
                          [](const TErrorRecord& r) { return r.Kind == ekTwoCloseByNeighbours; }),
            999);
}

// A graph that goes on to other contours holds on to no large block of a huge one: clearing it
// gives them to the thread's kept blocks, under their bounds.
TEST_F(CheckGraphTest, ClearingAfterAHugeContourGivesItsLargeBlocksBack) {
  std::thread([] {
    std::vector<TComplexCommand> ring = {Move(1000, 0)};
    for (int k = 1; k < 100000; ++k)
      ring.push_back(Line(1000 * std::cos(k * 2e-5 * 3.141592653589793),
                          1000 * std::sin(k * 2e-5 * 3.141592653589793)));
    ring.push_back(Close());
    TFakeStyle style;
    TList errors;
    TCheckObjectGraph graph(errors, 0);
    const TGraphRun run = RunGraphOn(graph, errors, ring, style);
    EXPECT_TRUE(run.Errors.empty());
    const size_t kept = ScratchKept();
    graph.Clear();
    EXPECT_GE(ScratchKept(), kept + 4 * ScratchMinBlock);
    EXPECT_EQ(graph.Vertices().Count(), 0);
  }).join();
}

TEST_F(CheckGraphTest, MatchesThePlainListsOnRandomContours) {
  TContourGenerator generator(20240611);
  int raised = 0, crossings = 0, quiet = 0;
  for (int n = 0; n < 6000; ++n) {
    const std::vector<TComplexCommand> commands = generator.Next();
    const double nearDistance = generator.NearDistance();
    // A few runs with one switch off, so the switches' reads are compared too.
    CheckOptions = TCheckOptions{};
    if (generator.Pick(8) == 0) {
      bool TCheckOptions::*all[] = {&TCheckOptions::FirstCommandIsCloseBy,
                                    &TCheckOptions::TwoCloseByNeighbours,
                                    &TCheckOptions::SamePoints,
                                    &TCheckOptions::SelfIntersect,
                                    &TCheckOptions::EdgeIsUsedTwice,
                                    &TCheckOptions::DifferentSegments,
                                    &TCheckOptions::NearPoints,
                                    &TCheckOptions::SmallObject,
                                    &TCheckOptions::OneCommand};
      CheckOptions.*all[generator.Pick(9)] = false;
    }
    TFakeStyle style;
    if (generator.Pick(2) == 0)
      style.AddElement(2, generator.Pick(2));
    SCOPED_TRACE("contour " + std::to_string(n));
    const TGraphRun plain = ExpectSameAsPlain(commands, nearDistance, style);
    if (HasFatalFailure())
      return;
    if (plain.Raised) {
      ++raised;
      if (getenv("SHOW_RAISED"))
        printf("%s\n", plain.Raised->c_str());
    } else if (std::any_of(plain.Errors.begin(), plain.Errors.end(),
                           [](const TErrorRecord& r) { return r.Kind == ekSelfIntersect; }))
      ++crossings;
    else
      ++quiet;
  }
  // The mix must reach every outcome often, or the comparison proves little.
  EXPECT_GT(raised, 300);
  EXPECT_GT(crossings, 300);
  EXPECT_GT(quiet, 300);
}

} // namespace
