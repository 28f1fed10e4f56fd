/*
 * Finds where two contour segments meet, one routine for each pairing of straight and arc, and
 * computes a segment's bounding rectangle. IntersectGSegments sorts a pair by kind and calls a
 * single-point routine, which runs the counting routine and lets SinglePoint reduce its results to
 * one. The pairings with an arc check the ends, run the core and snap its results onto the ends,
 * in that order, because the final choice compares points exactly. All tolerant tests read the
 * global GeometTolerance, so it must be set before any call. Undecidable cases leave as
 * exceptions, so callers must expect them besides a plain "no".
 */
#include "Libraries/DiZor/Intersect.h"

#include "Libraries/DiZor/Contours.h"

#include "platform/rtl/SysUtils.h"

#include <array>
#include <cmath>

namespace {

// Up to four candidate points in the order found; no routine collects more.
class TCandidates {
public:
  // Add has no bounds check: a routine may add at most four points per object, which is what the
  // four end tests can yield.
  void Add(const TDPoint& P) { FPoints[FCount++] = P; }
  int32_t Count() const { return FCount; }
  // Hands the first two to the caller; more than two is a configuration the tolerance cannot
  // decide.
  int32_t Deliver(TDPoint& R1, TDPoint& R2) const {
    // Thrown before R1 or R2 is written. With fewer than two results the unused outputs keep their
    // old values, so callers must go by the count.
    if (FCount > 2)
      throw Exception("numRes > 2");
    if (FCount > 0)
      R1 = FPoints[0];
    if (FCount > 1)
      R2 = FPoints[1];
    return FCount;
  }

private:
  std::array<TDPoint, 4> FPoints{};
  int32_t FCount = 0;
};

// dist is set only when the call returns true, so the order of the two tests matters. A foot on an
// end or beyond it does not count; equal ends are left to FindSharedEnd.
bool OnStraightSegment(const TDPoint& P, const TDPoint& A, const TDPoint& B) {
  double dist = 0;
  return DistanceToSegmentLine(P, A, B, dist) && dist <= GeometTolerance;
}

// The first end pair (A1 = A2, A1 = B2, B1 = A2, B1 = B2) that is exactly equal: Shared is that
// point, X the other end of the first segment and Y the other end of the second.
bool FindSharedEnd(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2, const TDPoint& B2,
                   TDPoint& Shared, TDPoint& X, TDPoint& Y) {
  if (DPointsEqual(A1, A2)) {
    Shared = A1, X = B1, Y = B2;
  } else if (DPointsEqual(A1, B2)) {
    Shared = A1, X = B1, Y = A2;
  } else if (DPointsEqual(B1, A2)) {
    Shared = B1, X = A1, Y = B2;
  } else if (DPointsEqual(B1, B2)) {
    Shared = B1, X = A1, Y = A2;
  } else {
    return false;
  }
  return true;
}

// An arc as start point, centre and signed sweep; all three must be in the same frame as the
// points given to Contains.
struct TArc {
  TDPoint Start;
  TDPoint Center;
  double Sweep = 0;

  bool Contains(const TDPoint& P) const { return AngleOnArc(Center, Start, P, Sweep); }
};

TDPoint RoundedPoint(long double X, long double Y) {
  return DPoint(static_cast<double>(X), static_cast<double>(Y));
}

// Leaves P untouched and answers false for no result. Two results go through PickNonSharedPoint,
// which needs the segments in the same order as in the intersection call.
bool SinglePoint(int32_t count, const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                 const TDPoint& B2, const TDPoint& R1, const TDPoint& R2, TDPoint& P) {
  if (count == 0)
    return false;
  P = count == 1 ? R1 : PickNonSharedPoint(A1, B1, A2, B2, R1, R2);
  return true;
}

} // namespace

void CheckSegmentEndsApart(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                           const TDPoint& B2) {
  // Two ends must be either exactly equal or clearly apart. With a tolerance of 0.01, ends 0.02
  // apart pass, identical ends pass, and ends 0.005 apart raise.
  const double tol = GeometTolerance;
  auto apart = [tol](const TDPoint& P, const TDPoint& Q) {
    return DPointDistance(P, Q) > tol || DPointsEqual(P, Q);
  };
  // The lengths are tested as !(length > tol) rather than length <= tol, so that a NaN coordinate
  // raises too.
  if (!(DPointDistance(A1, B1) > tol) || !(DPointDistance(A2, B2) > tol) || !apart(A1, A2) ||
      !apart(A1, B2) || !apart(B1, A2) || !apart(B1, B2))
    throw Exception(Cp1251("Точки расположены близко"));
}

// Projects P onto the unit direction of A-B; s is the distance from A to the foot. For A = (0,0),
// B = (10,0), P = (3,4): s = 3, the foot is (3,0) and Dist is 4.
bool DistanceToSegmentLine(const TDPoint& P, const TDPoint& A, const TDPoint& B, double& Dist) {
  TDPoint v;
  DPointSub(B, A, v);
  const double len = DPointLength(v);
  if (len == 0)
    throw Exception(Cp1251("Вырожденная прямая"));
  TDPoint u, ap;
  DPointNormalize(v, u);
  DPointSub(P, A, ap);
  const double s = DPointDot(u, ap);
  if (!(s > 0 && s < len))
    return false;
  TDPoint foot;
  DPointMul(u, foot, s);
  DPointAdd(A, foot, foot);
  Dist = DPointDistance(P, foot);
  return true;
}

bool IntersectSegmentsProper(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                             const TDPoint& B2, TDPoint& R) {
  // Solves t*d + u*e = f by Cramer's rule, where t runs from A1 to B1 and u from A2 to B2. For
  // (0,0)-(10,0) and (4,-5)-(4,5): det = -100, t = 0.4, u = 0.5, and the crossing is (4,0).
  TDPoint d, e, f;
  DPointSub(B1, A1, d);
  DPointSub(A2, B2, e);
  DPointSub(A2, A1, f);
  const long double det = static_cast<long double>(d.X) * e.Y - static_cast<long double>(d.Y) * e.X;
  // Parallel segments and those of zero length end here, which keeps the divisions by det and by
  // the lengths below away from zero. Collinear overlaps must be caught beforehand, as
  // IntersectSegments does through its end tests.
  if (det == 0)
    return false;
  const long double t =
      (static_cast<long double>(e.Y) * f.X - static_cast<long double>(e.X) * f.Y) / det;
  const long double u =
      (static_cast<long double>(d.X) * f.Y - static_cast<long double>(d.Y) * f.X) / det;
  // The tolerance is a length while t and u are fractions, so it is divided by each segment's
  // length: 0.01 on a segment of length 10 becomes 0.001.
  const long double ta = static_cast<long double>(GeometTolerance) / DPointLength(d);
  const long double tb = static_cast<long double>(GeometTolerance) / DPointLength(e);
  if (t < -ta || t > 1 + ta || u < -tb || u > 1 + tb)
    return false;
  // What remains is at most one tolerance beyond an end. A crossing that close to an end, on
  // either side of it, is refused; one well inside both segments goes on.
  if (t <= ta || t >= 1 - ta || u <= tb || u >= 1 - tb)
    throw Exception(Cp1251("Допуск большой"));
  R = RoundedPoint(A1.X + t * d.X, A1.Y + t * d.Y);
  return true;
}

TDPoint PickNonSharedPoint(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                           const TDPoint& B2, const TDPoint& R1, const TDPoint& R2) {
  // B1 is tested first and A1 is the fallback, even if no end is shared. The comparison is exact,
  // so an arc result that was not snapped onto the shared end would not be recognised as that end.
  const TDPoint& shared = DPointsEqual(B1, A2) || DPointsEqual(B1, B2) ? B1 : A1;
  return DPointsEqual(R1, shared) ? R2 : R1;
}

int32_t IntersectSegments(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                          const TDPoint& B2, TDPoint& R1, TDPoint& R2) {
  CheckSegmentEndsApart(A1, B1, A2, B2);
  TCandidates found;
  TDPoint shared, x, y;
  // Contacts at ends are settled before a real crossing is tried, since IntersectSegmentsProper
  // raises for them. With a shared end, a second result means that the segments coincide or
  // overlap: (0,0)-(10,0) and (0,0)-(4,0) give (0,0) and (4,0).
  if (FindSharedEnd(A1, B1, A2, B2, shared, x, y)) {
    found.Add(shared);
    if (DPointsEqual(x, y)) {
      found.Add(x);
    } else {
      if (OnStraightSegment(x, shared, y))
        found.Add(x);
      if (OnStraightSegment(y, shared, x))
        found.Add(y);
    }
  } else {
    // Each end is tested against the other segment. One hit is a T contact; a collinear overlap
    // gives two, as (0,0)-(10,0) with (5,0)-(15,0) gives (10,0) and (5,0).
    if (OnStraightSegment(A1, A2, B2))
      found.Add(A1);
    if (OnStraightSegment(B1, A2, B2))
      found.Add(B1);
    if (OnStraightSegment(A2, A1, B1))
      found.Add(A2);
    if (OnStraightSegment(B2, A1, B1))
      found.Add(B2);
  }
  if (found.Count() > 0)
    return found.Deliver(R1, R2);
  return IntersectSegmentsProper(A1, B1, A2, B2, R1) ? 1 : 0;
}

bool IntersectSegmentsPoint(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                            const TDPoint& B2, TDPoint& P) {
  TDPoint r1, r2;
  const int32_t count = IntersectSegments(A1, B1, A2, B2, r1, r2);
  return SinglePoint(count, A1, B1, A2, B2, r1, r2, P);
}

int32_t IntersectLineWithArcMy(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                               const TDPoint& B2, double Bulge, TDPoint& R1, TDPoint& R2) {
  // Work in the frame of the straight segment: it lies on the local x axis from 0 to L.
  TCoordSys frame;
  // A1 and B1 must differ here. IntersectLineWithArc ensures that through its end check; a direct
  // caller has to do so itself.
  frame.InitPoints(A1, B1);
  TDPoint localB1, a, b;
  frame.WorldToLocal(B1, localB1);
  frame.WorldToLocal(A2, a);
  frame.WorldToLocal(B2, b);
  const double L = localB1.X;

  TArc arc;
  arc.Start = a;
  if (!GetCenter2(a, b, Bulge, arc.Sweep, arc.Center))
    throw Exception("IntersectLineWithArcMy: GetCenter2 failed");
  const TDPoint& c = arc.Center;
  const double r = DPointDistance(c, a);
  const double tol = GeometTolerance;

  TCandidates found;
  auto tryX = [&](double x) {
    // Accepts x up to one tolerance beyond either end of the segment, then requires the point to
    // lie within the arc's sweep. The result is turned back to world coordinates before it is
    // stored.
    if (-tol <= x && x <= L + static_cast<long double>(tol) && arc.Contains(DPoint(x, 0))) {
      TDPoint world;
      frame.LocalToWorld(DPoint(x, 0), world);
      found.Add(world);
    }
  };
  // |c.Y| is the distance from the centre to the line. The tangent test must come before the sign
  // of D: with r = 5, c.Y = 5.005 and a tolerance of 0.01, D is negative although the line counts
  // as touching.
  if (std::fabs(static_cast<long double>(r) - std::fabs(c.Y)) < tol) {
    tryX(c.X); // tangent: the foot of the perpendicular from the centre
  } else {
    const long double D = static_cast<long double>(r) * r - static_cast<long double>(c.Y) * c.Y;
    if (D < 0)
      return 0;
    // Half the chord the line cuts from the circle. With the centre at (5,3) and r = 5, D = 16 and
    // s = 4, so x is 1 and 9.
    const long double s = std::sqrt(D);
    tryX(static_cast<double>(c.X - s));
    tryX(static_cast<double>(c.X + s));
  }
  return found.Deliver(R1, R2);
}

int32_t IntersectLineWithArc(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                             const TDPoint& B2, double Bulge, TDPoint& R1, TDPoint& R2) {
  // The check comes first so that the core gets segments with distinct ends; the snapping comes
  // last so that results near an end become that end exactly.
  CheckSegmentEndsApart(A1, B1, A2, B2);
  const int32_t count = IntersectLineWithArcMy(A1, B1, A2, B2, Bulge, R1, R2);
  CheckResult3(A1, B1, A2, B2, count, R1, R2);
  return count;
}

bool IntersectLineWithArcPoint(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                               const TDPoint& B2, double Bulge, TDPoint& P) {
  TDPoint r1, r2;
  const int32_t count = IntersectLineWithArc(A1, B1, A2, B2, Bulge, r1, r2);
  return SinglePoint(count, A1, B1, A2, B2, r1, r2, P);
}

int32_t IntersectArcsMy(const TDPoint& A1, const TDPoint& B1, double Bulge1, const TDPoint& A2,
                        const TDPoint& B2, double Bulge2, TDPoint& R1, TDPoint& R2) {
  TArc arc1, arc2;
  arc1.Start = A1;
  arc2.Start = A2;
  if (!GetCenter2(A1, B1, Bulge1, arc1.Sweep, arc1.Center) ||
      !GetCenter2(A2, B2, Bulge2, arc2.Sweep, arc2.Center))
    throw Exception("IntersectArcsMy: GetCenter2 failed");
  const TDPoint& c1 = arc1.Center;
  const TDPoint& c2 = arc2.Center;
  const long double r1 = DPointDistance(c1, A1);
  const long double r2 = DPointDistance(c2, A2);
  const long double d = DPointDistance(c1, c2);
  const double tol = GeometTolerance;

  TCandidates found;
  // The points come from full circles, so each one must also lie within both sweeps.
  auto addIfOnBoth = [&](const TDPoint& P) {
    if (arc1.Contains(P) && arc2.Contains(P))
      found.Add(P);
  };
  // Covers circles touching from outside (d near r1 + r2), from inside (d near the difference of
  // the radii) and, when d is below the tolerance, circles taken as one.
  if (std::fabs(d - (r1 + r2)) < tol || std::fabs(d - std::fabs(r1 - r2)) < tol) {
    if (d >= tol) {
      // Touching circles: the one candidate, taken on the larger circle.
      if (r1 >= r2)
        addIfOnBoth(RoundedPoint(c1.X + r1 * (c2.X - c1.X) / d, c1.Y + r1 * (c2.Y - c1.Y) / d));
      else
        addIfOnBoth(RoundedPoint(c2.X + r2 * (c1.X - c2.X) / d, c2.Y + r2 * (c1.Y - c2.Y) / d));
    } else {
      // One circle: the arcs meet only at ends.
      TDPoint shared, x, y;
      if (FindSharedEnd(A1, B1, A2, B2, shared, x, y)) {
        found.Add(shared);
        if (DPointsEqual(x, y)) {
          found.Add(x);
        } else {
          // y belongs to the second arc and x to the first, so each is tested against the other
          // arc.
          if (arc1.Contains(y))
            found.Add(y);
          if (arc2.Contains(x))
            found.Add(x);
        }
      } else {
        if (arc1.Contains(A2))
          found.Add(A2);
        if (arc1.Contains(B2))
          found.Add(B2);
        if (arc2.Contains(A1))
          found.Add(A1);
        if (arc2.Contains(B1))
          found.Add(B1);
      }
    }
  } else {
    // Circles too far apart, or one inside the other. With a positive tolerance, equal centres
    // cannot pass this point, so the divisions by d are sound.
    if (d > r1 + r2 || r2 > d + r1 || r1 > d + r2)
      return 0;
    // a is the distance from c1 along the line of centres to the common chord, h half that chord.
    // Centres (0,0) and (6,0) with both radii 5 give a = 3, h = 4 and the points (3,-4) and (3,4).
    const long double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const long double ux = (c2.X - c1.X) / d;
    const long double uy = (c2.Y - c1.Y) / d;
    const long double mx = c1.X + a * ux;
    const long double my = c1.Y + a * uy;
    const long double h = std::sqrt(r1 * r1 - a * a);
    // n = (uy, -ux)
    addIfOnBoth(RoundedPoint(mx + h * uy, my - h * ux));
    addIfOnBoth(RoundedPoint(mx - h * uy, my + h * ux));
  }
  return found.Deliver(R1, R2);
}

int32_t IntersectArcs(const TDPoint& A1, const TDPoint& B1, double Bulge1, const TDPoint& A2,
                      const TDPoint& B2, double Bulge2, TDPoint& R1, TDPoint& R2) {
  CheckSegmentEndsApart(A1, B1, A2, B2);
  const int32_t count = IntersectArcsMy(A1, B1, Bulge1, A2, B2, Bulge2, R1, R2);
  CheckResult3(A1, B1, A2, B2, count, R1, R2);
  return count;
}

bool IntersectArcsPoint(const TDPoint& A1, const TDPoint& B1, double Bulge1, const TDPoint& A2,
                        const TDPoint& B2, double Bulge2, TDPoint& P) {
  TDPoint r1, r2;
  const int32_t count = IntersectArcs(A1, B1, Bulge1, A2, B2, Bulge2, r1, r2);
  return SinglePoint(count, A1, B1, A2, B2, r1, r2, P);
}

bool IntersectGSegments(const TGSegment& S1, const TGSegment& S2, TDPoint& P) {
  // Any non-zero Kind counts as an arc unless its bulge is below the limit; such a flat arc is
  // treated as its chord instead of a circle of huge radius.
  auto isArc = [](const TGSegment& S) {
    return S.Kind != 0 && !(std::fabs(S.Bulge) < MinIntersectArcBulge);
  };
  const bool arc1 = isArc(S1);
  const bool arc2 = isArc(S2);
  if (!arc1 && !arc2)
    return IntersectSegmentsPoint(S1.A, S1.B, S2.A, S2.B, P);
  if (arc1 && arc2)
    return IntersectArcsPoint(S1.A, S1.B, S1.Bulge, S2.A, S2.B, S2.Bulge, P);
  // The straight segment goes first, so its shared end is the one set aside.
  if (arc2)
    return IntersectLineWithArcPoint(S1.A, S1.B, S2.A, S2.B, S2.Bulge, P);
  return IntersectLineWithArcPoint(S2.A, S2.B, S1.A, S1.B, S1.Bulge, P);
}

void GSegmentBounds(const TGSegment& S, TDRect& Bounds) {
  TArcSegment seg;
  seg.Start = S.A;
  seg.End = S.B;
  seg.Bulge = S.Bulge;
  // An arc without a centre (bulge not above the straight threshold, or equal ends) is bounded
  // by its ends.
  if (S.Kind == 0 || S.Bulge == 0 || !GetCenter2(S.A, S.B, S.Bulge, seg.Sweep, seg.Center)) {
    DRectFromPoints(Bounds, S.A, S.B);
  } else {
    seg.Radius = DPointDistance(seg.Center, S.A);
    ArcSegmentBounds(seg, Bounds);
  }
  DRectNormalize(Bounds);
}
