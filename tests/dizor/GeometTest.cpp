#include "Libraries/DiZor/Geomet.h"

#include "platform/rtl/SysUtils.h"
#include "tests/ToleranceScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

template <class E, class F> void ExpectRaises(F&& f, const AnsiString& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << Cp1251ToUtf8(message);
  } catch (const E& e) {
    EXPECT_EQ(e.Message, message);
  }
}

TEST(GeometTolerance, IsZeroAtLoad) {
  EXPECT_EQ(GeometTolerance, 0.0);
}

struct ArcCase {
  double Bulge;
  TDPoint Center;
  double Sweep;
};

TEST(GetCenter2, CentreAndSweepForBothSigns) {
  const double quarter = std::tan(Pi / 8);          // 90 degrees
  const double threeQuarter = std::tan(3 * Pi / 8); // 270 degrees
  const ArcCase cases[] = {
      {quarter, {1, 1}, Pi / 2},
      {-quarter, {1, -1}, -Pi / 2},
      {1, {1, 0}, Pi},
      {-1, {1, 0}, -Pi},
      {threeQuarter, {1, -1}, 3 * Pi / 2},
      {-threeQuarter, {1, 1}, -3 * Pi / 2},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.Bulge);
    double sweep = 0;
    TDPoint center;
    ASSERT_TRUE(GetCenter2(DPoint(0, 0), DPoint(2, 0), c.Bulge, sweep, center));
    EXPECT_NEAR(center.X, c.Center.X, 1e-15);
    EXPECT_NEAR(center.Y, c.Center.Y, 1e-15);
    EXPECT_NEAR(sweep, c.Sweep, 1e-15);
  }
}

// A clockwise arc of almost a full turn: its centre lies so far off that P2 is seen from it in
// the direction of P1 (phi = 0), which gives +2pi. The counter-clockwise twin gives phi itself.
TEST(GetCenter2, ZeroAngleAroundTheCentreWraps) {
  struct Case {
    double Bulge, Sweep;
  };
  const Case cases[] = {{-1e20, 2 * Pi}, {-1e17, 2 * Pi}, {1e20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bulge);
    double sweep = 7;
    TDPoint center;
    ASSERT_TRUE(GetCenter2(DPoint(0, 0), DPoint(1, 1), c.Bulge, sweep, center));
    EXPECT_NEAR(sweep, c.Sweep, 1e-15);
  }
}

TEST(GetCenter2, StraightOrDegenerateLeavesOutputsUntouched) {
  struct Case {
    TDPoint P1, P2;
    double Bulge;
  };
  const Case cases[] = {
      {{0, 0}, {2, 0}, 1e-15}, {{0, 0}, {2, 0}, -1e-15}, {{0, 0}, {2, 0}, 0},
      {{1, 1}, {1, 1}, 0.5},   {{1, 1}, {1, 1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bulge);
    double sweep = 7;
    TDPoint center{8, 9};
    EXPECT_FALSE(GetCenter2(c.P1, c.P2, c.Bulge, sweep, center));
    EXPECT_EQ(sweep, 7);
    EXPECT_EQ(center.X, 8);
    EXPECT_EQ(center.Y, 9);
  }
}

TEST(GetCenter2, TheNextBulgeAboveTheStraightThresholdIsAnArc) {
  for (double b : {std::nextafter(1e-15, 1.0), -std::nextafter(1e-15, 1.0)}) {
    double sweep = 0;
    TDPoint center;
    ASSERT_TRUE(GetCenter2(DPoint(0, 0), DPoint(2, 0), b, sweep, center));
    // Seen from a centre 5e14 away the sweep keeps only a few digits.
    EXPECT_NEAR(center.X, 1, 1e-9);
    EXPECT_NEAR(center.Y * b, 0.5, 1e-5); // h = e * cot(theta / 2), about 1 / (2b)
    EXPECT_GT(sweep / b, 0);              // same sign as the bulge
  }
}

// The flat form (arc tangent) and the closed form must agree where the switch happens and below.
TEST(GetCenter2, FlatArcFormAgreesWithClosedForm) {
  const double bulges[] = {0.005, -0.005, 0.01, -0.01, std::nextafter(0.01, 1.0), 0.002};
  const TDPoint p1{10, 20};
  const TDPoint p2{13, 24}; // chord length 5
  for (double b : bulges) {
    SCOPED_TRACE(b);
    double sweep = 0;
    TDPoint center;
    ASSERT_TRUE(GetCenter2(p1, p2, b, sweep, center));
    const long double e = 2.5L;
    const long double h = e * (1 - static_cast<long double>(b) * b) / (2 * b);
    // Centre = midpoint + h * (left normal of the chord).
    const long double cx = 11.5L + h * (-4.0L / 5);
    const long double cy = 22.0L + h * (3.0L / 5);
    const double scale = std::fabs(static_cast<double>(h)) + 30;
    EXPECT_NEAR(center.X, static_cast<double>(cx), 8 * scale * 1e-16);
    EXPECT_NEAR(center.Y, static_cast<double>(cy), 8 * scale * 1e-16);
    EXPECT_NEAR(sweep, 4 * std::atan(b), 1e-12);
  }
}

// Both forms of the centre height agree to rounding, so each case takes a chord where they
// differ in the last bit: a bulge of exactly 0.01 takes the arc tangent form, the next one up
// the closed form.
TEST(GetCenter2, ArcTangentFormUpToAndIncludingTheSwitch) {
  const double above = std::nextafter(0.01, 1.0);
  struct Case {
    TDPoint P2;
    double Bulge;
    bool Flat;
  };
  const Case cases[] = {
      {{6, 5.0 / 3}, 0.01, true},
      {{6, 5.0 / 3}, -0.01, true},
      {{5, 7.0 / 3}, above, false},
      {{5, 7.0 / 3}, -above, false},
  };
  const long double pi = std::numbers::pi_v<long double>;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bulge);
    TCoordSys chord;
    chord.InitPoints(DPoint(0, 0), c.P2);
    TDPoint local;
    chord.WorldToLocal(c.P2, local);
    const long double e = static_cast<long double>(local.X) / 2;
    const long double b = c.Bulge;
    long double t = 2 * std::atan(-b);
    t += t > 0 ? -pi / 2 : pi / 2;
    TDPoint flat, closed;
    chord.LocalToWorld(DPoint(static_cast<double>(e), static_cast<double>(e * std::tan(t))), flat);
    chord.LocalToWorld(
        DPoint(static_cast<double>(e), static_cast<double>(e * (1 - b * b) / (2 * b))), closed);
    ASSERT_FALSE(DPointsEqual(flat, closed));

    double sweep = 0;
    TDPoint center;
    ASSERT_TRUE(GetCenter2(DPoint(0, 0), c.P2, c.Bulge, sweep, center));
    EXPECT_TRUE(DPointsEqual(center, c.Flat ? flat : closed));
  }
}

struct AngleCase {
  TDPoint To;
  double Angle;
};

TEST(VectorAngle, DirectionsAroundTheCircle) {
  const AngleCase cases[] = {
      {{0, 0}, 0},           {{1, 0}, 0},           {{0, 1}, Pi / 2},       {{-1, 0}, Pi},
      {{0, -1}, 3 * Pi / 2}, {{1, -1}, 7 * Pi / 4}, {{-1, -1}, 5 * Pi / 4},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.To.X << "," << c.To.Y);
    const double a = VectorAngle(DPoint(5, 5), DPoint(5 + c.To.X, 5 + c.To.Y));
    EXPECT_NEAR(a, c.Angle, 1e-15);
    EXPECT_GE(a, 0);
  }
}

TEST(AngleInSweep, ClosedIntervalWithWrapAround) {
  struct Case {
    double Angle, Start, Sweep;
    bool Expected;
  };
  const Case cases[] = {
      {0, 3 * Pi / 2, Pi, true},         // 0 + 2pi in [3pi/2, 5pi/2]
      {Pi, 0, -Pi / 2, false},           // [-pi/2, 0]
      {7 * Pi / 4, 0, -Pi / 2, true},    // 7pi/4 - 2pi in [-pi/2, 0]
      {Pi / 2, 0, Pi / 2, true},         // end point is inside
      {0, 0, Pi / 2, true},              // start point is inside
      {Pi / 2 + 1e-9, 0, Pi / 2, false}, // no tolerance
      {1, 1, 0, true},                   // zero sweep: only the start
      {1 + 1e-12, 1, 0, false},
      // The end, 1 + 2^-53 + 2^-105, rounds to 1 through extended precision (a plain 64-bit sum
      // would round it up to the next double).
      {0x1.0000000000001p0, 1, 0x1.0000000000001p-53, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Angle << " " << c.Start << " " << c.Sweep);
    EXPECT_EQ(AngleInSweep(c.Angle, c.Start, c.Sweep), c.Expected);
  }
}

TEST(AngleOnArc, TolerantAtBothEndsButNotAcrossZero) {
  ToleranceScope tol(1e-3);
  const TDPoint center{0, 0};
  const double r = 2; // angular tolerance 5e-4
  auto at = [r](double angle) { return DPoint(r * std::cos(angle), r * std::sin(angle)); };
  struct Case {
    double StartAngle, Sweep, PointAngle;
    bool Expected;
  };
  const Case cases[] = {
      {1, 1, 1.5, true},
      {1, 1, 2 + 4e-4, true}, // beyond the end, within tolerance
      {1, 1, 2 + 6e-4, false},
      {1, 1, 1 - 4e-4, true}, // before the start, within tolerance
      {1, 1, 1 - 6e-4, false},
      {2, -1, 1 - 4e-4, true}, // clockwise: same interval from the other side
      {2, -1, 2 + 4e-4, true},
      {2, -1, 2 + 6e-4, false},
      {3 * Pi / 2, Pi, 0.1, true}, // the interval passes 2pi
      {3 * Pi / 2, Pi, Pi, false},
      {3 * Pi / 2, Pi, Pi / 2 + 4e-4, true},
      {3 * Pi / 2, Pi, 3 * Pi / 2 - 4e-4, true},
      // An arc starting at angle 0: the tolerance below its start does not wrap.
      {0, Pi / 2, -4e-4, false},
      {Pi / 2, -Pi / 2, -4e-4, false},
      // At the 0/2pi seam: a clockwise arc from direction 0 keeps its start once shifted by
      // 2pi (its upper end must stay exactly 2pi, not the 64-bit value below it).
      {0, -Pi / 2, 0, true},
      {0, -Pi / 2, -Pi / 4, true},
      {0, -Pi / 2, Pi / 4, false},
      {0, -Pi, 0, true},
      {0, Pi / 2, 0, true},
      {Pi / 2, -Pi / 2, 0, true},
      {3 * Pi / 2, Pi / 2, -4e-4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.StartAngle << " " << c.Sweep << " " << c.PointAngle);
    EXPECT_EQ(AngleOnArc(center, at(c.StartAngle), at(c.PointAngle), c.Sweep), c.Expected);
  }
}

TEST(AngleOnArc, ZeroSweepRaises) {
  ExpectRaises<Exception>([] { AngleOnArc(DPoint(0, 0), DPoint(1, 0), DPoint(0, 1), 0); },
                          "arc: delta = 0");
}

TEST(DPointsNear, SquareNotCircle) {
  struct Case {
    TDPoint A, B;
    double Tol;
    bool Expected;
  };
  const Case cases[] = {
      {{0, 0}, {1, 1}, 1, true},
      {{0, 0}, {1.0001, 0}, 1, false},
      {{0, 0}, {0, -1}, 1, true},
      {{5, 5}, {5, 5}, 0, true},
      {{5, 5}, {5, std::nextafter(5.0, 6.0)}, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DPointsNear(c.A, c.B, c.Tol), c.Expected);
}

TEST(PointVectors, ArithmeticAndExtendedPrecision) {
  TDPoint r;
  DPointAdd(DPoint(1, 2), DPoint(3, -5), r);
  EXPECT_EQ(r.X, 4);
  EXPECT_EQ(r.Y, -3);
  DPointSub(DPoint(1, 2), DPoint(3, -5), r);
  EXPECT_EQ(r.X, -2);
  EXPECT_EQ(r.Y, 7);
  DPointMul(DPoint(1, -2), r, 2.5);
  EXPECT_EQ(r.X, 2.5);
  EXPECT_EQ(r.Y, -5);
  EXPECT_EQ(DPointDot(DPoint(1, 2), DPoint(3, 4)), 11);
  EXPECT_EQ(DPointLength(DPoint(3, 4)), 5);
  DPointNormalize(DPoint(0, -4), r);
  EXPECT_EQ(r.X, 0);
  EXPECT_EQ(r.Y, -1);
  EXPECT_TRUE(DPointsEqual(DPoint(0.1, 0.2), DPoint(0.1, 0.2)));
  EXPECT_FALSE(DPointsEqual(DPoint(0.1, 0.2), DPoint(0.1, std::nextafter(0.2, 1.0))));
  EXPECT_EQ(DPointDistance(DPoint(1, 1), DPoint(4, 5)), 5);
  // The squares overflow a 64-bit value; the distance itself does not.
  EXPECT_DOUBLE_EQ(DPointDistance(DPoint(0, 0), DPoint(3e200, 4e200)), 5e200);
}

// Extended precision first, then 64 bits: results just above a midpoint of two doubles land on
// it and round to even, where a plain 64-bit operation would round up.
TEST(PointVectors, RoundTwiceThroughExtendedPrecision) {
  const double beyondHalf = 0x1.0000000000001p-53; // 2^-53 + 2^-105
  TDPoint r;
  DPointAdd(DPoint(1, -1), DPoint(beyondHalf, -beyondHalf), r);
  EXPECT_EQ(r.X, 1);
  EXPECT_EQ(r.Y, -1);
  DPointSub(DPoint(1, -1), DPoint(-beyondHalf, beyondHalf), r);
  EXPECT_EQ(r.X, 1);
  EXPECT_EQ(r.Y, -1);
  // (1 + 2^-50) * (1 - 2^-53) is just below a midpoint, rounded to it and then up to even.
  DPointMul(DPoint(0x1.0000000000004p0, -0x1.0000000000004p0), r, 0x1.fffffffffffffp-1);
  EXPECT_EQ(r.X, 0x1.0000000000004p0);
  EXPECT_EQ(r.Y, -0x1.0000000000004p0);
  TCoordSys f;
  f.InitPoints(DPoint(-beyondHalf, 0), DPoint(-beyondHalf, 1));
  TDPoint l;
  f.WorldToLocal(DPoint(1, 0), l);
  EXPECT_EQ(l.Y, -1);
}

TEST(DRect, BuildingRoutinesNormalise) {
  TDRect r;
  DRectFromPoints(r, DPoint(3, -1), DPoint(1, 2));
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{1, -1, 3, 2}));

  const TDPoint pts[] = {{2, 2}, {5, 1}, {-1, 4}, {3, 3}};
  DRectOfPoints(r, pts);
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{-1, 1, 5, 4}));

  DRectOfPoints(r, std::span<const TDPoint>(pts, 1));
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{2, 2, 2, 2}));

  TDRect untouched{9, 9, 9, 9};
  DRectOfPoints(untouched, std::span<const TDPoint>());
  EXPECT_EQ(untouched.XMin, 9);

  TDRect n{3, 4, 1, 2};
  DRectNormalize(n);
  EXPECT_EQ((std::vector<double>{n.XMin, n.YMin, n.XMax, n.YMax}),
            (std::vector<double>{1, 2, 3, 4}));
}

TEST(DRect, GrowingRoutines) {
  TDRect r{0, 0, 1, 1};
  DRectUnion(r, TDRect{-1, 0.5, 0.5, 3});
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{-1, 0, 1, 3}));
  DRectInclude(r, TDRect{0, -2, 4, 0});
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{-1, -2, 4, 3}));
  DRectIncludePoint(r, DPoint(0, 5));
  DRectIncludePoint(r, DPoint(-7, 0));
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{-7, -2, 4, 5}));
  DRectInflate(r, 1, 0.5);
  EXPECT_EQ((std::vector<double>{r.XMin, r.YMin, r.XMax, r.YMax}),
            (std::vector<double>{-8, -2.5, 5, 5.5}));
}

TEST(DRectsIntersect, ClosedOverlap) {
  const TDRect unit{0, 0, 1, 1};
  struct Case {
    TDRect Other;
    bool Expected;
  };
  const Case cases[] = {
      {{1, 0, 2, 1}, true},         // shared edge
      {{1, 1, 2, 2}, true},         // shared corner
      {{-1, -1, 0, 0}, true},       // shared corner, other side
      {{0.2, 0.2, 0.3, 0.3}, true}, // inside
      {{std::nextafter(1.0, 2.0), 0, 2, 1}, false},
      {{0, 1.5, 1, 2}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DRectsIntersect(unit, c.Other), c.Expected);
    EXPECT_EQ(DRectsIntersect(c.Other, unit), c.Expected);
  }
}

TEST(SnapToNearestPoint, NearestFirstThenSquareTest) {
  struct Case {
    std::array<TDPoint, 4> Points;
    TDPoint P;
    double Tol;
    bool Snapped;
    TDPoint Result;
  };
  const Case cases[] = {
      // A tie keeps the earlier point.
      {{{{5, 5}, {1, 0}, {-1, 0}, {9, 9}}}, {0, 0}, 1, true, {1, 0}},
      {{{{5, 5}, {-1, 0}, {1, 0}, {9, 9}}}, {0, 0}, 1, true, {-1, 0}},
      // The nearest point is chosen by distance; only that one is tested against the square.
      {{{{0.9, 0.9}, {1.2, 0}, {9, 9}, {9, 9}}}, {0, 0}, 1, false, {0, 0}},
      {{{{0.9, 0.9}, {3, 0}, {9, 9}, {9, 9}}}, {0, 0}, 1, true, {0.9, 0.9}},
      {{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {0, 1e-9}, 1e-9, true, {0, 0}},
      {{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {0, 2e-9}, 1e-9, false, {0, 2e-9}},
  };
  for (const Case& c : cases) {
    TDPoint p = c.P;
    EXPECT_EQ(SnapToNearestPoint(c.Points, p, c.Tol), c.Snapped);
    EXPECT_EQ(p.X, c.Result.X);
    EXPECT_EQ(p.Y, c.Result.Y);
  }
}

TEST(CheckResult3, SnapsResultsToSegmentEnds) {
  ToleranceScope tol(1e-9);
  const TDPoint a1{0, 0}, b1{2, 0}, a2{2, 0}, b2{1, 1};
  TDPoint r1{2 + 5e-10, -5e-10}, r2{1, 1 + 5e-10};
  CheckResult3(a1, b1, a2, b2, 2, r1, r2);
  EXPECT_TRUE(DPointsEqual(r1, b1));
  EXPECT_TRUE(DPointsEqual(r2, b2));

  TDPoint far{0.5, 0.5}, unused{7, 7};
  CheckResult3(a1, b1, a2, b2, 1, far, unused);
  EXPECT_EQ(far.X, 0.5);
  EXPECT_EQ(unused.X, 7);

  TDPoint near{1e-10, 0};
  CheckResult3(a1, b1, a2, b2, 0, near, unused);
  EXPECT_EQ(near.X, 1e-10);
}

TEST(CheckResult3, TwoResultsOnOneEndRaiseOnlyForCountTwo) {
  ToleranceScope tol(1e-9);
  const TDPoint a1{0, 0}, b1{2, 0}, a2{0, 0}, b2{-1, 1};
  TDPoint r1{5e-10, 0}, r2{0, -5e-10};
  ExpectRaises<Exception>([&] { CheckResult3(a1, b1, a2, b2, 2, r1, r2); },
                          Cp1251("CheckResult3: Точки склеелись"));

  TDPoint s1{5e-10, 0}, s2{0, 0};
  EXPECT_NO_THROW(CheckResult3(a1, b1, a2, b2, 1, s1, s2));
  // Exactly equal results far from every end raise as well: the test is on the results.
  TDPoint t1{1, 0.5}, t2{1, 0.5};
  EXPECT_THROW(CheckResult3(a1, b1, a2, b2, 2, t1, t2), Exception);
}

TEST(TCoordSys, BothFormsMapTheSameWay) {
  TCoordSys vector;
  vector.InitPoints(DPoint(1, 1), DPoint(1, 3));
  EXPECT_TRUE(vector.UseVector);
  EXPECT_EQ(vector.Len, 2);
  EXPECT_EQ(vector.Sin, 1);
  EXPECT_EQ(vector.Cos, 0);

  // Each form must read only its own fields: spoil the other ones.
  TCoordSys angles = vector;
  angles.UseVector = false;
  angles.DX = angles.DY = angles.Len = 0;
  vector.Sin = vector.Cos = 0;

  for (const TCoordSys* f : {&vector, &angles}) {
    SCOPED_TRACE(f->UseVector);
    TDPoint l, w;
    f->WorldToLocal(DPoint(0, 2), l);
    EXPECT_EQ(l.X, 1);
    EXPECT_EQ(l.Y, 1);
    f->LocalToWorld(l, w);
    EXPECT_EQ(w.X, 0);
    EXPECT_EQ(w.Y, 2);
  }
}

TEST(TCoordSys, GeneralFrameRoundTrips) {
  TCoordSys f;
  f.InitPoints(DPoint(3, 4), DPoint(7, 1)); // length 5
  TDPoint l;
  f.WorldToLocal(DPoint(7, 1), l);
  EXPECT_NEAR(l.X, 5, 1e-15);
  EXPECT_NEAR(l.Y, 0, 1e-15);
  f.WorldToLocal(DPoint(6, 8), l); // left of the axis: (3, 4) turned by -atan(3/4)
  EXPECT_NEAR(l.X, 0, 1e-15);
  EXPECT_NEAR(l.Y, 5, 1e-15);
  TCoordSys g = f;
  g.UseVector = false;
  for (const TCoordSys* frame : {&f, &g}) {
    TDPoint w;
    frame->LocalToWorld(DPoint(-2, 1.5), w);
    frame->WorldToLocal(w, l);
    EXPECT_NEAR(l.X, -2, 1e-14);
    EXPECT_NEAR(l.Y, 1.5, 1e-14);
  }
}

TEST(TCoordSys, EqualPointsFailTheAssertion) {
  TCoordSys f;
  ExpectRaises<EAssertionFailed>([&] { f.InitPoints(DPoint(1, 1), DPoint(1, 1)); },
                                 "Assertion failure (Geomet, line 2823)");
  EXPECT_THROW(f.InitPoints(DPoint(1, 1), DPoint(NAN, 1)), EAssertionFailed);
}

} // namespace
