// Double-precision plane geometry: points as vectors, axis-parallel rectangles, bulge arcs,
// a local frame and the process-wide geometric tolerance.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct TDPoint {
  double X = 0;
  double Y = 0;
};

// Always kept normalised (XMin <= XMax, YMin <= YMax) by the routines that build it.
struct TDRect {
  double XMin = 0;
  double YMin = 0;
  double XMax = 0;
  double YMax = 0;
};

// An arc whose bulge magnitude is at most this is straight.
constexpr double MaxStraightBulge = 1e-15;

// Absolute tolerance of the tolerant tests (end snapping, arc ends, intersections). The contour
// check sets it per contour; nothing in the geometry writes it.
extern double GeometTolerance;

// Local Cartesian frame: x from Origin toward Second, y turned +90 degrees, lengths unscaled.
// With UseVector set the transforms use DX, DY and Len, otherwise Cos and Sin.
struct TCoordSys {
  bool UseVector = false;
  long double DX = 0;
  long double DY = 0;
  long double Len = 0;
  TDPoint Origin;
  TDPoint Second;
  long double Sin = 0;
  long double Cos = 0;

  // P1 and P2 must differ: equal points fail an assertion (EAssertionFailed).
  void InitPoints(const TDPoint& P1, const TDPoint& P2);
  void WorldToLocal(const TDPoint& P, TDPoint& L) const;
  void LocalToWorld(const TDPoint& L, TDPoint& P) const;
};

// Points and vectors.
TDPoint DPoint(double X, double Y);
void DPointAdd(const TDPoint& A, const TDPoint& B, TDPoint& R);
void DPointSub(const TDPoint& A, const TDPoint& B, TDPoint& R);
void DPointMul(const TDPoint& P, TDPoint& R, double K);
double DPointDot(const TDPoint& A, const TDPoint& B);
double DPointLength(const TDPoint& V);
// V must not be the zero vector.
void DPointNormalize(const TDPoint& V, TDPoint& R);
bool DPointsEqual(const TDPoint& A, const TDPoint& B);
double DPointDistance(const TDPoint& A, const TDPoint& B);
// Within a square of half-side Tol, not a circle.
bool DPointsNear(const TDPoint& A, const TDPoint& B, double Tol);
// Direction of B - A in [0, 2pi); 0 when A = B.
double VectorAngle(const TDPoint& A, const TDPoint& B);

// Rectangles.
void DRectFromPoints(TDRect& R, const TDPoint& A, const TDPoint& B);
// An empty list leaves R as it was.
void DRectOfPoints(TDRect& R, std::span<const TDPoint> Points);
void DRectUnion(TDRect& R, const TDRect& S);
void DRectInclude(TDRect& R, const TDRect& S);
inline void DRectIncludePoint(TDRect& R, const TDPoint& P) {
  if (P.X < R.XMin)
    R.XMin = P.X;
  if (P.X > R.XMax)
    R.XMax = P.X;
  if (P.Y < R.YMin)
    R.YMin = P.Y;
  if (P.Y > R.YMax)
    R.YMax = P.Y;
}
// Closed overlap: rectangles that only touch intersect.
bool DRectsIntersect(const TDRect& A, const TDRect& B);
void DRectInflate(TDRect& R, double DX, double DY);
void DRectNormalize(TDRect& R);

// Arcs and tolerant tests.
// Centre and signed sweep of the arc P1-P2 with the given bulge; False (outputs untouched) for a
// straight bulge or equal ends.
bool GetCenter2(const TDPoint& P1, const TDPoint& P2, double Bulge, double& Sweep, TDPoint& Center);
bool AngleInSweep(double Angle, double Start, double Sweep);
// Raises Exception "arc: delta = 0" for a zero sweep.
bool AngleOnArc(const TDPoint& Center, const TDPoint& ArcStart, const TDPoint& P, double Sweep);
bool SnapToNearestPoint(const std::array<TDPoint, 4>& Points, TDPoint& P, double Tol);
// Snaps the Count (0..2) intersection results of segments A1-B1 and A2-B2 to their ends;
// raises when two results end up on one point.
void CheckResult3(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2, const TDPoint& B2,
                  int32_t Count, TDPoint& R1, TDPoint& R2);
