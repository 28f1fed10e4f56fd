/*
 * Defines when two points or two edge briefs are equal and builds the typed lists on those rules.
 * Each constructor gives TRecList its record size and, except for rectangles, a compare adapter
 * that casts raw record pointers back to their type. The tolerant and the exact brief compare
 * share one helper for vertices and kind, and part only over the bulges of arcs.
 */
#include "checks/ILists.h"

#include <cmath>

namespace {

int32_t CompareDPointsProc(const void* P1, const void* P2) {
  return CompareDPoints(*static_cast<const TDPoint*>(P1), *static_cast<const TDPoint*>(P2));
}

// Steps 1 and 2 of both compares; the answer, or -1 when only the bulges of two arcs decide.
int32_t CompareBriefEnds(const TGConnectBrief& B1, const TGConnectBrief& B2) {
  // Direction counts: 3 to 5 and 5 to 3 differ, so finding an edge either way also takes a look-up
  // of its reverse.
  if (B1.V1 != B2.V1 || B1.V2 != B2.V2 || B1.Kind != B2.Kind)
    return 1;
  if (B1.Kind == 0)
    return 0;
  if (B1.Kind != 1)
    return 1;
  return -1;
}

} // namespace

int32_t CompareDPoints(const TDPoint& P1, const TDPoint& P2) {
  return P1.X == P2.X && P1.Y == P2.Y ? 0 : 1;
}

int32_t CompareConnectBriefs(const TGConnectBrief& B1, const TGConnectBrief& B2) {
  const int32_t ends = CompareBriefEnds(B1, B2);
  if (ends >= 0)
    return ends;
  if (B1.Bulge == B2.Bulge) // also two equal infinite bulges, whose difference is a NaN
    return 0;
  // Widening one operand makes the subtraction itself run in long double. The tolerance does not
  // chain: of the bulges 0, 0.8e-9 and 1.6e-9 the neighbours match but the outer two do not, so
  // which record a search finds can depend on list order. A NaN bulge fails the test and gives 1.
  const long double difference = static_cast<long double>(B1.Bulge) - B2.Bulge;
  return std::fabs(difference) < ConnectBriefBulgeTolerance ? 0 : 1;
}

int32_t CompareConnectBriefsStrict(const TGConnectBrief& B1, const TGConnectBrief& B2) {
  const int32_t ends = CompareBriefEnds(B1, B2);
  if (ends >= 0)
    return ends;
  return B1.Bulge == B2.Bulge ? 0 : 1;
}

int32_t CompareConnectBriefsProc(const void* P1, const void* P2) {
  return CompareConnectBriefs(*static_cast<const TGConnectBrief*>(P1),
                              *static_cast<const TGConnectBrief*>(P2));
}

int32_t CompareConnectBriefsStrictProc(const void* P1, const void* P2) {
  return CompareConnectBriefsStrict(*static_cast<const TGConnectBrief*>(P1),
                                    *static_cast<const TGConnectBrief*>(P2));
}

void ReverseConnectBrief(const TGConnectBrief& Brief, TGConnectBrief& Reversed) {
  // A copy first: reversing a brief in place must not read the vertex it has just written.
  const TGConnectBrief source = Brief;
  Reversed.V1 = source.V2;
  Reversed.V2 = source.V1;
  Reversed.Kind = source.Kind;
  // An arc from 2 to 7 with bulge 0.4 becomes 7 to 2 with -0.4.
  if (source.Kind == 1)
    Reversed.Bulge = -source.Bulge;
}

// ---------------------------------------------------------------------------------------------

TTDPointList::TTDPointList() : TRecList(sizeof(TDPoint)) {
  // Sorting must stay off: a compare that answers 1 for two different points in either order
  // cannot guide a sort or a binary search.
  SetSorted(false);
  SetOnCompare(CompareDPointsProc);
}

void TTDPointList::GetItem(int32_t Index, TDPoint& Item) const {
  Item = *static_cast<const TDPoint*>(TRecList::GetItem(Index));
}

int32_t TTDPointList::Add(const TDPoint& Item) {
  return TRecList::Add(&Item);
}

int32_t TTDPointList::IndexOf(const TDPoint& Item) const {
  return TRecList::IndexOf(&Item);
}

TTDRectList::TTDRectList() : TRecList(sizeof(TDRect)) {
  SetSorted(false);
}

void TTDRectList::GetItem(int32_t Index, TDRect& Item) const {
  Item = *static_cast<const TDRect*>(TRecList::GetItem(Index));
}

int32_t TTDRectList::Add(const TDRect& Item) {
  return TRecList::Add(&Item);
}

TGConnectBriefList::TGConnectBriefList() : TRecList(sizeof(TGConnectBrief)) {
  SetSorted(false);
  SetOnCompare(CompareConnectBriefsProc);
}

void TGConnectBriefList::GetItem(int32_t Index, TGConnectBrief& Item) const {
  Item = *static_cast<const TGConnectBrief*>(TRecList::GetItem(Index));
}

int32_t TGConnectBriefList::Add(const TGConnectBrief& Item) {
  return TRecList::Add(&Item);
}

int32_t TGConnectBriefList::IndexOf(const TGConnectBrief& Item) const {
  return TRecList::IndexOf(&Item);
}

TGConnectBriefListStrict::TGConnectBriefListStrict() {
  // The base constructor has already installed the tolerant compare; replacing it here makes the
  // inherited IndexOf exact.
  SetOnCompare(CompareConnectBriefsStrictProc);
}
