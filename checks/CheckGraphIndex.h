// The indexes that keep the contour check graph near O(n log n) on rings of a million vertices
// while it gives, error for error, the answers of the plain lists it is specified with: exact
// look-ups by hashing, the near-vertices test on a grid, the pairs of edges whose boxes meet from
// a static R-tree, and a proof that spares the intersection routine the pairs of straight edges
// that can neither cross nor make it raise, given for whole nodes of the tree where it can be, so
// that rings of long, nearly parallel edges do not cost the square of their boxes' overlaps; the
// edges round a vertex that many of them share are paired by their directions from it instead.
#pragma once

#include "Libraries/DiZor/Geomet.h"
#include "Libraries/DiZor/Intersect.h"
#include "checks/GraphScratch.h"
#include "checks/ILists.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

// Open-addressing table from 32-bit hashes to record indexes; the records stay with the caller,
// who decides equality. A key whose equality never holds (a NaN) may be stored and is simply
// never matched.
class THashIndex {
public:
  void Reserve(int32_t count);
  // Empty again. The table stays for the next use while it is below ScratchMinBlock and not far
  // larger than its entries, so that emptying it costs about what filling it did.
  void Clear();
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

  TScratchVector<TSlot> FSlots;
  uint32_t FMask = 0;
  int32_t FCount = 0;
  // The entries of InsertLater not yet in the table, oldest at FNext.
  std::array<TSlot, Delay> FLater{};
  int32_t FWaiting = 0;
  int32_t FNext = 0;
};

// Whether DPointDistance(A, B) is surely at least Limit, without computing it: one coordinate
// differs by more than twice the limit, far beyond the rounding of the distance, and neither is
// NaN. False says nothing; the caller then asks DPointDistance.
inline bool SurelyApart(const TDPoint& A, const TDPoint& B, double Limit) {
  const double dx = std::fabs(A.X - B.X);
  const double dy = std::fabs(A.Y - B.Y);
  return !std::isnan(dx) && !std::isnan(dy) && (dx > 2 * Limit || dy > 2 * Limit);
}

// A 64-bit finaliser that spreads every input bit over the result.
inline uint64_t HashMix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

inline uint32_t HashPair(uint64_t a, uint64_t b) {
  return static_cast<uint32_t>(HashMix(HashMix(a) + 0x9E3779B97F4A7C15ull * b) >> 32);
}

// Equal doubles give equal bits, once the zero of either sign is one value.
inline uint64_t HashValueBits(double value) {
  return std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
}

// Hashes that agree with floating-point equality: 0.0 and -0.0 hash alike.
inline uint32_t DPointHash(const TDPoint& P) {
  // One finaliser over both coordinates, Y's bits spread and turned first so that swapped
  // coordinates differ: the walk hashes every point of a contour.
  const uint64_t y = std::rotl(HashValueBits(P.Y) * 0x9E3779B97F4A7C15ull, 32);
  return static_cast<uint32_t>(HashMix(HashValueBits(P.X) ^ y) >> 32);
}
uint32_t ConnectBriefHash(int32_t V1, int32_t V2, uint8_t Kind, double Bulge);

// True when two of the points lie closer together than Tol by DPointDistance. Cells of a few
// tolerances wide hold only a handful of points that are pairwise apart, so each point is
// compared with its own cell and, near a border, the neighbouring ones: O(n) on a hash grid.
bool PointsCloserThan(std::span<const TDPoint> Points, double Tol);

// A record's hash with its number.
struct THashedItem {
  uint32_t Hash;
  int32_t Index;
};

// Items grouped by the high bits of their hashes, each group in the items' own order: a table
// over one group stays in the cache, where a table over all of them would be probed at random
// across memory.
struct THashGroups {
  // Group k is Items[Starts[k], Starts[k + 1]).
  TScratchVector<THashedItem> Items;
  TScratchVector<int32_t> Starts;
  int32_t Largest = 0;
  // Where Build puts the next item of each group.
  TScratchVector<int32_t> Next;

  void Build(std::span<const THashedItem> Source);
  // No groups; the storage kept as ScratchClear keeps it.
  void Clear();
};

// Finds the earliest equal record of each record from the hashes, with the groups and the table
// kept from one call to the next.
class TFirstEqualMarker {
public:
  // For every item whose record equals that of an earlier item, First[Index] becomes the number
  // of the earliest such item; the other entries are left as they are. Items ascend by Index,
  // and Same(I, J) tells whether the records I and J are equal, asked only for equal hashes.
  template <class S>
  void Mark(std::span<const THashedItem> Items, S same, std::span<int32_t> First);
  // The storage kept as ScratchClear keeps it.
  void Clear() {
    FGroups.Clear();
    ScratchClear(FTable);
  }

private:
  THashGroups FGroups;
  TScratchVector<int32_t> FTable;
};

template <class S>
void TFirstEqualMarker::Mark(std::span<const THashedItem> Items, S same, std::span<int32_t> First) {
  FGroups.Build(Items);
  // At most half full. A slot holds a position in the grouped items; one below the group's start
  // is left from an earlier group, and so free.
  const size_t capacity = std::bit_ceil(2 * static_cast<size_t>(FGroups.Largest) + 16);
  const uint32_t mask = static_cast<uint32_t>(capacity - 1);
  FTable.assign(capacity, -1);
  for (size_t g = 0; g + 1 < FGroups.Starts.size(); ++g) {
    const int32_t start = FGroups.Starts[g];
    const int32_t end = FGroups.Starts[g + 1];
    for (int32_t p = start; p < end; ++p) {
      const THashedItem item = FGroups.Items[static_cast<size_t>(p)];
      for (uint32_t slot = item.Hash & mask;; slot = (slot + 1) & mask) {
        const int32_t q = FTable[slot];
        if (q < start) {
          FTable[slot] = p;
          break;
        }
        const THashedItem& other = FGroups.Items[static_cast<size_t>(q)];
        if (other.Hash == item.Hash && same(other.Index, item.Index)) {
          First[static_cast<size_t>(item.Index)] = other.Index;
          break;
        }
      }
    }
  }
}

// A static packed R-tree over rectangles numbered by their position, that lists the pairs of
// rectangles that meet by joining the tree with itself: node pairs whose boxes are apart are
// dropped whole, so the cost is about O(n log n) plus the pairs found. Inner nodes keep their
// boxes in float, rounded outward, to halve the memory the join walks; the caller tests each pair
// it gives exactly. A rectangle with a NaN meets nothing and is left out.
class TBoxIndex {
public:
  // Each rectangle grown by Grow on every side, in double. Boxes must outlive the index.
  void Build(std::span<const TDRect> Boxes, double Grow = 0);
  // The same, with the rectangles of Last (none with a NaN, none twice) placed after all the
  // others, in Last's order: runs of them then fill nodes of their own.
  void Build(std::span<const TDRect> Boxes, double Grow, std::span<const int32_t> Last);
  // Visit(p, q) once for every unordered pair p != q whose grown rectangles meet, and perhaps
  // for a few whose rectangles only come within float rounding of each other; in no particular
  // order.
  template <class F> void ForEachPair(F visit) const {
    ForEachPair(
        [&](int32_t p, int32_t q) {
          visit(p, q);
          return true;
        },
        [](int32_t, int32_t, std::span<const int32_t>) { return false; },
        [](int32_t, std::span<const int32_t>, int32_t, std::span<const int32_t>) { return false; });
  }
  // The same, but Visit answers whether to go on (false ends the join at once, and so does the
  // result); before the pairs of rectangle p with the rectangles of a leaf group (the children of
  // one node of the lowest inner level, numbered Group) are listed, SkipRow(p, Group, Members)
  // may answer true to leave them all out; and before the pairs between two inner nodes, or
  // within one (NodeA = NodeB), are listed, SkipNodes(NodeA, MembersA, NodeB, MembersB) may leave
  // them all out. Inner nodes are numbered from 0, the leaf groups first; Members are the
  // rectangles under a node.
  template <class F, class S, class N> bool ForEachPair(F visit, S skipRow, N skipNodes) const {
    if (FInner.empty())
      return true;
    const int32_t root = FLeafCount + static_cast<int32_t>(FInner.size()) - 1;
    return Join(root, root, visit, skipRow, skipNodes);
  }
  // Visit(q) for every rectangle q above P whose grown rectangle meets P's (and perhaps a few
  // within float rounding), in no particular order; SkipRow(P, Node, Members) as for ForEachPair,
  // asked for inner nodes of every level. Subtrees whose rectangles all lie at or below P are not
  // entered, so that each pair is met from its lower rectangle only.
  template <class F, class S> void ForEachLaterMeeting(int32_t P, F visit, S skipRow) const {
    if (FInner.empty())
      return;
    const TDRect& r = FSource[static_cast<size_t>(P)];
    const TDRect box{r.XMin - FGrow, r.YMin - FGrow, r.XMax + FGrow, r.YMax + FGrow};
    Query(FLeafCount + static_cast<int32_t>(FInner.size()) - 1, box, P, visit, skipRow);
  }

  // The inner nodes, numbered from 0 as ForEachPair numbers them.
  int32_t NodeCount() const { return static_cast<int32_t>(FInner.size()); }
  // Empty, as before the first Build; the storage kept as ScratchClear keeps it.
  void Clear();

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
  static bool Meets(const TDRect& A, const TBox& B) {
    return A.XMin <= B.XMax && A.YMin <= B.YMax && A.XMax >= B.XMin && A.YMax >= B.YMin;
  }
  // A leaf's rectangle held on the stack of the join: a plain record, so that the buffer of a
  // node's leaves is not cleared on every visit only to be overwritten.
  struct TLeafBox {
    double XMin, YMin, XMax, YMax;
  };
  static bool Meets(const TDRect& A, const TLeafBox& B) {
    return A.XMin <= B.XMax && A.YMin <= B.YMax && A.XMax >= B.XMin && A.YMax >= B.YMin;
  }

  // Leaf k's grown rectangle: from the boxes given, in their own order, or from the copies
  // made for another order.
  TDRect Leaf(int32_t K) const {
    if (!FLeaves.empty())
      return FLeaves[static_cast<size_t>(K)];
    const TDRect& r = FSource[static_cast<size_t>(K)];
    return TDRect{r.XMin - FGrow, r.YMin - FGrow, r.XMax + FGrow, r.YMax + FGrow};
  }
  const TBox& Inner(int32_t Node) const { return FInner[static_cast<size_t>(Node - FLeafCount)]; }
  // The rectangles under an inner node.
  std::span<const int32_t> Members(int32_t Node) const {
    const size_t k = static_cast<size_t>(Node - FLeafCount);
    return std::span(FItems.data() + FLeafFirst[k], FItems.data() + FLeafEnd[k]);
  }

  // The leaves from FItems, which lists the rectangles without a NaN in some order.
  void BuildLeaves(std::span<const int32_t> Last);
  // The levels above the leaves.
  void BuildLevels();
  // FItems in the Z-order of their boxes' centres.
  void SortSpatially();
  // Whether the nodes above the leaves are about as tight as a chain of edges makes them.
  bool TightLeafNodes() const;
  static double HalfPerimeter(double XMin, double YMin, double XMax, double YMax) {
    return (XMax - XMin) + (YMax - YMin);
  }

  // The pairs with one rectangle under A and one under B (A = B: both under A). Nodes of one
  // level have subtrees of one height, all leaves lying on level 0.
  template <class F, class S, class N>
  bool Join(int32_t A, int32_t B, F& visit, S& skipRow, N& skipNodes) const {
    if (A == B && skipNodes(A - FLeafCount, Members(A), A - FLeafCount, Members(A)))
      return true;
    const int32_t firstA = FFirst[static_cast<size_t>(A - FLeafCount)];
    const int32_t endA = FEnd[static_cast<size_t>(A - FLeafCount)];
    const int32_t firstB = FFirst[static_cast<size_t>(B - FLeafCount)];
    const int32_t endB = FEnd[static_cast<size_t>(B - FLeafCount)];
    if (firstA >= FLeafCount) {
      for (int32_t ca = firstA; ca < endA; ++ca) {
        if (A == B && !Join(ca, ca, visit, skipRow, skipNodes))
          return false;
        for (int32_t cb = A == B ? ca + 1 : firstB; cb < endB; ++cb)
          if (Meets(Inner(ca), Inner(cb)) &&
              !skipNodes(ca - FLeafCount, Members(ca), cb - FLeafCount, Members(cb)) &&
              !Join(ca, cb, visit, skipRow, skipNodes))
            return false;
      }
      return true;
    }
    TLeafBox leavesB[NodeSize];
    for (int32_t cb = firstB; cb < endB; ++cb) {
      const TDRect r = Leaf(cb);
      leavesB[cb - firstB] = TLeafBox{r.XMin, r.YMin, r.XMax, r.YMax};
    }
    if (A == B)
      return SweepLeaves(leavesB, std::span(FItems.data() + firstB, FItems.data() + endB), visit);
    const std::span<const int32_t> membersB(FItems.data() + firstB, FItems.data() + endB);
    for (int32_t ca = firstA; ca < endA; ++ca) {
      const int32_t p = FItems[static_cast<size_t>(ca)];
      const TDRect leafA = Leaf(ca);
      if (!Meets(leafA, Inner(B)))
        continue;
      // The leaves met first: a row that meets none needs no proof that it is quiet.
      int32_t meeting[NodeSize];
      int32_t count = 0;
      for (int32_t cb = firstB; cb < endB; ++cb)
        if (Meets(leafA, leavesB[cb - firstB]))
          meeting[count++] = cb;
      if (count == 0 || skipRow(p, B - FLeafCount, membersB))
        continue;
      for (int32_t k = 0; k < count; ++k)
        if (!visit(p, FItems[static_cast<size_t>(meeting[k])]))
          return false;
    }
    return true;
  }

  // The pairs within one leaf group, swept along x: ordered by their left sides, a leaf meets
  // only those that start before its right side, which on a chain are its next few.
  template <class F>
  static bool SweepLeaves(const TLeafBox (&Leaves)[NodeSize], std::span<const int32_t> Items,
                          F& visit) {
    const int32_t count = static_cast<int32_t>(Items.size());
    // A chain runs one way or the other: taken in its direction, the order is nearly sorted
    // already.
    int32_t order[NodeSize];
    const bool backwards = Leaves[0].XMin > Leaves[count - 1].XMin;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t leaf = backwards ? count - 1 - k : k;
      int32_t at = k;
      for (; at > 0 && Leaves[order[at - 1]].XMin > Leaves[leaf].XMin; --at)
        order[at] = order[at - 1];
      order[at] = leaf;
    }
    for (int32_t a = 0; a < count; ++a) {
      const TLeafBox& p = Leaves[order[a]];
      for (int32_t b = a + 1; b < count; ++b) {
        const TLeafBox& q = Leaves[order[b]];
        if (q.XMin > p.XMax)
          break;
        if (p.XMin <= q.XMax && p.YMin <= q.YMax && p.YMax >= q.YMin &&
            !visit(Items[static_cast<size_t>(order[a])], Items[static_cast<size_t>(order[b])]))
          return false;
      }
    }
    return true;
  }

  template <class F, class S>
  void Query(int32_t Node, const TDRect& Box, int32_t P, F& visit, S& skipRow) const {
    const size_t k = static_cast<size_t>(Node - FLeafCount);
    if (FLastItem[k] <= P || !Meets(Box, FInner[k]))
      return;
    if (skipRow(P, Node - FLeafCount, Members(Node)))
      return;
    if (FFirst[k] >= FLeafCount) {
      for (int32_t c = FFirst[k]; c < FEnd[k]; ++c)
        Query(c, Box, P, visit, skipRow);
      return;
    }
    for (int32_t c = FFirst[k]; c < FEnd[k]; ++c) {
      const int32_t q = FItems[static_cast<size_t>(c)];
      if (q > P && Meets(Box, Leaf(c)))
        visit(q);
    }
  }

  std::span<const TDRect> FSource;
  double FGrow = 0;
  // The rectangle number of each leaf.
  TScratchVector<int32_t> FItems;
  // The grown rectangles of the leaves when they are not in the boxes' own order.
  TScratchVector<TDRect> FLeaves;
  // The inner nodes level by level, the root last; node FLeafCount + k is FInner[k], with the
  // children [FFirst[k], FEnd[k]) (leaves below FLeafCount).
  TScratchVector<TBox> FInner;
  TScratchVector<int32_t> FFirst;
  TScratchVector<int32_t> FEnd;
  // The highest rectangle number under each inner node, and the range of leaves under it.
  TScratchVector<int32_t> FLastItem;
  TScratchVector<int32_t> FLeafFirst;
  TScratchVector<int32_t> FLeafEnd;
  // The working space of Build: which rectangles go last, and the keys of the spatial order with
  // the second buffers of its sort.
  TScratchVector<uint8_t> FIsLast;
  TScratchVector<uint32_t> FKeys;
  TScratchVector<uint32_t> FSortKeys;
  TScratchVector<int32_t> FSortItems;
  int32_t FLeafCount = 0;
  // The half perimeters of the leaves and of the nodes above them, summed as the levels are made.
  double FLeafPerimeters = 0;
  double FNodePerimeters = 0;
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
// their own rounding. Any pair not proven goes to the intersection routine. Groups and sets prove
// the first case for many pairs at once, on strips that hold their members' ends.
class TQuietPairs {
public:
  // Edge i runs from Vertices[Edges[i].V1] to Vertices[Edges[i].V2]; both lists must outlive the
  // test. The proof is off (Quiet always false) unless Tol is a positive finite number and every
  // coordinate is below 1e150, so that nothing overflows.
  void Init(std::span<const TDPoint> Vertices, std::span<const TGConnectBrief> Edges, double Tol);
  // Over no edges, as before the first Init; the storage kept as ScratchClear keeps it.
  void Clear();
  // Room for the strips of groups and sets numbered below Count, made in one piece rather than
  // grown one by one.
  void ReserveGroups(int32_t Count) { FStrips.reserve(static_cast<size_t>(std::max(Count, 0))); }
  // Whether edge I is quiet with every edge of a group: the corners of a strip that holds all
  // the group's ends lie on one side of I's line, beyond its threshold and an eighth more for
  // the rounding of the strip. The strip of each group is made on first use, on axes along its
  // first edge, widened by 64 u Cmax. Groups must not change between calls.
  bool QuietWithGroup(int32_t I, int32_t Group, std::span<const int32_t> Members) const;

  // Whether every edge of set A is quiet with every edge of set B: each line of the one set's
  // edges passes the other set's strip at more than twice the far distance, so that each pair
  // passes the first test of Quiet. A set is numbered as a group is, and must not change
  // between calls either.
  bool QuietSets(int32_t A, std::span<const int32_t> MembersA, int32_t B,
                 std::span<const int32_t> MembersB) const;

  // Asks the processor for the records of edge I, and for the vertex of the same number, ahead
  // of their use: a join that goes through a ring's edges about in order finds them fetched.
  void Prefetch(int32_t I) const {
    if (static_cast<size_t>(I) >= FEdges.size())
      return;
    __builtin_prefetch(&FEdges[static_cast<size_t>(I)]);
    __builtin_prefetch(&FThresholds[static_cast<size_t>(I)]);
    if (static_cast<size_t>(I) < FVertices.size())
      __builtin_prefetch(&FVertices[static_cast<size_t>(I)]);
  }

  // Whether edge I takes part in the proof; such an edge is longer than the tolerance.
  bool Covers(int32_t I) const { return !std::isnan(FThresholds[static_cast<size_t>(I)]); }
  // Twice the far distance: how far each of two covered edges that share one end must keep its
  // other end from the other's line for Quiet to hold; 0 while the proof is off.
  double LineDistance() const { return FSetDistance; }

  bool Quiet(int32_t I, int32_t J) const {
    const double t1 = FThresholds[static_cast<size_t>(I)];
    const double t2 = FThresholds[static_cast<size_t>(J)];
    if (std::isnan(t1) || std::isnan(t2))
      return false;
    const TGConnectBrief& e1 = FEdges[static_cast<size_t>(I)];
    const TGConnectBrief& e2 = FEdges[static_cast<size_t>(J)];
    const TDPoint& a1 = FVertices[static_cast<size_t>(e1.V1)];
    const TDPoint& b1 = FVertices[static_cast<size_t>(e1.V2)];
    const TDPoint& a2 = FVertices[static_cast<size_t>(e2.V1)];
    const TDPoint& b2 = FVertices[static_cast<size_t>(e2.V2)];
    // Neighbours on a chain, the pairs met most: the tests below with the shared end known. Its
    // sides are exactly zero (a product equals its mirror, and nothing is contracted), so only
    // the last test can pass; the covered edges are longer than the tolerance, so the other
    // ends can coincide only with each other.
    if (e1.V2 == e2.V1)
      return !Same(a1, b2) && Beyond(Side(a2, b2, a1), t2) && Beyond(Side(a1, b1, b2), t1);
    if (e1.V1 == e2.V2)
      return !Same(b1, a2) && Beyond(Side(a2, b2, b1), t2) && Beyond(Side(a1, b1, a2), t1);
    // Both ends of one segment on the same side of the other's line. A shared end lies on both
    // lines, so it never passes: these two tests prove pairs that share nothing.
    const double sa = Side(a1, b1, a2), sb = Side(a1, b1, b2);
    if (Beyond(sa, t1) && Beyond(sb, t1) && (sa > 0) == (sb > 0))
      return true;
    const double sc = Side(a2, b2, a1), sd = Side(a2, b2, b1);
    if (Beyond(sc, t2) && Beyond(sd, t2) && (sc > 0) == (sd > 0))
      return true;
    // Exactly one shared end, and each other end far from the other segment's line.
    const bool aa = Same(a1, a2), ab = Same(a1, b2);
    const bool ba = Same(b1, a2), bb = Same(b1, b2);
    if (int(aa) + int(ab) + int(ba) + int(bb) != 1)
      return false;
    const double sx = aa || ab ? sd : sc; // the other end of the first segment
    const double sy = aa || ba ? sb : sa; // the other end of the second
    return Beyond(sx, t2) && Beyond(sy, t1);
  }

private:
  // The signed distance of P from the line A-B, times the line's length.
  static double Side(const TDPoint& A, const TDPoint& B, const TDPoint& P) {
    return (B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X);
  }
  static bool Beyond(double side, double threshold) {
    return side > threshold || side < -threshold;
  }
  // Exact equality, as DPointsEqual has it.
  static bool Same(const TDPoint& p, const TDPoint& q) { return p.X == q.X && p.Y == q.Y; }

  std::span<const TDPoint> FVertices;
  std::span<const TGConnectBrief> FEdges;
  // Per edge, 2 FarDistance times its length; NaN for an edge the proof does not cover.
  TScratchVector<double> FThresholds;
  double FCmax = 0;
  // Twice the far distance; 0 while the proof is off.
  double FSetDistance = 0;

  struct TStrip {
    uint8_t State = 0; // 0 not made yet, 1 made, 2 not possible
    // 0 not made yet, 1 every member runs, one way or the other, between the directions Cone,
    // 2 no such directions were found.
    uint8_t ConeState = 0;
    TDPoint Cone[2];
    // The strip Origin + s U + t V, s in [S0, S1] and t in [T0, T1], holding every member's
    // ends; its corners counterclockwise from (S0, T0).
    TDPoint Origin, U, V;
    double S0 = 0, S1 = 0, T0 = 0, T1 = 0;
    TDPoint Corners[4];

    TDPoint At(double S, double T) const {
      return TDPoint{Origin.X + S * U.X + T * V.X, Origin.Y + S * U.Y + T * V.Y};
    }
  };
  const TStrip& Strip(int32_t Group, std::span<const int32_t> Members) const;
  bool MakeCone(std::span<const int32_t> Members, const TDPoint& U, TDPoint (&Cone)[2]) const;
  // The first end of a set's first member: the origin of its strip.
  const TDPoint& FirstEnd(std::span<const int32_t> Members) const;
  // Whether P lies within the strip, by its computed coordinates along the strip's axes. A set's
  // strip beyond the other's by the set distance, far above their rounding, holds no point that
  // does, so a point of each strip held by one of them keeps either from lying beyond the other.
  static bool Holds(const TStrip& Strip, const TDPoint& P);
  // Whether B's strip lies beyond A's grown by the set distance, seen along A's axes.
  bool StripsApart(const TStrip& A, const TStrip& B) const;
  // Whether the line of every member of Lines misses Points' strip grown by the set distance.
  bool LinesMiss(TStrip& Lines, std::span<const int32_t> Members, const TStrip& Points) const;
  // Whether an edge of one set shares an end with an edge of the other, looked for among the
  // first and last members only: the edges of a chain come in order.
  bool ChainsTouch(std::span<const int32_t> A, std::span<const int32_t> B) const;
  mutable TScratchVector<TStrip> FStrips;
};

// The pairs of covered edges that meet at a vertex of many edges (a hub), found round the hub by
// the edges' directions rather than by their boxes, which all hold the hub and so all meet: k
// edges at a hub cost about k log k plus the pairs found, not k^2.
//
// Two covered edges at a hub share no other end, and Quiet holds for them as soon as the sine of
// their angle exceeds 9/8 of the line distance over the shorter one's length: each other end then
// lies farther than the line distance from the other's line by more than the rounding of the side
// values (under 23 u Cmax times the line's length, against at least 256 u Cmax) and of the
// lengths. An edge's pairs not proven so have their directions within its own window, or within
// the other's: the arcsine of that bound, widened by AngleMargin, far above the rounding of the
// differences, of atan2 and of the windows' ends (a few units of 2^-52). Edges are kept by hub
// in classes of windows within a factor of two, so that each is looked for with a window no
// narrower than the pair's. Every pair found is asked Quiet, so the pairs given are exactly
// those of the hub that Quiet does not prove.
class THubPairs {
public:
  // Vertices with at least this many edges are hubs.
  static constexpr int32_t MinEdges = 32;

  // Quiet must be made over the same edges and outlive this; Hubs lists the hub vertices, each
  // once.
  void Init(const TQuietPairs& Quiet, std::span<const TDPoint> Vertices,
            std::span<const TGConnectBrief> Edges, std::span<const int32_t> Hubs);
  // No hubs, as before the first Init; the storage kept as ScratchClear keeps it.
  void Clear();
  bool Any() const { return !FStarts.empty(); }
  // The covered edges at hubs, hub by hub and round each: an edge at two hubs is listed at the
  // first. Built into the box index last, they fill its nodes hub by hub.
  std::span<const int32_t> Order() const { return FOrder; }

  // Whether the pair is one of a hub's: both covered with a hub for an end.
  bool Takes(int32_t P, int32_t Q) const {
    if (!Any() || !FQuiet->Covers(P) || !FQuiet->Covers(Q))
      return false;
    const TGConnectBrief& e = FEdges[static_cast<size_t>(P)];
    const TGConnectBrief& f = FEdges[static_cast<size_t>(Q)];
    return ((e.V1 == f.V1 || e.V1 == f.V2) && IsHub(e.V1)) ||
           ((e.V2 == f.V1 || e.V2 == f.V2) && IsHub(e.V2));
  }
  // Whether every pair of edge P with the members of a node is a hub's.
  bool TakesAll(int32_t P, std::span<const int32_t> Members) const {
    const int32_t hub = HubOfNode(Members);
    if (hub < 0 || !FQuiet->Covers(P))
      return false;
    const TGConnectBrief& e = FEdges[static_cast<size_t>(P)];
    return e.V1 == FHubVertex[static_cast<size_t>(hub)] ||
           e.V2 == FHubVertex[static_cast<size_t>(hub)];
  }
  // Whether every pair with one member of each node is a hub's (A = B: every pair within it).
  bool TakesAll(std::span<const int32_t> MembersA, std::span<const int32_t> MembersB) const {
    const int32_t hub = HubOfNode(MembersA);
    return hub >= 0 && hub == HubOfNode(MembersB);
  }

  // Visit(J) for every later edge J of a pair of edge I's hubs that Quiet does not prove, in no
  // particular order, while it answers true; the answer is whether it always did.
  template <class F> bool ForEachLater(int32_t I, F visit) const {
    if (!Any() || !FQuiet->Covers(I))
      return true;
    const TGConnectBrief& e = FEdges[static_cast<size_t>(I)];
    for (int32_t v : {e.V1, e.V2}) {
      const int32_t hub = FHubOfVertex[static_cast<size_t>(v)];
      if (hub >= 0 && !Partners(hub, Spoke(I, v), visit))
        return false;
    }
    return true;
  }
  // Visit(I, J), I < J, for every pair of every hub that Quiet does not prove, while it answers
  // true; the answer is whether it always did.
  template <class F> bool ForEachPair(F visit) const {
    for (size_t hub = 0; hub + 1 < FStarts.size(); ++hub)
      for (int32_t k = FStarts[hub]; k < FStarts[hub + 1]; ++k) {
        const TSpoke& spoke = FSpokes[static_cast<size_t>(k)];
        auto partner = [&](int32_t j) { return visit(spoke.Edge, j); };
        if (!Partners(static_cast<int32_t>(hub), spoke, partner))
          return false;
      }
    return true;
  }

private:
  // An edge seen from a hub: its direction from the hub by atan2 and the half width of its
  // window, both in radians, and the binary exponent of the window, which makes its class.
  struct TSpoke {
    double Angle;
    double Window;
    int32_t Edge;
    int32_t Class;
  };
  // A hub's spokes whose windows are within a factor of two, Window the widest.
  struct TClass {
    int32_t First;
    int32_t End;
    double Window;
  };

  static constexpr double AngleMargin = 1e-13;
  static constexpr double WholeWindow = 1.5;
  static constexpr double Pi = std::numbers::pi;

  bool IsHub(int32_t V) const { return FHubOfVertex[static_cast<size_t>(V)] >= 0; }
  int32_t HubOfNode(std::span<const int32_t> Members) const {
    if (!Any() || Members.empty())
      return -1;
    const int32_t hub = FHubOfEdge[static_cast<size_t>(Members.front())];
    return hub == FHubOfEdge[static_cast<size_t>(Members.back())] ? hub : -1;
  }
  TSpoke Spoke(int32_t Edge, int32_t Vertex) const;

  // Visit(J) for the later partners J of Spoke at the hub that Quiet does not prove.
  template <class F> bool Partners(int32_t Hub, const TSpoke& Spoke, F& visit) const {
    const int32_t i = Spoke.Edge;
    for (int32_t c = FClassStarts[static_cast<size_t>(Hub)];
         c < FClassStarts[static_cast<size_t>(Hub) + 1]; ++c) {
      const TClass& cls = FClasses[static_cast<size_t>(c)];
      const double window = std::max(Spoke.Window, cls.Window);
      // The spokes from the k-th of the class on up to the angle Hi.
      auto upTo = [&](int32_t k, double hi) {
        for (; k < cls.End && FSpokes[static_cast<size_t>(k)].Angle <= hi; ++k) {
          const int32_t j = FSpokes[static_cast<size_t>(k)].Edge;
          if (j > i && !FQuiet->Quiet(i, j) && !visit(j))
            return false;
        }
        return true;
      };
      // From WholeWindow on, the windows along and against the edge come near each other: the
      // whole class is read instead.
      if (window >= WholeWindow) {
        if (!upTo(cls.First, Pi))
          return false;
        continue;
      }
      // Round the hub along the edge, then against it; a window across the direction -Pi in two
      // pieces.
      for (double centre : {Spoke.Angle, Spoke.Angle > 0 ? Spoke.Angle - Pi : Spoke.Angle + Pi}) {
        const double lo = centre - window, hi = centre + window;
        const bool done = lo < -Pi  ? upTo(Find(cls, lo + 2 * Pi), Pi) && upTo(cls.First, hi)
                          : hi > Pi ? upTo(Find(cls, lo), Pi) && upTo(cls.First, hi - 2 * Pi)
                                    : upTo(Find(cls, lo), hi);
        if (!done)
          return false;
      }
    }
    return true;
  }
  // The first spoke of the class at an angle of at least Angle.
  int32_t Find(const TClass& Class, double Angle) const;

  const TQuietPairs* FQuiet = nullptr;
  std::span<const TDPoint> FVertices;
  std::span<const TGConnectBrief> FEdges;
  TScratchVector<int32_t> FHubOfVertex;
  TScratchVector<int32_t> FHubVertex;
  // The hub each edge is listed at in Order, or -1.
  TScratchVector<int32_t> FHubOfEdge;
  TScratchVector<int32_t> FOrder;
  // Hub h's spokes are [FStarts[h], FStarts[h + 1]), class by class, each by angle; its classes
  // [FClassStarts[h], FClassStarts[h + 1]).
  TScratchVector<TSpoke> FSpokes;
  TScratchVector<int32_t> FStarts;
  TScratchVector<TClass> FClasses;
  TScratchVector<int32_t> FClassStarts;
  // Where Init puts the next spoke of each hub.
  TScratchVector<int32_t> FNext;
};
