/*
 * Exercises the intersection of straight segments and circular arcs, and the bounds of such
 * segments, mostly through tables of cases. The pairwise functions come in two forms: one returns
 * a count with up to two results, the other a single point, and the tables run both on the same
 * input. Later tests take the helpers behind them one at a time, then the dispatch on a segment's
 * kind and bulge. Results depend on a global tolerance, so tests that rely on it hold a
 * ToleranceScope while they call. The last test compares straight crossings with exact integer
 * arithmetic on random segments.
 */
#include "Libraries/DiZor/Intersect.h"

#include "platform/rtl/SysUtils.h"
#include "tests/ToleranceScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;
const double Half = std::sqrt(0.75); // y of the crossings of x = 0.5 with the unit circle

// The default window of 1e-12 is far narrower than the 1e-9 tolerance used in the tables, so a
// result snapped by 5e-10 can be told from one that was not.
void ExpectPoint(const TDPoint& actual, const TDPoint& expected, double eps = 1e-12) {
  EXPECT_NEAR(actual.X, expected.X, eps);
  EXPECT_NEAR(actual.Y, expected.Y, eps);
}

// Expected results of one intersection: the count, R1 and R2 as far as the count goes, and
// the single point (meaningful when the count is not 0).
struct Expected {
  int32_t Count;
  TDPoint R1, R2;
  TDPoint Point;
};

// ASSERT_EQ leaves only this helper when the counts differ, so the caller's loop still goes on to
// its next case. R2 is compared only for a count of 2, because the tables leave it at zero
// otherwise.
void ExpectResults(int32_t count, const TDPoint& r1, const TDPoint& r2, bool found,
                   const TDPoint& p, const Expected& e) {
  ASSERT_EQ(count, e.Count);
  EXPECT_EQ(found, e.Count > 0);
  if (e.Count > 0) {
    ExpectPoint(r1, e.R1);
    ExpectPoint(p, e.Point);
  }
  if (e.Count > 1)
    ExpectPoint(r2, e.R2);
}

struct StraightCase {
  const char* Name;
  TDPoint A1, B1, A2, B2;
  Expected Result;
};

// With two results the single point is the one that is not a shared end. For (0,0)-(2,0) and
// (2,0)-(1,0) the results are the shared (2,0) and then (1,0), and the point is (1,0). If no end
// is shared, as in "overlap", the point is R1. Collinear segments report the ends of their common
// stretch.
TEST(IntersectSegments, StraightCases) {
  ToleranceScope tol(1e-9);
  const StraightCase cases[] = {
      {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, {1, {1, 0}, {}, {1, 0}}},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, {}, {}, {}}},
      {"apart", {0, 0}, {2, 0}, {3, -1}, {3, 1}, {0, {}, {}, {}}},
      {"collinear apart", {0, 0}, {2, 0}, {3, 0}, {4, 0}, {0, {}, {}, {}}},
      {"shared end only", {0, 0}, {2, 0}, {2, 0}, {3, 1}, {1, {2, 0}, {}, {2, 0}}},
      {"shared end, folds back", {0, 0}, {2, 0}, {2, 0}, {1, 0}, {2, {2, 0}, {1, 0}, {1, 0}}},
      {"shared start, inside", {0, 0}, {2, 0}, {0, 0}, {1, 0}, {2, {0, 0}, {1, 0}, {1, 0}}},
      {"overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, {2, {2, 0}, {1, 0}, {2, 0}}},
      {"contained", {0, 0}, {4, 0}, {1, 0}, {3, 0}, {2, {1, 0}, {3, 0}, {1, 0}}},
      {"reversed twin", {0, 0}, {2, 0}, {2, 0}, {0, 0}, {2, {0, 0}, {2, 0}, {0, 0}}},
      {"twin", {0, 0}, {2, 0}, {0, 0}, {2, 0}, {2, {0, 0}, {2, 0}, {0, 0}}},
      {"touching end", {0, 0}, {2, 0}, {1, 0}, {1, 1}, {1, {1, 0}, {}, {1, 0}}},
      {"end touches within tolerance",
       {0, 0},
       {2, 0},
       {1, 5e-10},
       {1, 1},
       {1, {1, 5e-10}, {}, {1, 5e-10}}},
  };
  for (const StraightCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDPoint r1, r2, p;
    // The counting and the point form get the same input, so they must agree on whether there is a
    // meeting at all.
    const int32_t count = IntersectSegments(c.A1, c.B1, c.A2, c.B2, r1, r2);
    const bool found = IntersectSegmentsPoint(c.A1, c.B1, c.A2, c.B2, p);
    ExpectResults(count, r1, r2, found, p, c.Result);
  }
}

// Bulge is the tangent of a quarter of the arc's sweep, positive when it runs counterclockwise
// from A2 to B2. From (0,-1) to (0,1), 1 is the right half of the unit circle and -1 the left
// half.
struct ArcCase {
  const char* Name;
  TDPoint A1, B1, A2, B2;
  double Bulge;
  Expected Result;
};

// Straight A1-B1 with the arc A2-B2.
TEST(IntersectLineWithArc, LineAndArcCases) {
  ToleranceScope tol(1e-9);
  // A sweep of 90 degrees, a bulge of about 0.414.
  const double quarter = std::tan(Pi / 8);
  const ArcCase cases[] = {
      {"tangent", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 1, {1, {1, 0}, {}, {1, 0}}},
      {"tangent outside the arc", {0, 0}, {2, 0}, {0, 1}, {2, 1}, -1, {0, {}, {}, {}}},
      {"two crossings, from A1 toward B1",
       {0.5, -2},
       {0.5, 2},
       {0, -1},
       {0, 1},
       1,
       {2, {0.5, -Half}, {0.5, Half}, {0.5, -Half}}},
      {"the other way round",
       {0.5, 2},
       {0.5, -2},
       {0, -1},
       {0, 1},
       1,
       {2, {0.5, Half}, {0.5, -Half}, {0.5, Half}}},
      {"clockwise arc",
       {0.5, -2},
       {0.5, 2},
       {0, 1},
       {0, -1},
       -1,
       {2, {0.5, -Half}, {0.5, Half}, {0.5, -Half}}},
      {"circle crossed twice, arc once",
       {-2, 0},
       {2, 0},
       {0, -1},
       {0, 1},
       1,
       {1, {1, 0}, {}, {1, 0}}},
      {"circle crossed outside the arc", {-2, 0}, {0, 0}, {0, -1}, {0, 1}, 1, {0, {}, {}, {}}},
      {"line misses the circle", {-2, 2}, {2, 2}, {0, -1}, {0, 1}, 1, {0, {}, {}, {}}},
      {"line ends before the circle",
       {-2, 0.5},
       {0.5, 0.5},
       {1, 0},
       {0, 1},
       quarter,
       {0, {}, {}, {}}},
      // The crossing lies within the tolerance beyond B1 and is snapped onto it.
      {"crossing snapped to a line end",
       {-2, 0},
       {1 - 5e-10, 0},
       {0, -1},
       {0, 1},
       1,
       {1, {1 - 5e-10, 0}, {}, {1 - 5e-10, 0}}},
      // Shared end plus a second meeting: the shared one snapped exactly, the point the other.
      {"shared end and one more",
       {0, -1},
       {2, 1},
       {0, -1},
       {0, 1},
       1,
       {2, {0, -1}, {1, 0}, {1, 0}}},
      {"shared end only", {0, -1}, {0, -3}, {0, -1}, {0, 1}, 1, {1, {0, -1}, {}, {0, -1}}},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDPoint r1, r2, p;
    const int32_t count = IntersectLineWithArc(c.A1, c.B1, c.A2, c.B2, c.Bulge, r1, r2);
    const bool found = IntersectLineWithArcPoint(c.A1, c.B1, c.A2, c.B2, c.Bulge, p);
    ExpectResults(count, r1, r2, found, p, c.Result);
  }
}

// Ends are returned as the given points, not as values recomputed from a circle, so callers can
// recognise a shared end by comparing points. The second call has the line stop 5e-10 short of the
// circle, and the result is that line end instead of (1,0).
TEST(IntersectLineWithArc, ResultsOnEndsAreExactlyTheEnds) {
  ToleranceScope tol(1e-9);
  TDPoint r1, r2;
  ASSERT_EQ(
      IntersectLineWithArc(DPoint(0, -1), DPoint(2, 1), DPoint(0, -1), DPoint(0, 1), 1, r1, r2), 2);
  EXPECT_TRUE(DPointsEqual(r1, DPoint(0, -1)));
  ASSERT_EQ(IntersectLineWithArc(DPoint(-2, 0), DPoint(1 - 5e-10, 0), DPoint(0, -1), DPoint(0, 1),
                                 1, r1, r2),
            1);
  EXPECT_TRUE(DPointsEqual(r1, DPoint(1 - 5e-10, 0)));
  ASSERT_EQ(IntersectArcs(DPoint(0, -1), DPoint(0, 1), 1, DPoint(0, -1), DPoint(2, -1), -1, r1, r2),
            2);
  EXPECT_TRUE(DPointsEqual(r1, DPoint(0, -1)));
}

// Each arc has its own bulge, with the same sign rule as in ArcCase, so the two may run in
// opposite directions.
struct ArcsCase {
  const char* Name;
  TDPoint A1, B1;
  double Bulge1;
  TDPoint A2, B2;
  double Bulge2;
  Expected Result;
};

// Two different circles meet in at most two points, each kept only if it lies on both arcs. Arcs
// of one circle can share a whole stretch, and then its ends are the results: the upper and the
// left half of the unit circle share the quarter from (0,1) to (-1,0). Concentric circles of
// different radius give no meeting.
TEST(IntersectArcs, ArcAndArcCases) {
  ToleranceScope tol(1e-9);
  // The bulge of a quarter circle; its negative runs the quarter clockwise.
  const double quarter = std::tan(Pi / 8);
  const ArcsCase cases[] = {
      {"one circle, both ends shared",
       {1, 0},
       {-1, 0},
       1,
       {-1, 0},
       {1, 0},
       1,
       {2, {1, 0}, {-1, 0}, {1, 0}}},
      {"crossing circles, both meetings on the arcs",
       {0, -1},
       {0, 1},
       1,
       {1, 1},
       {1, -1},
       1,
       {2, {0.5, -Half}, {0.5, Half}, {0.5, -Half}}},
      {"crossing circles, one meeting on the arcs",
       {1, 0},
       {-1, 0},
       1,
       {2, 0},
       {0, 0},
       1,
       {1, {0.5, Half}, {}, {0.5, Half}}},
      // Circles that are not one: the shared end comes out of the crossing like any meeting.
      {"two circles, shared end and one more",
       {0, -1},
       {0, 1},
       1,
       {0, -1},
       {2, -1},
       -1,
       {2, {0, -1}, {1, 0}, {1, 0}}},
      {"touching from outside", {0, -1}, {0, 1}, 1, {2, 1}, {2, -1}, 1, {1, {1, 0}, {}, {1, 0}}},
      {"touching from inside, larger first",
       {0, -2},
       {0, 2},
       1,
       {1, -1},
       {1, 1},
       1,
       {1, {2, 0}, {}, {2, 0}}},
      {"touching from inside, larger second",
       {1, -1},
       {1, 1},
       1,
       {0, -2},
       {0, 2},
       1,
       {1, {2, 0}, {}, {2, 0}}},
      {"touching outside the arcs", {0, -1}, {0, 1}, -1, {2, 1}, {2, -1}, 1, {0, {}, {}, {}}},
      {"circles apart", {0, -1}, {0, 1}, 1, {3, 1}, {3, -1}, 1, {0, {}, {}, {}}},
      {"concentric", {0, -2}, {0, 2}, 1, {0, -1}, {0, 1}, 1, {0, {}, {}, {}}},
      {"one circle, overlapping, no shared end",
       {1, 0},
       {-1, 0},
       1,
       {0, 1},
       {0, -1},
       1,
       {2, {0, 1}, {-1, 0}, {0, 1}}},
      {"one circle, shared start, second end inside the first",
       {1, 0},
       {-1, 0},
       1,
       {1, 0},
       {0, 1},
       quarter,
       {2, {1, 0}, {0, 1}, {0, 1}}},
      {"one circle, shared start only",
       {1, 0},
       {0, 1},
       quarter,
       {1, 0},
       {0, -1},
       -quarter,
       {1, {1, 0}, {}, {1, 0}}},
      {"one circle, apart", {1, 0}, {0, 1}, quarter, {-1, 0}, {0, -1}, quarter, {0, {}, {}, {}}},
  };
  for (const ArcsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDPoint r1, r2, p;
    const int32_t count = IntersectArcs(c.A1, c.B1, c.Bulge1, c.A2, c.B2, c.Bulge2, r1, r2);
    const bool found = IntersectArcsPoint(c.A1, c.B1, c.Bulge1, c.A2, c.B2, c.Bulge2, p);
    ExpectResults(count, r1, r2, found, p, c.Result);
  }
}

// Call captures the test's local variables by reference, so a case must not outlive the test body.
// Tol differs from case to case because some failures need a wide tolerance to be reached.
struct FailureCase {
  const char* Name;
  double Tol;
  std::function<void()> Call;
  const char* Message; // UTF-8
};

// The Russian texts say that points lie close together, that a line is degenerate, or that the
// tolerance is large. The first covers segments no longer than the tolerance as well as ends that
// nearly meet, and a distance equal to the tolerance already fails: 2.5 against 2 with 0.5.
TEST(SegmentIntersection, FailuresCarryTheirTexts) {
  const TDPoint o{0, 0}, e{2, 0};
  TDPoint r1, r2, p;
  double dist = 0;
  // A sweep of 270 degrees, a bulge of about 2.414.
  const double big = std::tan(3 * Pi / 8);
  const FailureCase cases[] = {
      {"ends closer than the tolerance", 1e-9,
       [&] { IntersectSegments(o, e, DPoint(2, 5e-10), DPoint(3, 1), r1, r2); },
       "Точки расположены близко"},
      {"end distance equal to the tolerance", 0.5,
       [&] { IntersectSegments(o, e, DPoint(2.5, 0), DPoint(3, 1), r1, r2); },
       "Точки расположены близко"},
      {"segment as long as the tolerance", 0.5,
       [&] { IntersectSegments(o, DPoint(0.5, 0), DPoint(1, 1), DPoint(3, 1), r1, r2); },
       "Точки расположены близко"},
      {"second segment too short", 1e-9,
       [&] { IntersectSegmentsPoint(o, e, DPoint(1, 1), DPoint(1, 1), p); },
       "Точки расположены близко"},
      {"guard of the line with an arc", 1e-9,
       [&] { IntersectLineWithArc(o, e, DPoint(2, 5e-10), DPoint(3, 1), 1, r1, r2); },
       "Точки расположены близко"},
      {"guard of two arcs", 1e-9,
       [&] { IntersectArcsPoint(o, e, 1, DPoint(5e-10, 0), DPoint(3, 1), 1, p); },
       "Точки расположены близко"},
      {"degenerate line", 1e-9, [&] { DistanceToSegmentLine(DPoint(1, 1), e, e, dist); },
       "Вырожденная прямая"},
      {"crossing in the band at an end", 1e-9,
       [&] { IntersectSegmentsProper(o, e, DPoint(2 - 5e-10, -1), DPoint(2 - 5e-10, 1), p); },
       "Допуск большой"},
      {"crossing in the band just beyond an end", 1e-9,
       [&] { IntersectSegmentsProper(o, e, DPoint(2 + 5e-10, -1), DPoint(2 + 5e-10, 1), p); },
       "Допуск большой"},
      // Neither end lies on the other segment: the lines meet just outside both, in the band.
      {"band crossing through IntersectSegments", 0.1,
       [&] { IntersectSegments(o, e, DPoint(2.08, 0.08), DPoint(2.08, 1), r1, r2); },
       "Допуск большой"},
      // With a tolerance this wide three ends lie on the other segment.
      {"three straight candidates", 1,
       [&] {
         // The ends (2,-3) and (4,-3) lie exactly 1 from the vertical segment, and (3,-4) lies
         // exactly 1 from the horizontal one, which makes three candidates at tolerance 1. The
         // closest ends are about 1.41 apart, so the check for close ends lets them through.
         IntersectSegments(DPoint(3, 0), DPoint(3, -4), DPoint(2, -3), DPoint(4, -3), r1, r2);
       },
       "numRes > 2"},
      // One circle; each arc runs from the shared end (1, 0) around the other's far end.
      {"three arc candidates", 1e-9,
       [&] {
         // The first arc runs counterclockwise over (0,1) to (0,-1), the second clockwise over
         // (0,-1) to (0,1). Each passes the other's far end, which with the shared (1,0) makes
         // three candidates.
         IntersectArcs(DPoint(1, 0), DPoint(0, -1), big, DPoint(1, 0), DPoint(0, 1), -big, r1, r2);
       },
       "numRes > 2"},
      {"straight arc in the line core", 1e-9,
       [&] { IntersectLineWithArcMy(o, e, DPoint(0, 1), DPoint(2, 1), 1e-15, r1, r2); },
       "IntersectLineWithArcMy: GetCenter2 failed"},
      {"first arc without centre", 1e-9,
       [&] { IntersectArcsMy(o, e, -1e-16, DPoint(0, 1), DPoint(2, 1), 1, r1, r2); },
       "IntersectArcsMy: GetCenter2 failed"},
      {"second arc without centre", 1e-9,
       [&] { IntersectArcsMy(o, e, 1, DPoint(0, 1), DPoint(0, 1), 1, r1, r2); },
       "IntersectArcsMy: GetCenter2 failed"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set inside the loop, so each case gets its own tolerance and the scope ends before the next
    // one starts.
    ToleranceScope tol(c.Tol);
    try {
      c.Call();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& ex) {
      // The exception carries its text in code page 1251 while the table is in UTF-8, so the
      // message is converted before comparing.
      EXPECT_EQ(Cp1251ToUtf8(ex.Message), c.Message);
    }
  }
}

// Ends of two segments must either coincide, which makes them a shared end, or be more than the
// tolerance apart. With 0.5, an end at 2.5001 passes against 2, while one exactly 0.5 away fails.
TEST(CheckSegmentEndsApart, EqualEndsPassCloseEndsFail) {
  ToleranceScope tol(0.5);
  EXPECT_NO_THROW(CheckSegmentEndsApart(DPoint(0, 0), DPoint(2, 0), DPoint(2, 0), DPoint(0, 0)));
  EXPECT_NO_THROW(
      CheckSegmentEndsApart(DPoint(0, 0), DPoint(2, 0), DPoint(2.5001, 0), DPoint(0, 3)));
  const TDPoint near[] = {{0.3, 0}, {0, 0.5}, {2, 0.4}, {1.7, 0}};
  // The first two points crowd A1 and the last two B1. Each is passed once as A2 and once as B2,
  // which covers all four pairings of ends.
  for (const TDPoint& q : near) {
    EXPECT_THROW(CheckSegmentEndsApart(DPoint(0, 0), DPoint(2, 0), q, DPoint(1, 5)), Exception);
    EXPECT_THROW(CheckSegmentEndsApart(DPoint(0, 0), DPoint(2, 0), DPoint(1, 5), q), Exception);
  }
}

// The answer is true only if the perpendicular from P meets the line strictly between the ends:
// (0,1) falls exactly on the first end and is refused. A point on the segment itself is accepted
// with distance 0.
TEST(DistanceToSegmentLine, FootStrictlyInside) {
  struct Case {
    TDPoint P;
    bool Inside;
    double Dist;
  };
  const Case cases[] = {
      {{1, 1}, true, 1},  {{1.5, -2}, true, 2}, {{0, 1}, false, 0},
      {{2, 1}, false, 0}, {{-1, 0}, false, 0},  {{1, 0}, true, 0},
  };
  for (const Case& c : cases) {
    // The -7 shows that the distance is left untouched when the foot is not inside.
    double dist = -7;
    EXPECT_EQ(DistanceToSegmentLine(c.P, DPoint(0, 0), DPoint(2, 0), dist), c.Inside);
    EXPECT_EQ(dist, c.Inside ? c.Dist : -7);
  }
}

// A crossing clearly inside both segments is returned, and one clearly outside gives false. In
// between lies a band around each end where the call raises: the failure table has it 5e-10 to
// either side of x = 2, and 2e-9 beyond is already a plain miss.
TEST(IntersectSegmentsProper, ParameterBands) {
  ToleranceScope tol(1e-9);
  TDPoint r{7, 7};
  EXPECT_TRUE(IntersectSegmentsProper(DPoint(0, 0), DPoint(4, 2), DPoint(0, 2), DPoint(4, 0), r));
  ExpectPoint(r, DPoint(2, 1));
  // The first call wrote the crossing here; resetting it lets the check at the end show that a
  // miss leaves the output alone.
  r = DPoint(7, 7);
  EXPECT_FALSE(IntersectSegmentsProper(DPoint(0, 0), DPoint(2, 0), DPoint(0, 1), DPoint(2, 1), r));
  EXPECT_FALSE(IntersectSegmentsProper(DPoint(0, 0), DPoint(2, 0), DPoint(2 + 2e-9, -1),
                                       DPoint(2 + 2e-9, 1), r));
  EXPECT_EQ(r.X, 7);
}

// The arguments are the ends A1, B1, A2, B2 and then the two results. The choice matters when
// segments join at an end, since callers want the meeting other than the joint.
TEST(PickNonSharedPoint, SetsTheSharedEndAside) {
  const TDPoint a1{0, 0}, b1{2, 0}, p{5, 5}, q{6, 6};
  // B1 shared: the result that is B1 is set aside.
  EXPECT_TRUE(DPointsEqual(PickNonSharedPoint(a1, b1, b1, p, b1, q), q));
  EXPECT_TRUE(DPointsEqual(PickNonSharedPoint(a1, b1, p, b1, q, b1), q));
  // Otherwise A1 counts as the shared end, whether shared or not.
  EXPECT_TRUE(DPointsEqual(PickNonSharedPoint(a1, b1, a1, p, a1, q), q));
  EXPECT_TRUE(DPointsEqual(PickNonSharedPoint(a1, b1, p, q, a1, q), q));
  // B1 is not shared here, so being B1 does not rule a result out. R1 is not A1 either, so R1
  // itself is returned.
  EXPECT_TRUE(DPointsEqual(PickNonSharedPoint(a1, b1, p, q, b1, q), b1));
}

// An arc segment with a zero bulge must take the straight path. The case shows which path ran:
// from (0,-1) to (0,1) the straight line meets the chord at (0,0), while a half circle would meet
// it at (1,0).
TEST(IntersectGSegments, DispatchesOnKindAndBulge) {
  ToleranceScope tol(1e-9);
  // The fields are the two ends, the kind (0 straight, 1 arc) and the bulge.
  const TGSegment chord{{0, 0}, {2, 0}, 0, 0};
  const TGSegment cross{{1, -1}, {1, 1}, 0, 0};
  const TGSegment half{{0, -1}, {0, 1}, 1, 1};        // right half of the unit circle
  const TGSegment otherHalf{{1, 1}, {1, -1}, 1, 1};   // left half of the circle around (1, 0)
  const TGSegment straightArc{{0, -1}, {0, 1}, 1, 0}; // arc kind with a zero bulge
  struct Case {
    const char* Name;
    TGSegment S1, S2;
    bool Found;
    TDPoint P;
  };
  const Case cases[] = {
      {"straight, straight", chord, cross, true, {1, 0}},
      {"straight, arc", chord, half, true, {1, 0}},
      {"arc, straight", half, chord, true, {1, 0}},
      {"arc, arc", half, otherHalf, true, {0.5, -Half}},
      {"zero bulge is straight", straightArc, chord, true, {0, 0}},
      {"arc kind, straight kind, disjoint", half, TGSegment{{3, 0}, {4, 0}, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDPoint p{9, 9};
    EXPECT_EQ(IntersectGSegments(c.S1, c.S2, p), c.Found);
    if (c.Found)
      ExpectPoint(p, c.P);
  }
}

// The straight segment is always passed first, so its shared end is the one set aside.
TEST(IntersectGSegments, StraightSegmentFirstWhateverTheOrder) {
  ToleranceScope tol(1e-9);
  const TGSegment line{{0, -1}, {2, 1}, 0, 0};
  const TGSegment arc{{0, -1}, {0, 1}, 1, 1};
  // Both orders have to give (1,0), the meeting that is not the shared end (0,-1).
  for (bool swapped : {false, true}) {
    TDPoint p;
    ASSERT_TRUE(swapped ? IntersectGSegments(arc, line, p) : IntersectGSegments(line, arc, p));
    ExpectPoint(p, DPoint(1, 0));
  }
}

// Below 1e-9 an arc is straight for the intersection, while its bounds still follow the arc.
TEST(IntersectGSegments, FlatArcThresholdDiffersFromBounds) {
  ToleranceScope tol(0.1);
  // The lines meet just outside both segments, inside the tolerance band: straight segments
  // raise; with the arc the meeting is snapped onto the arc's end.
  const TGSegment vertical{{2.08, 0.09}, {2.08, 1}, 0, 0};
  // The lines meet at (2.08,0), which is 0.08 past this end and 0.09 below the vertical segment,
  // both within 0.1. The ends themselves are about 0.12 apart, so the check for close ends does
  // not raise first.
  const TGSegment flat{{0, 0}, {2, 0}, 1, 5e-10};
  // A bulge equal to the threshold already counts as an arc.
  const TGSegment justArc{{0, 0}, {2, 0}, 1, MinIntersectArcBulge};
  TDPoint p;
  try {
    IntersectGSegments(flat, vertical, p);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message, Cp1251("Допуск большой"));
  }
  ASSERT_TRUE(IntersectGSegments(justArc, vertical, p));
  EXPECT_TRUE(DPointsEqual(p, DPoint(2, 0)));
}

// An arc's box grows beyond its ends only where the arc passes an extreme of its circle. The
// quarter from (1,0) to (0,1) stays in the box of its ends, while 270 degrees from (1,0) to (0,-1)
// pass the top and the left and fill the whole circle's box. A straight segment ignores its bulge,
// as the 0.7 in the first case shows.
TEST(GSegmentBounds, StraightAndArcSegments) {
  struct Case {
    const char* Name;
    TGSegment S;
    TDRect Bounds;
  };
  const double quarter = std::tan(Pi / 8);
  const Case cases[] = {
      {"straight, reversed", {{3, 4}, {1, -2}, 0, 0.7}, {1, -2, 3, 4}},
      {"arc kind with zero bulge", {{3, 4}, {1, -2}, 1, 0}, {1, -2, 3, 4}},
      {"upper half circle", {{1, 0}, {-1, 0}, 1, 1}, {-1, 0, 1, 1}},
      {"lower half circle", {{1, 0}, {-1, 0}, 1, -1}, {-1, -1, 1, 0}},
      {"quarter through no extreme", {{1, 0}, {0, 1}, 1, quarter}, {0, 0, 1, 1}},
      {"three quarters", {{1, 0}, {0, -1}, 1, std::tan(3 * Pi / 8)}, {-1, -1, 1, 1}},
      {"bulge below the straight threshold", {{0, 0}, {2, 1}, 1, 1e-16}, {0, 0, 2, 1}},
      {"arc with equal ends", {{2, 1}, {2, 1}, 1, 1}, {2, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Filled with -9 so that a side the call failed to write would show up.
    TDRect r{-9, -9, -9, -9};
    GSegmentBounds(c.S, r);
    EXPECT_NEAR(r.XMin, c.Bounds.XMin, 1e-15);
    EXPECT_NEAR(r.YMin, c.Bounds.YMin, 1e-15);
    EXPECT_NEAR(r.XMax, c.Bounds.XMax, 1e-15);
    EXPECT_NEAR(r.YMax, c.Bounds.YMax, 1e-15);
  }
}

TEST(GSegmentBounds, FlatArcStaysOnItsChord) {
  // A sagitta of 5e-10 lies below the rounding of a centre 1e9 away: the arc's bounds are the
  // chord's, up to that rounding.
  TDRect r;
  GSegmentBounds(TGSegment{{0, 0}, {2, 0}, 1, 5e-10}, r);
  EXPECT_EQ(r.XMin, 0);
  EXPECT_EQ(r.XMax, 2);
  EXPECT_NEAR(r.YMin, 0, 1e-6);
  EXPECT_NEAR(r.YMax, 0, 1e-6);
  // Rounding may push the box outward, but it still has to contain both ends.
  EXPECT_LE(r.YMin, 0);
  EXPECT_GE(r.YMax, 0);
}

// Only an exact 0 makes a bulge straight for the bounds, so a bulge of 5e-10 takes the arc
// path. Its centre lies about 1e9 away and carries the ends only to about 1e-7: the arc's box
// strays from the chord's by that much, which the straight path never does.
TEST(GSegmentBounds, FlatArcTakesTheArcPath) {
  // Neither fraction has an exact binary form, so recomputing the ends from a distant centre
  // leaves a visible rounding difference.
  const TDPoint a{-20.0 / 3, -20.0 / 7};
  const TDPoint b{a.X + 1, a.Y};
  TDRect chord;
  DRectFromPoints(chord, a, b);
  struct Case {
    uint8_t Kind;
    double Bulge;
    bool Chord;
  };
  // Kind 0 gives the chord's box whatever its bulge, and so does an arc with 1e-16. At 5e-10, with
  // either sign, the box differs from it.
  const Case cases[] = {{0, 5e-10, true}, {1, 1e-16, true}, {1, 5e-10, false}, {1, -5e-10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.Bulge);
    TDRect r;
    GSegmentBounds(TGSegment{a, b, c.Kind, c.Bulge}, r);
    // Compared exactly, because the arc path is recognised just by differences far below the
    // tolerances used elsewhere.
    const bool same = r.XMin == chord.XMin && r.YMin == chord.YMin && r.XMax == chord.XMax &&
                      r.YMax == chord.YMax;
    EXPECT_EQ(same, c.Chord);
    EXPECT_LE(r.XMin, chord.XMin);
    EXPECT_LE(r.YMin, chord.YMin);
    EXPECT_GE(r.XMax, chord.XMax);
    EXPECT_GE(r.YMax, chord.YMax);
    EXPECT_NEAR(r.YMin, chord.YMin, 1e-7);
    EXPECT_NEAR(r.YMax, chord.YMax, 1e-7);
  }
}

// Twice the signed area of the triangle ABC: positive if C lies to the left of A to B, negative to
// the right, 0 on the line. Coordinates up to 1000 keep each product within 4 million, so the
// integer result is exact.
int64_t Orientation(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

int Sign(int64_t v) {
  return (v > 0) - (v < 0);
}

// Segments whose ends are apart and off the other segment's line cross exactly when the exact
// orientation test on their integer coordinates says so.
TEST(IntersectSegments, AgreesWithExactOrientationTest) {
  ToleranceScope tol(1e-6);
  // A fixed seed, so a failing case comes up again on the next run.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int64_t> coord(-1000, 1000);
  int checked = 0, crossings = 0;
  // Counts accepted pairs only; skipped ones are drawn again.
  while (checked < 20000) {
    int64_t v[8];
    for (int64_t& x : v)
      x = coord(rng);
    const auto [ax, ay, bx, by, cx, cy, dx, dy] = v;
    if ((ax == bx && ay == by) || (cx == dx && cy == dy))
      continue;
    // Distance of an end to the other line is |orientation| / length; keep it well above Tol.
    const double len1 = std::hypot(double(bx - ax), double(by - ay));
    const double len2 = std::hypot(double(dx - cx), double(dy - cy));
    const int64_t o1 = Orientation(ax, ay, bx, by, cx, cy),
                  o2 = Orientation(ax, ay, bx, by, dx, dy);
    const int64_t o3 = Orientation(cx, cy, dx, dy, ax, ay),
                  o4 = Orientation(cx, cy, dx, dy, bx, by);
    // This also drops every orientation of 0, so the signs compared below are 1 or -1. Ends that
    // coincide go with them, because a shared end lies on the other line.
    if (std::abs(o1) < 1e-3 * len1 || std::abs(o2) < 1e-3 * len1 || std::abs(o3) < 1e-3 * len2 ||
        std::abs(o4) < 1e-3 * len2)
      continue;
    ++checked;
    // Segments cross if each has its ends on opposite sides of the other's line.
    const bool cross = Sign(o1) != Sign(o2) && Sign(o3) != Sign(o4);
    const TDPoint a1 = DPoint(ax, ay), b1 = DPoint(bx, by), a2 = DPoint(cx, cy),
                  b2 = DPoint(dx, dy);
    TDPoint r1, r2;
    const int32_t count = IntersectSegments(a1, b1, a2, b2, r1, r2);
    ASSERT_EQ(count, cross ? 1 : 0) << ax << "," << ay << " " << bx << "," << by << " " << cx << ","
                                    << cy << " " << dx << "," << dy;
    if (cross) {
      // o3 and o4 are proportional to the signed distances of A1 and B1 from the second line, so
      // with o3 = 3 and o4 = -1 the crossing lies three quarters of the way to B1.
      ++crossings;
      // The crossing is A1 + t (B1 - A1) with t = o3 / (o3 - o4).
      const double t = double(o3) / double(o3 - o4);
      // The window is wider than the default because coordinates reach 1000 and both sides carry
      // rounding of that scale.
      ExpectPoint(r1, DPoint(ax + t * (bx - ax), ay + t * (by - ay)), 1e-9);
    }
  }
  // Without a fair share of crossings the loop could pass on misses alone.
  EXPECT_GT(crossings, 1000);
}

} // namespace
