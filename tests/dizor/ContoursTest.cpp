/*
 * Builds contours from drawing commands and checks what can be read back: stored commands,
 * segments, arc geometry, bounds, split parts and copies. A contour is filled either by single Add
 * calls or by one packed buffer that is decoded on first use, and the packed tests mostly compare
 * the two routes. Segments come from an enumerator that works out start points across closes and
 * moves; after a close, drawing goes on from the first point of the ring. Helpers build commands,
 * walk contours and write packed bytes, including deliberately corrupt ones.
 */
#include "Libraries/DiZor/Contours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Allows a point or bulge on kinds that have no use for it, so tests can check which values a
// contour keeps. A close built without arguments carries the point (0, 0), wherever its ring
// starts.
TComplexCommand C(TCommandKind kind, double x = 0, double y = 0, double bulge = 0) {
  return TComplexCommand{kind, TDPoint{x, y}, bulge};
}
TComplexCommand M(double x, double y) {
  return C(ckMoveTo, x, y);
}
TComplexCommand L(double x, double y) {
  return C(ckLineTo, x, y);
}
TComplexCommand A(double x, double y, double b) {
  return C(ckArcTo, x, y, b);
}
TComplexCommand Close() {
  return C(ckCloseBy);
}
TComplexCommand ArcClose(double b) {
  return C(ckArcCloseBy, 0, 0, b);
}
TComplexCommand None() {
  return C(ckNone);
}

using TCommands = std::vector<TComplexCommand>;

// Commands go through Add one at a time, so each arc is computed from the commands already
// present.
std::unique_ptr<TContour> Make(const TCommands& commands) {
  auto contour = std::make_unique<TContour>();
  for (const TComplexCommand& cmd : commands) {
    contour->Add(cmd);
  }
  return contour;
}

TCommands Read(const TContour& contour) {
  TCommands out(static_cast<size_t>(contour.Count()));
  for (int32_t i = 0; i < contour.Count(); ++i) {
    contour.GetCommand(i, out[static_cast<size_t>(i)]);
  }
  return out;
}

// Exact comparison: 0.0 and -0.0 are the same, and a point with a NaN differs even from itself.
bool SamePoint(const TDPoint& a, const TDPoint& b) {
  return a.X == b.X && a.Y == b.Y;
}

// Without an exception the result is empty and so equals no message. An exception of an unrelated
// type is not caught and fails the test.
template <typename E> std::optional<AnsiString> MessageOf(auto&& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message;
  }
  return std::nullopt;
}

struct TSeg {
  int32_t Index;
  int32_t StartIndex;
  int32_t EndIndex;
  bool operator==(const TSeg&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TSeg& s) {
  return os << "{" << s.Index << ", " << s.StartIndex << ", " << s.EndIndex << "}";
}

// Collects the command, start and end indexes of each segment, and checks on the way that the
// enumerator's points are those stored at these indexes. For a close, the end index is that of the
// command where the ring began. Once the walk is over, a further Next must stay false.
std::vector<TSeg> Walk(const TContour& contour, int32_t from = 0, bool skipZero = false) {
  std::vector<TSeg> out;
  TContourSegmentEnum walk;
  for (bool more = walk.Init(contour, from, skipZero); more; more = walk.Next()) {
    out.push_back({walk.Index, walk.StartIndex, walk.EndIndex});
    TComplexCommand start, end;
    contour.GetCommand(walk.StartIndex, start);
    contour.GetCommand(walk.EndIndex, end);
    EXPECT_TRUE(SamePoint(walk.Start, start.Point));
    EXPECT_TRUE(SamePoint(walk.End, end.Point));
  }
  EXPECT_TRUE(walk.Eof());
  EXPECT_FALSE(walk.Next());
  return out;
}

// The lowest byte goes first whatever the machine's own order: 0x0102 written as 4 bytes gives 02
// 01 00 00.
void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  AppendLittleEndian(out, v, 4);
}
void AppendDouble(std::vector<uint8_t>& out, double d) {
  uint64_t bits;
  // Copies the bit pattern rather than converting the value, so NaN and -0.0 reach the buffer
  // unchanged.
  std::memcpy(&bits, &d, sizeof bits);
  AppendLittleEndian(out, bits, 8);
}

// Writes the packed form of commands (no ckNone); runs longer than 255 are split.
std::vector<uint8_t> Pack(const TCommands& commands) {
  // Coordinates and commands are collected apart because the length of each block precedes it. For
  // a move, two lines and a close, the stream is 0 1, 1 2, 3 and the point block holds three
  // points of 16 bytes, 61 bytes altogether with the two lengths.
  std::vector<uint8_t> points;
  std::vector<uint8_t> stream;
  for (size_t i = 0; i < commands.size();) {
    const TCommandKind kind = commands[i].Kind;
    EXPECT_NE(kind, ckNone);
    if (kind <= ckArcTo) {
      size_t run = 0;
      // The run length is stored in one byte, so 300 equal commands become a run of 255 and one of
      // 45.
      while (i + run < commands.size() && commands[i + run].Kind == kind && run < 255) {
        ++run;
      }
      stream.push_back(kind);
      stream.push_back(static_cast<uint8_t>(run));
      for (size_t j = 0; j < run; ++j) {
        AppendDouble(points, commands[i + j].Point.X);
        AppendDouble(points, commands[i + j].Point.Y);
        // Arc bulges follow the run header inside the command stream, one for each arc, while the
        // end points go to the point block with the others.
        if (kind == ckArcTo) {
          AppendDouble(stream, commands[i + j].Bulge);
        }
      }
      i += run;
    } else {
      // Closes are written singly, with no run length and no point; an arc close is followed by
      // its bulge.
      stream.push_back(kind);
      if (kind == ckArcCloseBy) {
        AppendDouble(stream, commands[i].Bulge);
      }
      ++i;
    }
  }
  std::vector<uint8_t> out;
  Append32(out, static_cast<uint32_t>(points.size()));
  out.insert(out.end(), points.begin(), points.end());
  Append32(out, static_cast<uint32_t>(stream.size()));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// A raw buffer: point block, then stream, with lengths that may lie.
std::vector<uint8_t> Raw(std::vector<double> coords, std::vector<uint8_t> stream,
                         std::optional<uint32_t> pointBytes = {},
                         std::optional<uint32_t> streamBytes = {}) {
  std::vector<uint8_t> out;
  // Only the stated length changes, not the data. A pair of coordinates with a stated length of 32
  // still writes 16 bytes, so the reader is told of points that are not there.
  Append32(out, pointBytes.value_or(static_cast<uint32_t>(coords.size() * 8)));
  for (double d : coords) {
    AppendDouble(out, d);
  }
  Append32(out, streamBytes.value_or(static_cast<uint32_t>(stream.size())));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// Near for finite values, equal for infinite ones.
void ExpectNear(double actual, double expected) {
  // Subtracting equal infinities gives NaN, which no tolerance accepts, so they are compared
  // directly. For finite values the tolerance is 1e-12 up to a magnitude of 1 and grows with the
  // value beyond that, for example 1e-9 at 1000.
  if (std::isinf(expected)) {
    EXPECT_EQ(actual, expected);
  } else {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
  }
}

void ExpectRectNear(const TDRect& actual, const TDRect& expected) {
  ExpectNear(actual.XMin, expected.XMin);
  ExpectNear(actual.YMin, expected.YMin);
  ExpectNear(actual.XMax, expected.XMax);
  ExpectNear(actual.YMax, expected.YMax);
}

// Compares everything a reader can see of two contours.
void ExpectSameContour(const TContour& expected, const TContour& actual) {
  // Has to stop the helper on a mismatch, because the loop below indexes both command lists by the
  // expected size.
  ASSERT_EQ(actual.Count(), expected.Count());
  EXPECT_EQ(actual.PointCount(), expected.PointCount());
  const TCommands e = Read(expected);
  const TCommands a = Read(actual);
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "command " << i);
    EXPECT_EQ(a[i].Kind, e[i].Kind);
    EXPECT_EQ(a[i].Bulge, e[i].Bulge);
    // The points of closes are left out: Add stores the point it is given, while unpacking fills
    // in the first point of the ring.
    if (IsToCommand(e[i])) {
      EXPECT_TRUE(SamePoint(a[i].Point, e[i].Point));
    }
  }
  TContourSegmentEnum we, wa;
  bool moreE = we.Init(expected, 0, false);
  bool moreA = wa.Init(actual, 0, false);
  // Both enumerators advance in step. The loop ends when either runs out, and the check after it
  // then tells whether they ended together.
  while (moreE && moreA) {
    SCOPED_TRACE(testing::Message() << "segment of command " << we.Index);
    EXPECT_EQ(wa.Index, we.Index);
    EXPECT_EQ(wa.StartIndex, we.StartIndex);
    EXPECT_EQ(wa.EndIndex, we.EndIndex);
    EXPECT_TRUE(SamePoint(wa.Start, we.Start));
    EXPECT_TRUE(SamePoint(wa.End, we.End));
    EXPECT_EQ(wa.Arc.Bulge, we.Arc.Bulge);
    // For a straight segment the enumerator resets only the bulge, so centre, sweep and radius may
    // be left over from an earlier arc and mean nothing.
    if (e[static_cast<size_t>(we.Index)].Kind == ckArcTo ||
        e[static_cast<size_t>(we.Index)].Kind == ckArcCloseBy) {
      EXPECT_TRUE(SamePoint(wa.Arc.Center, we.Arc.Center));
      EXPECT_EQ(wa.Arc.Sweep, we.Arc.Sweep);
      // The packed form takes the radius to the end point, an added arc to the start point:
      // the two differ by the rounding of the centre.
      ExpectNear(wa.Arc.Radius, we.Arc.Radius);
    }
    moreE = we.Next();
    moreA = wa.Next();
  }
  EXPECT_EQ(moreA, moreE);
  TDRect re, ra;
  const bool be = expected.GetBounds(re);
  EXPECT_EQ(actual.GetBounds(ra), be);
  if (be) {
    ExpectRectNear(ra, re);
  }
}

// ---------------------------------------------------------------------------------------------

static_assert(sizeof(TCommandKind) == 1);
// The values are the command bytes of the packed form, and Pack relies on their order when it
// treats kinds up to ckArcTo as those with a point.
static_assert(ckMoveTo == 0 && ckLineTo == 1 && ckArcTo == 2 && ckCloseBy == 3 &&
              ckArcCloseBy == 4 && ckNone == 5);

TEST(ContourCommands, GetCommandReturnsStoredKindPointAndArcBulgeOnly) {
  // Bulges are also given to a line, a plain close and a none; those read back as 0 because only
  // arc kinds keep one. The point count is 4, from the move, the two lines and the arc.
  auto c = Make({M(1, 2), L(3, 4), C(ckLineTo, 5, 6, 0.7), A(7, 8, 0.25), ArcClose(-0.5),
                 C(ckCloseBy, 9, 9, 0.5), C(ckNone, 3, 3, 0.1)});
  const TCommands got = Read(*c);
  const std::vector<std::pair<TCommandKind, double>> expected = {
      {ckMoveTo, 0},        {ckLineTo, 0},  {ckLineTo, 0}, {ckArcTo, 0.25},
      {ckArcCloseBy, -0.5}, {ckCloseBy, 0}, {ckNone, 0}};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Kind, expected[i].first);
    EXPECT_EQ(got[i].Bulge, expected[i].second);
  }
  EXPECT_TRUE(SamePoint(got[5].Point, TDPoint{9, 9})); // kept for every kind
  EXPECT_TRUE(SamePoint(got[6].Point, TDPoint{3, 3}));
  EXPECT_EQ(c->PointCount(), 4);
  EXPECT_EQ(c->Count(), 7);
}

TEST(ContourCommands, AddReturnsIndex) {
  TContour c;
  EXPECT_EQ(c.Add(M(0, 0)), 0);
  EXPECT_EQ(c.Add(Close()), 1);
  EXPECT_EQ(c.Add(A(1, 1, 0.3)), 2);
}

TEST(ContourCommands, GetCommandOutsideRangeRaises) {
  auto c = Make({M(0, 0), L(1, 1)});
  TComplexCommand cmd;
  for (int32_t index : {-1, 2, 100}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(MessageOf<Exception>([&] { c->GetCommand(index, cmd); }),
              Cp1251("Нет команды с таким индексом"));
  }
  TContour empty;
  EXPECT_EQ(MessageOf<Exception>([&] { empty.GetCommand(0, cmd); }),
            Cp1251("Нет команды с таким индексом"));
}

// How an arc command ends up, by where it stands and what its ends are.
TEST(ContourArcs, ArcKindsAfterAdd) {
  struct TCase {
    const char* Name;
    TCommands Commands;
    TCommandKind Kind; // of the last command
    double Bulge;
    int32_t PointCount;
  };
  // An arc whose ends coincide has no chord to compute from, so it turns into a line, or into a
  // plain close. The size of the bulge is tested first: with equal ends, 0.5 becomes straight but
  // 1e-16 keeps its kind and value. A first command has no start point, so nothing is computed and
  // it stays as given.
  const std::vector<TCase> cases = {
      {"equal ends: straight", {M(0, 0), A(0, 0, 0.5)}, ckLineTo, 0, 2},
      {"arc close on the ring start: straight", {M(1, 1), ArcClose(0.5)}, ckCloseBy, 0, 1},
      {"arc close right after a close: straight",
       {M(0, 0), L(1, 0), Close(), ArcClose(0.5)},
       ckCloseBy,
       0,
       2},
      {"first command keeps its arc", {A(3, 4, 0.5)}, ckArcTo, 0.5, 1},
      {"first arc close keeps its arc", {ArcClose(0.5)}, ckArcCloseBy, 0.5, 0},
      {"after a move on the same point", {M(0, 0), M(5, 5), A(5, 5, 0.5)}, ckLineTo, 0, 3},
      {"tiny bulge keeps kind and bulge", {M(0, 0), A(2, 0, 1e-16)}, ckArcTo, 1e-16, 2},
      {"bulge at the threshold keeps kind", {M(0, 0), A(2, 0, -1e-15)}, ckArcTo, -1e-15, 2},
      {"tiny bulge with equal ends keeps kind", {M(0, 0), A(0, 0, 1e-16)}, ckArcTo, 1e-16, 2},
      {"real arc", {M(0, 0), A(2, 0, 0.5)}, ckArcTo, 0.5, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto contour = Make(c.Commands);
    TComplexCommand cmd;
    contour->GetCommand(contour->Count() - 1, cmd);
    EXPECT_EQ(cmd.Kind, c.Kind);
    EXPECT_EQ(cmd.Bulge, c.Bulge);
    EXPECT_EQ(contour->PointCount(), c.PointCount);
  }
}

TEST(ContourArcs, GeometryIsCachedOnTheWalkSegment) {
  struct TCase {
    const char* Name;
    TCommands Commands;
    TDPoint Center;
    double Sweep;
    double Radius;
  };
  // A bulge is the tangent of a quarter of the sweep, so tan(Pi / 8) makes a quarter circle. Over
  // a chord of length 2 its radius is sqrt(2), and a positive bulge turns counter-clockwise, which
  // puts the centre above a chord running to the right.
  const double b = std::tan(Pi / 8);
  const std::vector<TCase> cases = {
      {"quarter ccw", {M(0, 0), A(2, 0, b)}, {1, 1}, Pi / 2, std::sqrt(2.0)},
      {"quarter cw", {M(0, 0), A(2, 0, -b)}, {1, -1}, -Pi / 2, std::sqrt(2.0)},
      {"half", {M(0, 0), A(2, 0, 1)}, {1, 0}, Pi, 1},
      {"arc close from the last point", {M(2, 0), L(0, 0), ArcClose(1)}, {1, 0}, Pi, 1},
      // after a close the arc starts from the ring's first point (0, 0), not from (10, 0)
      {"arc after a close", {M(0, 0), L(10, 0), Close(), A(2, 0, 1)}, {1, 0}, Pi, 1},
      {"arc after closes of a second ring",
       {M(0, 0), L(10, 0), Close(), Close(), M(5, 5), L(6, 5), Close(), Close(), A(7, 5, 1)},
       {6, 5},
       Pi,
       1},
      {"arc after a close, no move", {L(0, 0), L(10, 0), Close(), A(2, 0, 1)}, {1, 0}, Pi, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto contour = Make(c.Commands);
    TContourSegmentEnum walk;
    // Starting at the last command makes the enumerator look back for the start of the ring. After
    // the second ring's closes that is (5, 5), so the arc to (7, 5) has its centre at (6, 5).
    ASSERT_TRUE(walk.Init(*contour, contour->Count() - 1, false));
    EXPECT_NEAR(walk.Arc.Center.X, c.Center.X, 1e-12);
    EXPECT_NEAR(walk.Arc.Center.Y, c.Center.Y, 1e-12);
    EXPECT_NEAR(walk.Arc.Sweep, c.Sweep, 1e-12);
    EXPECT_NEAR(walk.Arc.Radius, c.Radius, 1e-12);
    EXPECT_TRUE(IsArc(walk.Segment()));
  }
}

TEST(ContourArcs, NoMoreThan65535ArcRecords) {
  TContour c;
  c.Add(M(0, 0));
  for (int32_t i = 0; i < MaxContourArcs; ++i) {
    // The end points alternate between x = 1 and x = 0, so every arc has a real chord and stays an
    // arc.
    c.Add(A(i % 2 == 0 ? 1 : 0, 0, 0.5));
  }
  const int32_t count = c.Count();
  const AnsiString message = Cp1251("Контур не может содержать более 65535 дуг (TContour.Add)");
  // The limit is checked before anything is stored. Both counts must be unchanged after the
  // refusals, the next line must get the index count, and the last arc must still find its own
  // bulge.
  EXPECT_EQ(MessageOf<Exception>([&] { c.Add(A(5, 5, 0.5)); }), message);
  EXPECT_EQ(MessageOf<Exception>([&] { c.Add(ArcClose(0.5)); }), message);
  EXPECT_EQ(c.Count(), count);
  EXPECT_EQ(c.PointCount(), count);
  EXPECT_EQ(c.Add(L(7, 7)), count); // straight commands go on
  TComplexCommand cmd;
  c.GetCommand(count - 1, cmd);
  EXPECT_EQ(cmd.Kind, ckArcTo);
  EXPECT_EQ(cmd.Bulge, 0.5);
}

TEST(ContourArcs, ArcsMadeStraightStillCountTowardTheLimit) {
  TContour c;
  c.Add(M(0, 0));
  for (int32_t i = 0; i < MaxContourArcs; ++i) {
    // The limit applies to arc records and not to the arcs that can be read back, so a contour may
    // reach it while showing nothing but lines.
    c.Add(A(0, 0, 0.5)); // equal ends: straight, the record stays
  }
  EXPECT_THROW(c.Add(A(1, 0, 0.5)), Exception);
}

TEST(ContourArcs, FailedArcGeometryLeavesContourUnchanged) {
  auto c = Make({M(0, 0), L(1, 0)});
  // The frame of a NaN chord fails its assertion inside the geometry.
  EXPECT_THROW(c->Add(A(NaN, 0, 0.5)), Exception);
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(c->PointCount(), 2);
  // The next arc starts from (1, 0), the last point that was accepted, and takes index 2. That
  // works only if the failed call left neither a command nor a point behind.
  c->Add(A(1, 1, 0.5));
  TComplexCommand cmd;
  c->GetCommand(2, cmd);
  EXPECT_EQ(cmd.Bulge, 0.5);
}

TEST(ArcSegmentTests, IsArcAndIsZeroSegment) {
  TArcSegment s;
  // A segment is an arc only when the size of its bulge exceeds 1e-15; the threshold itself is
  // still straight. NaN fails the comparison and so counts as straight too.
  for (double bulge : {0.0, 1e-16, 1e-15, -1e-15, NaN}) {
    s.Bulge = bulge;
    EXPECT_FALSE(IsArc(s)) << bulge;
  }
  for (double bulge : {2e-15, -2e-15, 1.0, -Inf}) {
    s.Bulge = bulge;
    EXPECT_TRUE(IsArc(s)) << bulge;
  }
  s.Start = {1, 2};
  s.End = {1, 2};
  EXPECT_TRUE(IsZeroSegment(s));
  // The nearest double above 2.0 already makes the segment non-zero: the ends are compared
  // exactly, with no tolerance.
  s.End = {1, std::nextafter(2.0, 3.0)};
  EXPECT_FALSE(IsZeroSegment(s));
}

TEST(ArcSegmentTests, BoundsOfArcs) {
  struct TCase {
    const char* Name;
    TDPoint Start, End;
    double Bulge;
    TDRect Expected;
  };
  const double r2 = std::sqrt(2.0);
  // The bounds are the box of both ends, widened by those extremes of the circle that the arc
  // passes. For three quarters the centre is (1, -1) and the radius sqrt(2): left, bottom and
  // right are reached, but the top of the circle lies in the missing quarter, so YMax stays at the
  // chord's 0.
  const std::vector<TCase> cases = {
      {"straight", {3, 1}, {0, 2}, 0, {0, 1, 3, 2}},
      {"half ccw, below", {0, 0}, {2, 0}, 1, {0, -1, 2, 0}},
      {"half cw, above", {0, 0}, {2, 0}, -1, {0, 0, 2, 1}},
      {"quarter ccw", {0, 0}, {2, 0}, std::tan(Pi / 8), {0, 1 - r2, 2, 0}},
      {"three quarters", {0, 0}, {2, 0}, std::tan(3 * Pi / 8), {1 - r2, -1 - r2, 1 + r2, 0}},
      {"three quarters cw", {0, 0}, {2, 0}, -std::tan(3 * Pi / 8), {1 - r2, 0, 1 + r2, 1 + r2}},
      {"small arc, no extreme inside", {1, 0}, {0, 1}, std::tan(Pi / 16), {0, 0, 1, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TArcSegment seg;
    seg.Start = c.Start;
    seg.End = c.End;
    seg.Bulge = c.Bulge;
    // The straight case leaves sweep, centre and radius unset, since the bounds must then come
    // from the two ends alone.
    if (c.Bulge != 0) {
      ASSERT_TRUE(GetCenter2(c.Start, c.End, c.Bulge, seg.Sweep, seg.Center));
      seg.Radius = DPointDistance(seg.Center, seg.Start);
    }
    TDRect r;
    ArcSegmentBounds(seg, r);
    ExpectRectNear(r, c.Expected);
  }
}

TEST(ArcSegmentTests, TinyBulgeIgnoresArcData) {
  // The circle described by these fields reaches up to y = 200, so using it despite the tiny bulge
  // would show in YMax.
  TArcSegment seg{{0, 0}, {2, 0}, 1e-15, {1, 100}, Pi, 100};
  TDRect r;
  ArcSegmentBounds(seg, r);
  EXPECT_EQ(r.YMax, 0);
  EXPECT_EQ(r.YMin, 0);
}

TEST(ContourSegmentWalk, SegmentsAcrossClosesMovesAndNone) {
  struct TCase {
    const char* Name;
    TCommands Commands;
    int32_t From;
    bool SkipZero;
    std::vector<TSeg> Expected;
  };
  // Each triple holds the command, its start and its end as indexes. In the first case the close
  // runs from 1 back to 0, and the line after it starts at 0 again, giving {3, 0, 3}. A none
  // command likewise sends the next start back to the beginning of the ring. A skipped zero
  // segment still supplies the start of its successor, hence {2, 1, 2}.
  const std::vector<TCase> cases = {
      {"close then line starts at ring start",
       {M(0, 0), L(1, 0), Close(), L(2, 2)},
       0,
       false,
       {{1, 0, 1}, {2, 1, 0}, {3, 0, 3}}},
      {"move starts a new ring",
       {M(0, 0), L(1, 0), M(5, 5), L(6, 5), Close()},
       0,
       false,
       {{1, 0, 1}, {3, 2, 3}, {4, 3, 2}}},
      {"no move: ring starts at command 0",
       {L(0, 0), L(1, 0), Close()},
       0,
       false,
       {{1, 0, 1}, {2, 1, 0}}},
      {"first command a close: its stored point starts the ring",
       {C(ckCloseBy, 7, 7), L(1, 0)},
       0,
       false,
       {{1, 0, 1}}},
      {"two closes", {Close(), Close()}, 0, false, {{1, 0, 0}}},
      {"none makes no segment, the next starts at ring start",
       {M(0, 0), L(1, 0), None(), L(2, 0)},
       0,
       false,
       {{1, 0, 1}, {3, 0, 3}}},
      {"zero segments kept", {M(0, 0), L(0, 0), L(1, 0)}, 0, false, {{1, 0, 1}, {2, 1, 2}}},
      {"zero segments skipped",
       {M(0, 0), L(0, 0), L(1, 0), Close(), M(3, 3), Close()},
       0,
       true,
       {{2, 1, 2}, {3, 2, 0}}},
      {"from the middle: close finds its ring",
       {M(0, 0), L(1, 0), L(1, 1), Close()},
       3,
       false,
       {{3, 2, 0}}},
      {"from the middle after a close",
       {M(0, 0), L(1, 0), Close(), M(5, 5), L(6, 5), Close(), L(9, 9)},
       6,
       false,
       {{6, 3, 6}}},
      {"from a move goes on to the next segment",
       {M(0, 0), L(1, 0), M(2, 2), L(3, 3)},
       2,
       false,
       {{3, 2, 3}}},
      {"empty", {}, 0, false, {}},
      {"only a move", {M(1, 1)}, 0, false, {}},
      {"from past the end", {M(0, 0), L(1, 1)}, 5, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto contour = Make(c.Commands);
    EXPECT_EQ(Walk(*contour, c.From, c.SkipZero), c.Expected);
  }
}

TEST(ContourSegmentWalk, ArcDataPerSegment) {
  auto c = Make({M(0, 0), A(2, 0, 1), L(3, 0)});
  TContourSegmentEnum walk;
  ASSERT_TRUE(walk.Init(*c, 0, false));
  EXPECT_EQ(walk.Arc.Bulge, 1);
  const TDPoint center = walk.Arc.Center;
  ASSERT_TRUE(walk.Next());
  // Callers have to ask IsArc before using the centre, because the values of the previous arc are
  // still there.
  EXPECT_EQ(walk.Arc.Bulge, 0);
  EXPECT_FALSE(IsArc(walk.Segment()));
  EXPECT_TRUE(SamePoint(walk.Segment().Center, center)); // only the bulge is reset
}

TEST(ContourSegmentWalk, NegativeStartIsRefusedByTheArray) {
  auto c = Make({M(0, 0), L(1, 1)});
  TContourSegmentEnum walk;
  EXPECT_THROW(walk.Init(*c, -3, false), ERecArray);
  // The lowest integer is tried as well, because stepping back from it would overflow and might
  // turn it into a valid-looking index.
  EXPECT_THROW(walk.Init(*c, std::numeric_limits<int32_t>::min(), false), ERecArray);
}

TEST(ContourBounds, Cases) {
  struct TCase {
    const char* Name;
    TCommands Commands;
    std::optional<TDRect> Expected;
  };
  // An arc is measured only if a point command stands before it. After a leading close, A(3, 0, 1)
  // adds just its point; the next arc, to (5, 0), has its centre at (4, 0) and radius 1, so it
  // reaches down to -1. A point with one NaN coordinate is dropped whole: the 5 in (NaN, 5) must
  // not raise YMax.
  const std::vector<TCase> cases = {
      {"arc bulge 1 runs below the chord", {M(0, 0), A(2, 0, 1)}, TDRect{0, -1, 2, 0}},
      {"arc bulge -1 runs above", {M(0, 0), A(2, 0, -1)}, TDRect{0, 0, 2, 1}},
      {"first arc counts only its point", {A(2, 0, 1)}, TDRect{2, 0, 2, 0}},
      {"an arc after a leading close counts only its point",
       {Close(), A(3, 0, 1)},
       TDRect{3, 0, 3, 0}},
      {"an arc after a leading none counts only its point",
       {C(ckNone, 0, 0), A(3, 0, 1)},
       TDRect{3, 0, 3, 0}},
      {"arcs after the first To point count",
       {Close(), A(3, 0, 1), A(5, 0, 1)},
       TDRect{3, -1, 5, 0}},
      {"tiny bulge is straight", {M(0, 0), A(2, 0, 1e-16)}, TDRect{0, 0, 2, 0}},
      {"arc made straight", {M(0, 0), L(1, 0), A(1, 0, 1)}, TDRect{0, 0, 1, 0}},
      {"arc close", {M(0, 0), L(2, 0), ArcClose(1)}, TDRect{0, 0, 2, 1}},
      {"arc close returns to the last move",
       {M(0, 0), L(2, 0), ArcClose(1), M(10, 10), A(12, 10, 1), ArcClose(1)},
       TDRect{0, 0, 12, 11}},
      {"arc after a close runs from the ring start",
       {M(0, 0), L(10, 0), Close(), A(2, 0, 1)},
       TDRect{0, -1, 10, 0}},
      {"points of closes never count",
       {M(0, 0), L(1, 1), C(ckCloseBy, 50, 50)},
       TDRect{0, 0, 1, 1}},
      {"none never counts", {M(0, 0), C(ckNone, -5, 9), L(1, 1)}, TDRect{0, 0, 1, 1}},
      {"NaN points are skipped", {M(NaN, 5), L(1, 1), L(2, NaN), L(2, 3)}, TDRect{1, 1, 2, 3}},
      {"infinite points count", {M(0, 0), L(Inf, -Inf)}, TDRect{0, -Inf, Inf, 0}},
      {"only closes", {Close(), ArcClose(0.5), Close()}, std::nullopt},
      {"only NaN points", {M(NaN, 0), L(0, NaN), C(ckCloseBy, 1, 1)}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto contour = Make(c.Commands);
    TDRect r;
    // Stops before the rectangle is used, because a contour without usable points leaves nothing
    // to compare.
    ASSERT_EQ(contour->GetBounds(r), c.Expected.has_value());
    if (c.Expected) {
      ExpectRectNear(r, *c.Expected);
    }
  }
}

TEST(ContourLifecycle, ClearAndRefill) {
  auto c = Make({M(0, 0), A(2, 0, 0.5), L(1, 1)});
  c->Clear();
  EXPECT_EQ(c->Count(), 0);
  EXPECT_EQ(c->PointCount(), 0);
  TDRect r;
  EXPECT_FALSE(c->GetBounds(r));
  c->Add(M(1, 1));
  c->Add(A(3, 1, -0.25));
  TComplexCommand cmd;
  c->GetCommand(1, cmd);
  EXPECT_EQ(cmd.Kind, ckArcTo);
  // The bulge must be that of the new arc, not the 0.5 of the one that Clear removed.
  EXPECT_EQ(cmd.Bulge, -0.25);
  EXPECT_EQ(c->PointCount(), 2);
}

TEST(ContourLifecycle, Assign) {
  // The source mixes an arc made straight, a real arc, a close and a line drawn from the ring
  // start, so the copy has to carry over arc data along with commands.
  auto source = Make({M(0, 0), A(0, 0, 0.3), A(2, 0, 1), Close(), L(5, 5)});
  TContour copy;
  copy.Add(M(9, 9));
  copy.Assign(source.get());
  ExpectSameContour(*source, copy);

  source->Add(L(7, 7)); // the copy is independent
  EXPECT_EQ(copy.Count(), 5);
  copy.Add(A(1, 1, 0.5));
  EXPECT_EQ(source->Count(), 6);

  // Assigning a contour to itself must keep its six commands; emptying the target first would
  // destroy the source.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 6);

  // Assigning null is allowed and means the same as clearing.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.PointCount(), 0);
}

TEST(ContourHelpers, PointOfToCommandsOnly) {
  TDPoint p{1, 1};
  for (TCommandKind kind : {ckMoveTo, ckLineTo, ckArcTo}) {
    EXPECT_TRUE(IsToCommand(C(kind)));
    GetPointOfComplexCommand(C(kind, 4, 5), p);
    EXPECT_TRUE(SamePoint(p, TDPoint{4, 5}));
  }
  for (TCommandKind kind : {ckCloseBy, ckArcCloseBy, ckNone}) {
    EXPECT_FALSE(IsToCommand(C(kind)));
    EXPECT_EQ(MessageOf<Exception>([&] { GetPointOfComplexCommand(C(kind, 7, 7), p); }),
              Cp1251("GetPointOfComplexCommand: команда не является ***To"));
  }
  // The refused commands carried (7, 7), so the point still holds the value of the last successful
  // call.
  EXPECT_TRUE(SamePoint(p, TDPoint{4, 5}));

  TComplexCommand cmd = C(ckArcCloseBy, 0, 0, 0.75);
  MakeMoveToCommand(TDPoint{2, 3}, cmd);
  EXPECT_EQ(cmd.Kind, ckMoveTo);
  EXPECT_TRUE(SamePoint(cmd.Point, TDPoint{2, 3}));
  // Only kind and point are replaced; a bulge already in the record stays, so a caller who reuses
  // one must not expect 0.
  EXPECT_EQ(cmd.Bulge, 0.75);
}

TEST(SplitContourPartsTest, Cases) {
  struct TCase {
    const char* Name;
    TCommands Commands;
    std::vector<TCommands> Parts; // kind and point of every command; To points compared
  };
  // A part ends behind a close or in front of a move. When a part would begin with a line or arc,
  // a move to the ring's start is put first, so a line after a close becomes {M(0, 0), L(2, 2)}.
  // For a leading line that start is its own point, which yields a zero-length first segment; a
  // leading arc then has equal ends and turns into a line. A lone close gets no move.
  const std::vector<TCase> cases = {
      {"close then line",
       {M(0, 0), L(1, 0), Close(), L(2, 2)},
       {{M(0, 0), L(1, 0), Close()}, {M(0, 0), L(2, 2)}}},
      {"two moves", {M(0, 0), L(1, 0), M(5, 5), L(6, 6)}, {{M(0, 0), L(1, 0)}, {M(5, 5), L(6, 6)}}},
      {"first command a line", {L(1, 1), L(2, 2)}, {{M(1, 1), L(1, 1), L(2, 2)}}},
      {"first command an arc", {A(1, 1, 0.5), L(2, 2)}, {{M(1, 1), L(1, 1), L(2, 2)}}},
      {"two closes", {Close(), Close()}, {{Close()}, {Close()}}},
      {"close after a ring",
       {M(0, 0), L(1, 0), Close(), Close()},
       {{M(0, 0), L(1, 0), Close()}, {Close()}}},
      {"arcs and arc close",
       {M(0, 0), A(2, 0, 0.5), ArcClose(0.5), M(3, 3), L(4, 4), Close()},
       {{M(0, 0), A(2, 0, 0.5), ArcClose(0.5)}, {M(3, 3), L(4, 4), Close()}}},
      {"arc after a close",
       {M(0, 0), L(10, 0), Close(), A(2, 0, 1)},
       {{M(0, 0), L(10, 0), Close()}, {M(0, 0), A(2, 0, 1)}}},
      {"none is copied", {M(0, 0), None(), L(1, 1)}, {{M(0, 0), None(), L(1, 1)}}},
      {"leading none", {None(), M(0, 0), L(1, 1)}, {{None()}, {M(0, 0), L(1, 1)}}},
      {"a line after a leading close starts at the ring's first point",
       {C(ckCloseBy, 7, 8), L(1, 1)},
       {{Close()}, {M(7, 8), L(1, 1)}}},
      {"move after move", {M(0, 0), M(1, 1), L(2, 2)}, {{M(0, 0)}, {M(1, 1), L(2, 2)}}},
      {"empty", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto contour = Make(c.Commands);
    TList list;
    int32_t marker = 0;
    list.Add(&marker); // parts are appended behind what is there
    SplitContourParts(*contour, list);
    ASSERT_EQ(list.Count(), static_cast<int32_t>(c.Parts.size()) + 1);
    EXPECT_EQ(list.Get(0), &marker);
    for (size_t p = 0; p < c.Parts.size(); ++p) {
      SCOPED_TRACE(testing::Message() << "part " << p);
      // The list hands the parts over as plain pointers, and the caller has to free them. Index 0
      // is the marker, so part p sits at p + 1.
      std::unique_ptr<TContour> part(static_cast<TContour*>(list.Get(static_cast<int32_t>(p) + 1)));
      // the parts compute their own arcs as commands are added
      auto expected = Make(c.Parts[p]);
      ExpectSameContour(*expected, *part);
    }
  }
}

TEST(SplitContourPartsTest, PartsAreIndependentOfTheSource) {
  auto contour = Make({M(0, 0), L(1, 0), Close()});
  TList list;
  SplitContourParts(*contour, list);
  ASSERT_EQ(list.Count(), 1);
  std::unique_ptr<TContour> part(static_cast<TContour*>(list.Get(0)));
  // Emptying the source shows that the part holds its own commands and does not refer back.
  contour->Clear();
  EXPECT_EQ(part->Count(), 3);
}

// A first arc keeps only its bulge; in its part it follows a move and must be computed.
TEST(SplitContourPartsTest, PartThatRaisesIsFreedAndNotAppended) {
  // As a first command the arc has no start, so adding it here succeeds. In its part it follows a
  // move to the same point, but NaN does not equal NaN, so the equal-ends rule does not apply; the
  // geometry is computed and raises.
  auto contour = Make({A(NaN, 0, 0.5), L(1, 1)});
  TList list;
  EXPECT_THROW(SplitContourParts(*contour, list), Exception);
  EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Packed form

TEST(PackedContour, DecodesAsAddingOneByOne) {
  // Lines, arcs and moves each exceed 255 in a row, so every kind with a run length is split. The
  // arcs change x by 1 from one to the next, which keeps their ends apart.
  TCommands longRuns = {M(0, 0)};
  for (int i = 1; i <= 300; ++i) {
    longRuns.push_back(L(i, i % 7));
  }
  for (int i = 0; i < 300; ++i) {
    longRuns.push_back(A(300 - i, (i % 5) - 2, i % 2 == 0 ? 0.4 : -1.5));
  }
  longRuns.push_back(ArcClose(0.2));
  for (int i = 0; i < 256; ++i) {
    longRuns.push_back(M(i, -i));
  }

  struct TCase {
    const char* Name;
    TCommands Commands;
  };
  const std::vector<TCase> cases = {
      {"one ring", {M(0, 0), L(10, 0), A(10, 10, 0.5), L(0, 10), Close()}},
      {"two rings with arc close",
       {M(0, 0), L(4, 0), A(4, 4, -0.3), ArcClose(0.7), M(10, 10), L(12, 10), L(12, 13), Close()}},
      {"arc after a close", {M(0, 0), L(10, 0), Close(), A(2, 0, 1)}},
      {"arc close after a close", {M(0, 0), L(10, 0), Close(), ArcClose(0.5)}},
      {"arc with equal ends", {M(1, 1), A(1, 1, 0.5), L(2, 2)}},
      {"no move", {L(0, 0), L(5, 0), A(5, 5, 0.4), Close(), A(1, 1, 0.3)}},
      {"runs longer than 255", longRuns},
      {"empty", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto added = Make(c.Commands);
    TContour packed;
    packed.SetPacked(Pack(c.Commands));
    // The buffer is still held after SetPacked. The comparison reads the contour, which decodes
    // the buffer and gives it up.
    EXPECT_TRUE(packed.HasPacked());
    ExpectSameContour(*added, packed);
    EXPECT_FALSE(packed.HasPacked());
  }
}

TEST(PackedContour, ClosesTakeTheRingsFirstPoint) {
  TContour packed;
  // A leading close has no ring yet and takes the first point of the block. The arc close reads
  // back (5, 5), although the command passed to Pack held (0, 0), because closes have no point in
  // the packed form.
  packed.SetPacked(
      Pack({C(ckCloseBy), M(0, 0), L(1, 0), Close(), M(5, 5), L(6, 5), ArcClose(0.5)}));
  const TCommands got = Read(packed);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_TRUE(SamePoint(got[0].Point, TDPoint{0, 0})); // the block's first point
  EXPECT_TRUE(SamePoint(got[3].Point, TDPoint{0, 0}));
  EXPECT_TRUE(SamePoint(got[6].Point, TDPoint{5, 5}));
  EXPECT_EQ(got[6].Kind, ckArcCloseBy);
  EXPECT_EQ(packed.PointCount(), 4);
}

// Where the packed form stores an arc straight although an added one keeps its kind.
TEST(PackedContour, StraightArcsBecomeStraightCommands) {
  struct TCase {
    const char* Name;
    TCommands Commands;
    int32_t Index;
    TCommandKind Kind;
  };
  // Add leaves a first arc or one with a tiny bulge as ckArcTo, whereas decoding turns both into
  // lines with bulge 0. In the second case even a bulge of 1 is dropped, because no point command
  // precedes the arc. The point count is not affected, as a line has a point just like an arc.
  const std::vector<TCase> cases = {
      {"first command", {A(1, 1, 0.5), L(2, 2)}, 0, ckLineTo},
      {"no To command before it", {Close(), A(3, 0, 1), L(4, 4)}, 1, ckLineTo},
      {"tiny bulge", {M(0, 0), A(2, 0, 1e-16)}, 1, ckLineTo},
      {"tiny bulge on a close", {M(0, 0), L(2, 0), ArcClose(-1e-16)}, 2, ckCloseBy},
      {"equal ends", {M(0, 0), A(0, 0, 0.5)}, 1, ckLineTo},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TContour packed;
    packed.SetPacked(Pack(c.Commands));
    TComplexCommand cmd;
    packed.GetCommand(c.Index, cmd);
    EXPECT_EQ(cmd.Kind, c.Kind);
    EXPECT_EQ(cmd.Bulge, 0);
    EXPECT_EQ(packed.PointCount(), Make(c.Commands)->PointCount());
  }
}

TEST(PackedContour, DecodedLazilyAndAssignKeepsTheSourceBuffer) {
  const TCommands commands = {M(0, 0), L(3, 0), A(3, 3, 0.5), Close()};
  TContour source;
  source.Add(L(100, 100)); // replaced by the buffer
  source.SetPacked(Pack(commands));
  EXPECT_TRUE(source.HasPacked());

  TContour copy;
  copy.Add(M(9, 9));
  copy.Assign(&source);
  // Assign decodes the buffer into the copy only; the source keeps its packed form until it is
  // read itself, as the second comparison below does.
  EXPECT_TRUE(source.HasPacked());
  EXPECT_FALSE(copy.HasPacked());
  auto added = Make(commands);
  ExpectSameContour(*added, copy);
  ExpectSameContour(*added, source);

  source.SetPacked(Pack(commands));
  source.Add(L(1, 1)); // a change decodes first
  EXPECT_EQ(source.Count(), 5);

  source.SetPacked(Pack(commands));
  TContourSegmentEnum walk;
  // Starting a walk counts as reading, so it decodes too.
  EXPECT_TRUE(walk.Init(source, 0, false));
  EXPECT_FALSE(source.HasPacked());

  // One byte cannot even hold the first length, so decoding would raise. Clear drops the buffer
  // unread, and the later Count finds an empty contour.
  source.SetPacked({0xFF}); // corrupt, but thrown away without decoding
  source.Clear();
  EXPECT_FALSE(source.HasPacked());
  EXPECT_EQ(source.Count(), 0);
}

TEST(PackedContour, CorruptBuffersAreRefused) {
  std::vector<uint8_t> arcBulges = {2, 2};
  AppendDouble(arcBulges, 0.5); // one bulge for a run of two
  std::vector<uint8_t> closeWithoutBulge = {0, 1, 4};
  std::vector<uint8_t> noStreamLength = Raw({1, 2}, {});
  // Cuts the stream length in half: two of its four bytes remain.
  noStreamLength.resize(noStreamLength.size() - 2);
  std::vector<uint8_t> tooManyArcs = {0, 1};
  std::vector<double> coords = {0, 0};
  // Builds one arc more than the limit: 257 runs of 255 make 65535, and the last run holds a
  // single arc. The end points alternate between x = 1 and x = 0, so the arcs are real ones.
  for (int32_t n = 0; n <= MaxContourArcs; n += 255) {
    const int32_t run = std::min(255, MaxContourArcs + 1 - n);
    tooManyArcs.push_back(ckArcTo);
    tooManyArcs.push_back(static_cast<uint8_t>(run));
    for (int32_t j = 0; j < run; ++j) {
      AppendDouble(tooManyArcs, 0.5);
      coords.push_back((n + j) % 2 == 0 ? 1 : 0);
      coords.push_back(0);
    }
  }

  struct TCase {
    const char* Name;
    std::vector<uint8_t> Buffer;
    const char* Reason;
  };
  const std::vector<TCase> cases = {
      {"empty buffer", {}, "нет длины блока точек"},
      {"short point length", {1, 0}, "нет длины блока точек"},
      {"points past the end", Raw({1, 2}, {0, 1}, 32), "блок точек выходит за конец буфера"},
      {"points not whole", Raw({1}, {}, 8), "длина блока точек не кратна 16"},
      {"no stream length", noStreamLength, "нет длины потока команд"},
      {"stream past the end", Raw({1, 2}, {0, 1}, {}, 3), "поток команд выходит за конец буфера"},
      {"run length 0", Raw({1, 2}, {0, 0}), "длина серии команд равна 0"},
      {"run length missing", Raw({1, 2}, {0, 1, 1}), "нет длины серии команд"},
      {"unknown kind 5", Raw({1, 2}, {0, 1, 5}), "неизвестный тип команды 5"},
      {"unknown kind 200", Raw({1, 2}, {200}), "неизвестный тип команды 200"},
      {"points run out", Raw({1, 2, 3, 4}, {0, 1, 1, 2}), "не хватает точек"},
      {"arc bulges run out", Raw({0, 0, 1, 1, 2, 2}, arcBulges), "не хватает значений выпуклости"},
      {"arc close bulge missing", Raw({0, 0}, closeWithoutBulge), "не хватает значений выпуклости"},
      {"close without any point", Raw({}, {3}), "не хватает точек"},
      {"more than 65535 arcs", Raw(coords, tooManyArcs), nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A null reason marks the case where the bytes are well formed but hold too many arcs; it is
    // refused with the same message as in Add.
    const AnsiString expected =
        c.Reason ? Cp1251("Повреждён упакованный контур: ") + Cp1251(c.Reason)
                 : Cp1251("Контур не может содержать более 65535 дуг (TContour.Add)");
    TContour contour;
    contour.SetPacked(c.Buffer);
    // SetPacked accepts the buffer without looking inside; the error appears at the first read.
    // The buffer is dropped at that moment, so later calls see an empty contour instead of failing
    // again.
    EXPECT_EQ(MessageOf<Exception>([&] { contour.Count(); }), expected);
    EXPECT_FALSE(contour.HasPacked());
    EXPECT_EQ(contour.Count(), 0); // left empty, and no second failure
    EXPECT_EQ(contour.PointCount(), 0);

    TContour source;
    source.SetPacked(c.Buffer);
    TContour target;
    target.Add(M(1, 1));
    // A failed Assign empties the target, so its earlier move is gone, while the source keeps its
    // corrupt buffer and would raise when read itself.
    EXPECT_EQ(MessageOf<Exception>([&] { target.Assign(&source); }), expected);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_TRUE(source.HasPacked());
  }
}

TEST(PackedContour, TrailingBytesAndUnusedPointsAreIgnored) {
  // The block holds three points but the stream uses only two, and one byte follows the stream.
  // Neither is an error; the point count follows the commands, not the block.
  std::vector<uint8_t> buffer = Raw({0, 0, 1, 1, 2, 2}, {0, 1, 1, 1});
  buffer.push_back(0xEE);
  TContour contour;
  contour.SetPacked(buffer);
  EXPECT_EQ(contour.Count(), 2);
  EXPECT_EQ(contour.PointCount(), 2);
}

// ---------------------------------------------------------------------------------------------

TEST(ContourCacheTest, HoldsFreeContours) {
  TContourCache cache(3);
  EXPECT_EQ(cache.FreeList().Count(), 3);
  EXPECT_EQ(cache.UsedList().Count(), 0);
  // The entries must be separate contours, not one object listed several times.
  EXPECT_NE(cache.FreeList().Get(0), cache.FreeList().Get(1));
}

TEST(ContourCacheTest, LoadTimeContours) {
  // The shared contours exist only between initialization and finalization. Afterwards the
  // pointers are null again, so no stale address is left in them.
  ContoursInitialization();
  ASSERT_NE(TmpContour1, nullptr);
  ASSERT_NE(TmpContour2, nullptr);
  EXPECT_NE(TmpContour1, TmpContour2);
  ASSERT_NE(ContourCache, nullptr);
  EXPECT_EQ(ContourCache->FreeList().Count(), 20);
  EXPECT_EQ(TmpContour1->Count(), 0);
  ContoursFinalization();
  EXPECT_EQ(TmpContour1, nullptr);
  EXPECT_EQ(TmpContour2, nullptr);
  EXPECT_EQ(ContourCache, nullptr);
}

} // namespace
