// The indexes that keep the contour check graph near O(n log n) on rings of a million vertices
// while it gives, error for error, the answers of the plain lists it is specified with: exact
// look-ups by hashing, the near-vertices test on a grid, the pairs of edges whose boxes meet from
// a static R-tree, and a proof that two straight edges far apart cannot meet.
#pragma once

#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/Intersect.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// Open-addressing table from 32-bit hashes to record indexes; the records stay with the caller,
// who decides equality. A key whose equality never holds (a NaN) may be stored and is simply
// never matched.
class THashIndex {
public:
  void Reserve(int32_t count);
  void Insert(uint32_t hash, int32_t index);
  // Calls Visit(index) for every stored index of this hash, until it answers true; the answer is
  // whether one did.
  template <class F> bool Find(uint32_t hash, F visit) const {
    if (FSlots.empty())
      return false;
    for (uint32_t slot = hash & FMask;; slot = (slot + 1) & FMask) {
      const TSlot& s = FSlots[slot];
      if (s.Index < 0)
        return false;
      if (s.Hash == hash && visit(s.Index))
        return true;
    }
  }

private:
  struct TSlot {
    uint32_t Hash;
    int32_t Index;
  };
  void Grow(size_t capacity);

  std::vector<TSlot> FSlots;
  uint32_t FMask = 0;
  int32_t FCount = 0;
};

// Hashes that agree with floating-point equality: 0.0 and -0.0 hash alike.
uint32_t DPointHash(const TDPoint& P);
uint32_t ConnectBriefHash(int32_t V1, int32_t V2, uint8_t Kind, double Bulge);

// True when two of the points lie closer together than Tol by DPointDistance. Cells of a few
// tolerances wide hold only a handful of points that are pairwise apart, so each point is
// compared with its own cell and, near a border, the neighbouring ones: O(n) on a hash grid.
bool PointsCloserThan(std::span<const TDPoint> Points, double Tol);

// A static packed R-tree (Hilbert order, 16 children a node) over rectangles numbered by their
// position, for "which later rectangles meet this one" in O(log n + answers). A rectangle with a
// NaN meets nothing under DRectsIntersect and is left out.
class TBoxIndex {
public:
  void Build(std::span<const TDRect> Boxes);
  // Visit(j) for every j > After whose rectangle meets Query by DRectsIntersect(Query, box j),
  // in no particular order.
  template <class F> void Search(const TDRect& Query, int32_t After, F visit) const {
    if (FNodes.empty())
      return;
    FStack.clear();
    FStack.push_back(static_cast<int32_t>(FNodes.size()) - 1);
    while (!FStack.empty()) {
      const int32_t node = FStack.back();
      FStack.pop_back();
      const TNode& parent = FNodes[static_cast<size_t>(node)];
      const int32_t end = std::min(parent.First + NodeSize, parent.ChildrenEnd);
      for (int32_t c = parent.First; c < end; ++c) {
        const TNode& child = FNodes[static_cast<size_t>(c)];
        if (child.MaxIndex <= After || !Meets(Query, child.Box))
          continue;
        if (c < FLeafCount)
          visit(child.MaxIndex);
        else
          FStack.push_back(c);
      }
    }
  }

  // The closed overlap of DRectsIntersect, inline for the inner loop.
  static bool Meets(const TDRect& A, const TDRect& B) {
    return A.XMin <= B.XMax && A.YMin <= B.YMax && A.XMax >= B.XMin && A.YMax >= B.YMin;
  }

private:
  static constexpr int32_t NodeSize = 16;
  // A leaf holds one rectangle, MaxIndex being its number; an inner node the union of its
  // children FNodes[First, min(First + NodeSize, ChildrenEnd)) and their largest number, so that
  // a search for later rectangles skips whole subtrees.
  struct TNode {
    TDRect Box;
    int32_t MaxIndex;
    int32_t First;
    int32_t ChildrenEnd;
  };

  std::vector<TNode> FNodes;
  int32_t FLeafCount = 0;
  mutable std::vector<int32_t> FStack;
};

// Proves, cheaply, that a pair of straight segments gives no crossing and raises nothing in
// IntersectGSegments, so the pair need not be asked. Both must be longer than the tolerance (the
// routine's guard) and, with FarDistance = 4 Tol + 1024 u Cmax (u the unit round-off, Cmax the
// largest coordinate):
// - sharing no end, one lies wholly on one side of the other's line, farther than FarDistance:
//   the routine finds no point;
// - sharing exactly one end, each other end lies farther than FarDistance from the other's line:
//   the routine finds only the shared end, which ends both and so is no crossing.
// At that distance every test of the straight intersection clears its tolerance with room for
// rounding: end pairs and feet are farther than Tol, and the crossing parameter lies beyond the
// tolerance band. The side tests themselves run in double against twice the distance, far above
// their own rounding. Any pair not proven goes to the intersection routine.
class TQuietPairs {
public:
  // Segments[i] is edge i and must outlive the test. The proof is off (Quiet always false)
  // unless Tol is a positive finite number and every coordinate is below 1e150, so that
  // nothing overflows.
  void Init(std::span<const TGSegment> Segments, double Tol);
  bool Quiet(int32_t I, int32_t J) const;

private:
  // The signed distance of P from Line, times Line's length, beyond Threshold.
  static bool OffLine(const TGSegment& Line, double Threshold, const TDPoint& P, double& Side);

  std::span<const TGSegment> FSegments;
  // Per edge, 2 FarDistance times its length; NaN for an edge the proof does not cover.
  std::vector<double> FThresholds;
};
