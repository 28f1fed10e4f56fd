/*
 * Plane geometry on points, rectangles and arcs, worked out mostly in long double and stored as
 * double. GetCenter2 turns two ends and a bulge into a centre and a signed sweep by way of
 * TCoordSys, a frame laid along a pair of points. AngleInSweep and AngleOnArc test directions
 * against such a sweep, and CheckResult3 snaps results to segment ends. AngleOnArc and
 * CheckResult3 share GeometTolerance, which is 0 until it is set.
 */
#include "Libraries/DiZor/Geomet.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <utility>

double GeometTolerance = 0;

namespace {

constexpr long double Pi = 3.14159265358979323846264338327950288L;
constexpr long double TwoPi = 2 * Pi;
// Above this bulge the closed form of the centre height is exact enough; up to it the
// arc tangent form keeps precision for flat arcs.
constexpr double FlatBulge = 0.01;

} // namespace

void TCoordSys::InitPoints(const TDPoint& P1, const TDPoint& P2) {
  Origin = P1;
  Second = P2;
  DX = static_cast<long double>(P2.X) - P1.X;
  DY = static_cast<long double>(P2.Y) - P1.Y;
  const long double s = DX * DX + DY * DY;
  // Equal points give no direction and would divide by zero below.
  Assert(s > 0, "Geomet", 2823);
  // Makes the conversions multiply by DX and DY and divide by Len once, instead of using the
  // already rounded Sin and Cos.
  UseVector = true;
  Len = std::sqrt(s);
  Sin = DY / Len;
  Cos = DX / Len;
}

// Local X runs from Origin towards Second and local Y to the left of it: with Origin (1, 1) and
// Second (1, 3), the point (-1, 2) becomes (1, 2).
void TCoordSys::WorldToLocal(const TDPoint& P, TDPoint& L) const {
  const double dx = static_cast<double>(static_cast<long double>(P.X) - Origin.X);
  const double dy = static_cast<double>(static_cast<long double>(P.Y) - Origin.Y);
  if (UseVector) {
    L.X = static_cast<double>((DX * dx + DY * dy) / Len);
    L.Y = static_cast<double>((-dx * DY + DX * dy) / Len);
  } else {
    L.X = static_cast<double>(Cos * dx + Sin * dy);
    L.Y = static_cast<double>(-dx * Sin + Cos * dy);
  }
}

void TCoordSys::LocalToWorld(const TDPoint& L, TDPoint& P) const {
  if (UseVector) {
    P.X = static_cast<double>((DX * L.X - DY * L.Y) / Len + Origin.X);
    P.Y = static_cast<double>((DY * L.X + DX * L.Y) / Len + Origin.Y);
  } else {
    P.X = static_cast<double>(Cos * L.X - Sin * L.Y + Origin.X);
    P.Y = static_cast<double>(Sin * L.X + Cos * L.Y + Origin.Y);
  }
}

TDPoint DPoint(double X, double Y) {
  return TDPoint{X, Y};
}

// Like every routine here these compute in extended precision and round when storing, which now
// and then differs from a plain 64-bit operation in the last bit (a double rounding).
void DPointAdd(const TDPoint& A, const TDPoint& B, TDPoint& R) {
  R.X = static_cast<double>(static_cast<long double>(A.X) + B.X);
  R.Y = static_cast<double>(static_cast<long double>(A.Y) + B.Y);
}

void DPointSub(const TDPoint& A, const TDPoint& B, TDPoint& R) {
  R.X = static_cast<double>(static_cast<long double>(A.X) - B.X);
  R.Y = static_cast<double>(static_cast<long double>(A.Y) - B.Y);
}

void DPointMul(const TDPoint& P, TDPoint& R, double K) {
  R.X = static_cast<double>(static_cast<long double>(P.X) * K);
  R.Y = static_cast<double>(static_cast<long double>(P.Y) * K);
}

double DPointDot(const TDPoint& A, const TDPoint& B) {
  return static_cast<double>(static_cast<long double>(A.X) * B.X +
                             static_cast<long double>(A.Y) * B.Y);
}

double DPointLength(const TDPoint& V) {
  return static_cast<double>(std::sqrt(static_cast<long double>(DPointDot(V, V))));
}

void DPointNormalize(const TDPoint& V, TDPoint& R) {
  // V must not be the zero vector, for which 0 / 0 gives NaN.
  const long double len = DPointLength(V);
  R.X = static_cast<double>(V.X / len);
  R.Y = static_cast<double>(V.Y / len);
}

bool DPointsEqual(const TDPoint& A, const TDPoint& B) {
  return A.X == B.X && A.Y == B.Y;
}

double DPointDistance(const TDPoint& A, const TDPoint& B) {
  const long double dx = static_cast<long double>(A.X) - B.X;
  const long double dy = static_cast<long double>(A.Y) - B.Y;
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

bool DPointsNear(const TDPoint& A, const TDPoint& B, double Tol) {
  return std::fabs(static_cast<long double>(A.X) - B.X) <= Tol &&
         std::fabs(static_cast<long double>(A.Y) - B.Y) <= Tol;
}

double VectorAngle(const TDPoint& A, const TDPoint& B) {
  const long double dy = static_cast<long double>(B.Y) - A.Y;
  const long double dx = static_cast<long double>(B.X) - A.X;
  double a = static_cast<double>(std::atan2(dy, dx));
  // atan2 answers from -pi to pi; negative results move up a full turn, so direction (0, -1) gives
  // 3pi/2. A tiny negative angle can round to 2pi itself.
  if (a < 0)
    a = static_cast<double>(a + TwoPi);
  return a;
}

void DRectFromPoints(TDRect& R, const TDPoint& A, const TDPoint& B) {
  R = TDRect{A.X, A.Y, B.X, B.Y};
  DRectNormalize(R);
}

void DRectOfPoints(TDRect& R, std::span<const TDPoint> Points) {
  // An empty span leaves R as it was.
  if (Points.empty())
    return;
  R = TDRect{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
  for (const TDPoint& p : Points.subspan(1))
    DRectIncludePoint(R, p);
}

void DRectUnion(TDRect& R, const TDRect& S) {
  if (S.XMin < R.XMin)
    R.XMin = S.XMin;
  if (S.XMax > R.XMax)
    R.XMax = S.XMax;
  if (S.YMin < R.YMin)
    R.YMin = S.YMin;
  if (S.YMax > R.YMax)
    R.YMax = S.YMax;
}

void DRectInclude(TDRect& R, const TDRect& S) {
  DRectUnion(R, S);
}

bool DRectsIntersect(const TDRect& A, const TDRect& B) {
  // Edges count as part of a rectangle, so two that merely touch intersect.
  return A.XMin <= B.XMax && A.YMin <= B.YMax && A.XMax >= B.XMin && A.YMax >= B.YMin;
}

void DRectInflate(TDRect& R, double DX, double DY) {
  R.XMin -= DX;
  R.XMax += DX;
  R.YMin -= DY;
  R.YMax += DY;
}

void DRectNormalize(TDRect& R) {
  if (R.XMin > R.XMax)
    std::swap(R.XMin, R.XMax);
  if (R.YMin > R.YMax)
    std::swap(R.YMin, R.YMax);
}

// Finds the centre in a frame along the chord, at half its length e and height h, then measures
// the sweep in a frame from the centre to P1. Ends (0, 0) and (2, 0) with Bulge 0.5 give e = 1, h
// = 0.75, centre (1, 0.75) and a sweep of about 1.85; Bulge -0.5 mirrors this to h = -0.75 and
// -1.85. On false, Sweep and Center are not written.
bool GetCenter2(const TDPoint& P1, const TDPoint& P2, double Bulge, double& Sweep,
                TDPoint& Center) {
  if (std::fabs(Bulge) <= MaxStraightBulge || DPointsEqual(P1, P2))
    return false;

  TCoordSys chord;
  chord.InitPoints(P1, P2);
  TDPoint local;
  chord.WorldToLocal(P2, local);
  const long double e = static_cast<long double>(local.X) / 2;

  // Both forms give e * cot(theta / 2).
  const long double b = Bulge;
  long double h;
  if (std::fabs(Bulge) > FlatBulge) {
    h = e * (1 - b * b) / (2 * b);
  } else {
    long double t = 2 * std::atan(-b);
    // The shift by pi/2 turns the tangent into a cotangent: b = 0.005 gives t of about -0.01,
    // shifted to about 1.561, and h is about 100 * e.
    if (t > 0)
      t -= Pi / 2;
    else
      t += Pi / 2;
    h = e * std::tan(t);
  }
  chord.LocalToWorld(DPoint(static_cast<double>(e), static_cast<double>(h)), Center);

  TCoordSys radial;
  radial.InitPoints(Center, P1);
  radial.WorldToLocal(P2, local);
  const double phi = VectorAngle(TDPoint{0, 0}, local);

  Sweep = phi;
  // The two steps together leave phi as it is for a positive bulge and give phi - 2pi for a
  // negative one, so the sweep has the sign of the bulge.
  if (Bulge > 0)
    Sweep = static_cast<double>(Sweep - TwoPi);
  if (Sweep > 0)
    Sweep = static_cast<double>(Sweep - TwoPi);
  else
    Sweep = static_cast<double>(Sweep + TwoPi);
  return true;
}

bool AngleInSweep(double Angle, double Start, double Sweep) {
  const double end = static_cast<double>(static_cast<long double>(Start) + Sweep);
  const double lo = Sweep > 0 ? Start : end;
  const double hi = Sweep > 0 ? end : Start;
  auto inside = [lo, hi](long double a) { return lo <= a && a <= hi; };
  const long double a = Angle;
  // The interval may reach past 2pi or below 0, so the angle is also tried a turn up and down.
  // Start 3pi/2 with sweep pi ends at 5pi/2, and angle 0 is found as 2pi.
  return inside(a) || inside(a + TwoPi) || inside(a - TwoPi);
}

bool AngleOnArc(const TDPoint& Center, const TDPoint& ArcStart, const TDPoint& P, double Sweep) {
  const double r = DPointDistance(Center, ArcStart);
  // Turns the distance tolerance into an angle: 0.5 at radius 100 is 0.005 radians. The radius
  // must not be 0.
  const long double tau = static_cast<long double>(GeometTolerance) / r;
  // The ends stay in extended precision: rounding a1 would pull an arc that ends exactly at
  // direction 0 (a1 = 2pi) below 2pi and lose that end.
  long double a0 = VectorAngle(Center, ArcStart);
  const double ap = VectorAngle(Center, P);
  long double a1 = a0 + Sweep;
  if (Sweep == 0)
    throw Exception("arc: delta = 0");
  if (Sweep < 0)
    std::swap(a0, a1);
  // A negative sweep can put the lower end below 0, while ap is not negative; both ends move up
  // together to keep the sweep.
  if (a0 < 0) {
    a0 += TwoPi;
    a1 += TwoPi;
  }
  if (a1 < TwoPi)
    return a0 - tau <= ap && ap <= a1 + tau;
  // The interval passes 2pi; the tolerance does not wrap around 0 at its lower end.
  if (ap >= a0 - tau)
    return true;
  // Catches directions behind the 2pi crossing: on an arc from 3pi/2 to 5pi/2, ap = pi/4 counts as
  // 9pi/4 and lies inside.
  return ap + TwoPi <= a1 + tau;
}

bool SnapToNearestPoint(const std::array<TDPoint, 4>& Points, TDPoint& P, double Tol) {
  std::size_t best = 0;
  double bestDistance = DPointDistance(Points[0], P);
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const double d = DPointDistance(Points[i], P);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  // The nearest point is chosen by distance but accepted by the difference on each axis. If it is
  // refused, P stays unchanged; of equally near points the first wins.
  if (!DPointsNear(Points[best], P, Tol))
    return false;
  P = Points[best];
  return true;
}

// Count tells how many of R1 and R2 hold a result; the others are not touched.
void CheckResult3(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2, const TDPoint& B2,
                  int32_t Count, TDPoint& R1, TDPoint& R2) {
  if (Count < 1)
    return;
  const std::array<TDPoint, 4> ends{A1, B1, A2, B2};
  SnapToNearestPoint(ends, R1, GeometTolerance);
  if (Count < 2)
    return;
  SnapToNearestPoint(ends, R2, GeometTolerance);
  // Two results must remain distinct, so both snapping to one end raises, as do two that were
  // equal from the start.
  if (DPointsEqual(R1, R2))
    throw Exception(Cp1251("CheckResult3: Точки склеелись"));
}
