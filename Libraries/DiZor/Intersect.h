// Intersection of two contour segments, straight or bulge arcs, under GeometTolerance, and the
// bounding rectangle of one segment.
//
// Each pairing of segment kinds has three layers: a core that returns the count (0 to 2) of
// results in R1, R2; a guarded variant that first rejects ends the tolerance cannot separate
// and afterwards snaps the results onto the segment ends; and a single-point variant that,
// for two results, drops the end both segments share. Configurations that the tolerance cannot
// decide raise an Exception with a fixed text rather than returning a guess.
#pragma once

#include "Libraries/DiZor/Geomet.h"

#include <cstdint>

// One contour segment; Bulge is read only for an arc.
struct TGSegment {
  TDPoint A;
  TDPoint B;
  uint8_t Kind = 0; // 0 straight, 1 arc
  double Bulge = 0;
};

// IntersectGSegments takes an arc whose bulge magnitude is below this for straight.
constexpr double MinIntersectArcBulge = 1e-9;

// Raises "Точки расположены близко" when a segment is no longer than the tolerance or two ends
// of different segments are within it without being equal.
void CheckSegmentEndsApart(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                           const TDPoint& B2);
// True with the distance from P to the line A-B when P's foot lies strictly inside A-B;
// Dist is left alone otherwise. Raises "Вырожденная прямая" for A = B.
bool DistanceToSegmentLine(const TDPoint& P, const TDPoint& A, const TDPoint& B, double& Dist);
// Crossing of two straight segments that share nothing; raises "Допуск большой" for a
// crossing inside the tolerance band at an end.
bool IntersectSegmentsProper(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                             const TDPoint& B2, TDPoint& R);
// Of two results, the one that is not the end both segments share.
TDPoint PickNonSharedPoint(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                           const TDPoint& B2, const TDPoint& R1, const TDPoint& R2);

// Straight with straight (guarded, not snapped).
int32_t IntersectSegments(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                          const TDPoint& B2, TDPoint& R1, TDPoint& R2);
bool IntersectSegmentsPoint(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                            const TDPoint& B2, TDPoint& P);

// Straight segment A1-B1 with the arc A2-B2.
int32_t IntersectLineWithArcMy(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                               const TDPoint& B2, double Bulge, TDPoint& R1, TDPoint& R2);
int32_t IntersectLineWithArc(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                             const TDPoint& B2, double Bulge, TDPoint& R1, TDPoint& R2);
bool IntersectLineWithArcPoint(const TDPoint& A1, const TDPoint& B1, const TDPoint& A2,
                               const TDPoint& B2, double Bulge, TDPoint& P);

// Arc with arc.
int32_t IntersectArcsMy(const TDPoint& A1, const TDPoint& B1, double Bulge1, const TDPoint& A2,
                        const TDPoint& B2, double Bulge2, TDPoint& R1, TDPoint& R2);
int32_t IntersectArcs(const TDPoint& A1, const TDPoint& B1, double Bulge1, const TDPoint& A2,
                      const TDPoint& B2, double Bulge2, TDPoint& R1, TDPoint& R2);
bool IntersectArcsPoint(const TDPoint& A1, const TDPoint& B1, double Bulge1, const TDPoint& A2,
                        const TDPoint& B2, double Bulge2, TDPoint& P);

// One meeting point of two contour segments of either kind.
bool IntersectGSegments(const TGSegment& S1, const TGSegment& S2, TDPoint& P);
// Normalised bounding rectangle of a segment, arcs included.
void GSegmentBounds(const TGSegment& S, TDRect& Bounds);
