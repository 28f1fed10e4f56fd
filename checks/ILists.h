// Typed lists of points, rectangles and graph edge briefs over the record list, with the compare
// rules that decide when two records count as the same. All of them stay unsorted: Add appends
// and IndexOf scans from the first record.
#pragma once

#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/RecLists.h"

#include <cstdint>

// One edge of the check graph, by the indexes of its end vertices in the graph's vertex list.
struct TGConnectBrief {
  int32_t V1 = 0;
  int32_t V2 = 0;
  uint8_t Kind = 0; // 0 straight, 1 arc
  double Bulge = 0; // only meaningful for an arc
};

// Two arc briefs whose bulges differ by less than this are the same edge for the tolerant compare.
// The difference is taken in extended precision: rounded to 64 bits, the difference of two bulges
// of opposite signs may reach the tolerance when it is in fact below it.
constexpr long double ConnectBriefBulgeTolerance = 1e-9L;

// The compare routines answer 0 for equal and 1 for different; they define no order. Floating
// point equality holds: 0.0 equals -0.0 and a NaN equals nothing, itself included.
int32_t CompareDPoints(const TDPoint& P1, const TDPoint& P2);
// Different vertices or kinds: 1. Straight: 0 whatever the bulges. Arc: 0 when the bulges are
// equal or closer than ConnectBriefBulgeTolerance. Any other kind: 1, even for identical briefs.
int32_t CompareConnectBriefs(const TGConnectBrief& B1, const TGConnectBrief& B2);
// As CompareConnectBriefs, but arcs need equal bulges.
int32_t CompareConnectBriefsStrict(const TGConnectBrief& B1, const TGConnectBrief& B2);
// Adapters to the record list's compare callback.
int32_t CompareConnectBriefsProc(const void* P1, const void* P2);
int32_t CompareConnectBriefsStrictProc(const void* P1, const void* P2);

// The same edge walked the other way; an arc's bulge changes sign, any other kind's bulge in
// Reversed is left as it was. Brief and Reversed may be the same record.
void ReverseConnectBrief(const TGConnectBrief& Brief, TGConnectBrief& Reversed);

// Points compared exactly.
class TTDPointList : public TRecList {
public:
  TTDPointList();

  void GetItem(int32_t Index, TDPoint& Item) const;
  int32_t Add(const TDPoint& Item);
  int32_t IndexOf(const TDPoint& Item) const;
};

// Rectangles; never searched, so the record list's bytes compare stands.
class TTDRectList : public TRecList {
public:
  TTDRectList();

  void GetItem(int32_t Index, TDRect& Item) const;
  int32_t Add(const TDRect& Item);
};

// Edge briefs under the tolerant compare.
class TGConnectBriefList : public TRecList {
public:
  TGConnectBriefList();

  void GetItem(int32_t Index, TGConnectBrief& Item) const;
  int32_t Add(const TGConnectBrief& Item);
  int32_t IndexOf(const TGConnectBrief& Item) const;
};

// Edge briefs under the exact compare.
class TGConnectBriefListStrict : public TGConnectBriefList {
public:
  TGConnectBriefListStrict();
};
