// The indexes that keep the contour check graph near O(n log n) on rings of a million vertices
// while it gives, error for error, the answers of the plain lists it is specified with: exact
// look-ups by hashing, the near-vertices test on a grid, the pairs of edges whose boxes meet from
// a static R-tree, and a proof that two straight edges far apart cannot meet.
#pragma once

#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/Intersect.h"
#include "checks/ILists.h"

#include <algorithm>
#include <array>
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
  // Insert, a few insertions later: the slot is fetched from memory meanwhile. Find sees the
  // entry at once.
  void InsertLater(uint32_t hash, int32_t index);
  // Asks the processor for the slot of a hash about to be used: the table is far larger than
  // the caches, and a look-up ahead of time hides the wait for memory.
  void Prefetch(uint32_t hash) const {
    if (!FSlots.empty())
      __builtin_prefetch(&FSlots[hash & FMask]);
  }
  // Calls Visit(index) for every stored index of this hash, until it answers true; the answer is
  // whether one did.
  template <class F> bool Find(uint32_t hash, F visit) const {
    for (int32_t k = 0; k < FWaiting; ++k)
      if (FLater[static_cast<size_t>(k)].Hash == hash &&
          visit(FLater[static_cast<size_t>(k)].Index))
        return true;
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

  static constexpr int32_t Delay = 16;

  std::vector<TSlot> FSlots;
  uint32_t FMask = 0;
  int32_t FCount = 0;
  // The entries of InsertLater not yet in the table, oldest at FNext.
  std::array<TSlot, Delay> FLater{};
  int32_t FWaiting = 0;
  int32_t FNext = 0;
};

// Hashes that agree with floating-point equality: 0.0 and -0.0 hash alike.
uint32_t DPointHash(const TDPoint& P);
uint32_t ConnectBriefHash(int32_t V1, int32_t V2, uint8_t Kind, double Bulge);

// True when two of the points lie closer together than Tol by DPointDistance. Cells of a few
// tolerances wide hold only a handful of points that are pairwise apart, so each point is
// compared with its own cell and, near a border, the neighbouring ones: O(n) on a hash grid.
bool PointsCloserThan(std::span<const TDPoint> Points, double Tol);

// A static packed R-tree over rectangles numbered by their position, that lists the pairs of
// rectangles that meet by joining the tree with itself: node pairs whose boxes are apart are
// dropped whole, so the cost is about O(n log n) plus the pairs found. The tree keeps its boxes
// in float, rounded outward, to halve the memory it walks; the caller tests each pair it gives
// exactly. A rectangle with a NaN meets nothing and is left out.
class TBoxIndex {
public:
  void Build(std::span<const TDRect> Boxes);
  // Visit(p, q) once for every unordered pair p != q whose rectangles meet, and perhaps for a
  // few whose rectangles only come within float rounding of each other; in no particular order.
  template <class F> void ForEachPair(F visit) const {
    if (!FBoxes.empty()) {
      const int32_t root = static_cast<int32_t>(FBoxes.size()) - 1;
      Join(root, root, visit);
    }
  }

  // The closed overlap of DRectsIntersect, inline for the inner loops.
  static bool Meets(const TDRect& A, const TDRect& B) {
    return A.XMin <= B.XMax && A.YMin <= B.YMax && A.XMax >= B.XMin && A.YMax >= B.YMin;
  }

private:
  static constexpr int32_t NodeSize = 16;
  struct TBox {
    float XMin, YMin, XMax, YMax;
  };
  static bool Meets(const TBox& A, const TBox& B) {
    return A.XMin <= B.XMax && A.YMin <= B.YMax && A.XMax >= B.XMin && A.YMax >= B.YMin;
  }

  // The leaves in the order given, and the levels above them.
  void BuildLevels(std::span<const TDRect> Boxes, const std::vector<int32_t>& Items);
  static std::vector<int32_t> SpatialOrder(std::span<const TDRect> Boxes,
                                           std::vector<int32_t> Items);
  // Whether the nodes above the leaves are about as tight as a chain of edges makes them.
  bool TightLeafNodes() const;

  // The pairs with one rectangle under A and one under B (A = B: both under A). Nodes of one
  // level have subtrees of one height, all leaves lying on level 0.
  template <class F> void Join(int32_t A, int32_t B, F& visit) const {
    const int32_t firstA = FFirst[static_cast<size_t>(A - FLeafCount)];
    const int32_t endA = FEnd[static_cast<size_t>(A - FLeafCount)];
    const int32_t firstB = FFirst[static_cast<size_t>(B - FLeafCount)];
    const int32_t endB = FEnd[static_cast<size_t>(B - FLeafCount)];
    const bool leaves = firstA < FLeafCount;
    for (int32_t ca = firstA; ca < endA; ++ca) {
      const TBox& boxA = FBoxes[static_cast<size_t>(ca)];
      if (A == B && !leaves)
        Join(ca, ca, visit);
      for (int32_t cb = A == B ? ca + 1 : firstB; cb < endB; ++cb) {
        if (!Meets(boxA, FBoxes[static_cast<size_t>(cb)]))
          continue;
        if (leaves)
          visit(FItems[static_cast<size_t>(ca)], FItems[static_cast<size_t>(cb)]);
        else
          Join(ca, cb, visit);
      }
    }
  }

  // Leaves first, then each level above, the root last.
  std::vector<TBox> FBoxes;
  // The rectangle number of each leaf.
  std::vector<int32_t> FItems;
  // Per inner node (from FLeafCount on), its children FBoxes[FFirst, FEnd).
  std::vector<int32_t> FFirst;
  std::vector<int32_t> FEnd;
  int32_t FLeafCount = 0;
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
  // Edge i runs from Vertices[Edges[i].V1] to Vertices[Edges[i].V2]; both lists must outlive the
  // test. The proof is off (Quiet always false) unless Tol is a positive finite number and every
  // coordinate is below 1e150, so that nothing overflows.
  void Init(std::span<const TDPoint> Vertices, std::span<const TGConnectBrief> Edges, double Tol);
  bool Quiet(int32_t I, int32_t J) const;

private:
  // The signed distance of P from the line A-B, times the line's length, beyond Threshold.
  static bool OffLine(const TDPoint& A, const TDPoint& B, double Threshold, const TDPoint& P,
                      double& Side);

  std::span<const TDPoint> FVertices;
  std::span<const TGConnectBrief> FEdges;
  // Per edge, 2 FarDistance times its length; NaN for an edge the proof does not cover.
  std::vector<double> FThresholds;
};
