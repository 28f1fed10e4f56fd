#include "checks/CheckGraphIndex.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

bool Finite(const TDPoint& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y);
}

// Position of (x, y), each 0..65535, along the Z-order curve: the bits interleaved.
uint32_t MortonValue(uint32_t x, uint32_t y) {
  auto spread = [](uint32_t v) {
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
  };
  return (spread(y) << 1) | spread(x);
}

// 0..65535 from a scaled coordinate; anything not comparable goes to 0.
uint32_t GridCoordinate(double q) {
  if (!(q > 0))
    return 0;
  return q >= 65535.0 ? 65535u : static_cast<uint32_t>(q);
}

// Float bounds rounded outward hold the double ones, so that no pair that meets is lost: the
// nearest float, stepped once toward the outside when it fell inside. Rounding keeps the sign,
// so the step is one unit of the bit pattern, down for a positive float going down and up for a
// negative one; branch-free, as the side taken is a coin toss from box to box.
float FloatDown(double v) {
  const float f = static_cast<float>(v);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const uint32_t sign = bits >> 31;
  return std::bit_cast<float>(bits + static_cast<uint32_t>(f > v) * (2 * sign - 1));
}

float FloatUp(double v) {
  const float f = static_cast<float>(v);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const uint32_t sign = bits >> 31;
  return std::bit_cast<float>(bits + static_cast<uint32_t>(f < v) * (1 - 2 * sign));
}

// Items ordered by their 32-bit keys, stable: four passes of a byte each, between the lists and
// the second buffers Keys2 and Items2, which end as they began.
void SortByKey(TScratchVector<uint32_t>& keys, TScratchVector<int32_t>& items,
               TScratchVector<uint32_t>& keys2, TScratchVector<int32_t>& items2) {
  keys2.resize(keys.size());
  items2.resize(items.size());
  for (int shift = 0; shift < 32; shift += 8) {
    size_t counts[257] = {};
    for (uint32_t key : keys)
      ++counts[((key >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b)
      counts[b + 1] += counts[b];
    for (size_t k = 0; k < keys.size(); ++k) {
      const size_t at = counts[(keys[k] >> shift) & 0xFF]++;
      keys2[at] = keys[k];
      items2[at] = items[k];
    }
    keys.swap(keys2);
    items.swap(items2);
  }
}

// Eight tolerances a cell: two points closer than Tol are at most an eighth of a cell apart on
// each axis, so a point looks beyond its own cell only when it lies within Border of a side.
// The cell never makes more than 2^36 steps across the points, which keeps the rounding of the
// cell coordinates (a few units of 2^-17 at most in double) far below the slack between an
// eighth and Border. Cells are computed again when needed rather than kept: the arithmetic is
// cheaper than the memory.
template <class Real>
bool PointsCloserOnGrid(std::span<const TDPoint> points, double Tol, double x0, double y0,
                        double halfExtent) {
  const Real cell = std::max(Real(8) * Tol, std::ldexp(Real(halfExtent), -35));
  const Real scale = 1 / cell;
  constexpr Real Border = 0.13;

  struct TCell {
    int64_t X;
    int64_t Y;
  };
  // Both quotients are at least 0, so truncation is the floor.
  auto cellOf = [&](const TDPoint& p, Real& qx, Real& qy) {
    qx = (Real(p.X) - x0) * scale;
    qy = (Real(p.Y) - y0) * scale;
    return TCell{static_cast<int64_t>(qx), static_cast<int64_t>(qy)};
  };
  auto cellHash = [](const TCell& c) {
    return HashPair(static_cast<uint64_t>(c.X), static_cast<uint64_t>(c.Y));
  };
  THashIndex grid;
  grid.Reserve(static_cast<int32_t>(points.size()));

  constexpr size_t Lookahead = 16;
  for (size_t k = 0; k < points.size(); ++k) {
    Real qx, qy;
    if (k + Lookahead < points.size() && Finite(points[k + Lookahead])) {
      const TCell c = cellOf(points[k + Lookahead], qx, qy);
      grid.Prefetch(cellHash(c));
      const Real fx = qx - static_cast<Real>(c.X);
      if (fx < Border || fx > 1 - Border)
        grid.Prefetch(cellHash(TCell{c.X + (fx < Border ? -1 : 1), c.Y}));
      const Real fy = qy - static_cast<Real>(c.Y);
      if (fy < Border || fy > 1 - Border)
        grid.Prefetch(cellHash(TCell{c.X, c.Y + (fy < Border ? -1 : 1)}));
    }
    const TDPoint& p = points[k];
    if (!Finite(p))
      continue;
    const TCell c = cellOf(p, qx, qy);
    const Real fx = qx - static_cast<Real>(c.X);
    const Real fy = qy - static_cast<Real>(c.Y);
    const int64_t dx0 = fx < Border ? -1 : 0, dx1 = fx > 1 - Border ? 1 : 0;
    const int64_t dy0 = fy < Border ? -1 : 0, dy1 = fy > 1 - Border ? 1 : 0;
    for (int64_t dx = dx0; dx <= dx1; ++dx)
      for (int64_t dy = dy0; dy <= dy1; ++dy) {
        const TCell n{c.X + dx, c.Y + dy};
        const bool near = grid.Find(cellHash(n), [&](int32_t other) {
          const TDPoint& q = points[static_cast<size_t>(other)];
          Real ox, oy;
          const TCell oc = cellOf(q, ox, oy);
          return oc.X == n.X && oc.Y == n.Y && DPointDistance(p, q) < Tol;
        });
        if (near)
          return true;
      }
    grid.Insert(cellHash(c), static_cast<int32_t>(k));
  }
  return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// THashIndex

void THashIndex::Reserve(int32_t count) {
  size_t capacity = 16;
  while (capacity < 2 * static_cast<size_t>(count))
    capacity *= 2;
  if (capacity > FSlots.size())
    Grow(capacity);
}

void THashIndex::Clear() {
  // A table far larger than its entries was sized for an earlier, larger use: emptied slot by
  // slot, it would cost every later small use as much again.
  const bool oversized = FCount > 0 && FSlots.size() > 8 * (static_cast<size_t>(FCount) + 16);
  if (oversized || FSlots.capacity() * sizeof(TSlot) >= ScratchMinBlock) {
    TScratchVector<TSlot>().swap(FSlots);
    FMask = 0;
  } else if (FCount > 0) {
    std::fill(FSlots.begin(), FSlots.end(), TSlot{0, -1});
  }
  FCount = 0;
  FWaiting = 0;
  FNext = 0;
}

void THashIndex::Insert(uint32_t hash, int32_t index) {
  // At most half full, so that every probe run ends soon at an empty slot.
  if (2 * (static_cast<size_t>(FCount) + 1) > FSlots.size())
    Grow(std::max<size_t>(16, 2 * FSlots.size()));
  uint32_t slot = hash & FMask;
  while (FSlots[slot].Index >= 0)
    slot = (slot + 1) & FMask;
  FSlots[slot] = TSlot{hash, index};
  ++FCount;
}

void THashIndex::InsertLater(uint32_t hash, int32_t index) {
  Prefetch(hash);
  if (FWaiting < Delay) {
    FLater[static_cast<size_t>(FWaiting++)] = TSlot{hash, index};
    return;
  }
  // Full: the oldest goes into the table, its slot fetched Delay insertions ago.
  TSlot& oldest = FLater[static_cast<size_t>(FNext)];
  Insert(oldest.Hash, oldest.Index);
  oldest = TSlot{hash, index};
  FNext = (FNext + 1) % Delay;
}

void THashIndex::Grow(size_t capacity) {
  TScratchVector<TSlot> old(capacity, TSlot{0, -1});
  old.swap(FSlots);
  FMask = static_cast<uint32_t>(capacity - 1);
  for (const TSlot& s : old) {
    if (s.Index < 0)
      continue;
    uint32_t slot = s.Hash & FMask;
    while (FSlots[slot].Index >= 0)
      slot = (slot + 1) & FMask;
    FSlots[slot] = s;
  }
}

uint32_t ConnectBriefHash(int32_t V1, int32_t V2, uint8_t Kind, double Bulge) {
  const uint64_t ends =
      (static_cast<uint64_t>(static_cast<uint32_t>(V1)) << 32) | static_cast<uint32_t>(V2);
  // A straight brief is equal whatever its bulge holds, so the bulge must not reach its hash.
  return HashPair(ends, Kind == 1 ? HashValueBits(Bulge) ^ 1 : Kind);
}

// ---------------------------------------------------------------------------------------------
// THashGroups

void THashGroups::Build(std::span<const THashedItem> Source) {
  // About a thousand items a group, so that a group's table is a few pages; the low bits of the
  // hash are left to the tables.
  constexpr size_t GroupItems = 1024;
  constexpr int MaxGroupBits = 16;
  int bits = 0;
  while (bits < MaxGroupBits && (Source.size() >> bits) > GroupItems)
    ++bits;
  const size_t groups = size_t{1} << bits;
  auto groupOf = [bits](uint32_t hash) {
    return bits == 0 ? size_t{0} : static_cast<size_t>(hash >> (32 - bits));
  };
  Starts.assign(groups + 1, 0);
  for (const THashedItem& item : Source)
    ++Starts[groupOf(item.Hash) + 1];
  Largest = 0;
  for (size_t g = 0; g < groups; ++g) {
    Largest = std::max(Largest, Starts[g + 1]);
    Starts[g + 1] += Starts[g];
  }
  Items.resize(Source.size());
  Next.assign(Starts.begin(), Starts.end() - 1);
  for (const THashedItem& item : Source)
    Items[static_cast<size_t>(Next[groupOf(item.Hash)]++)] = item;
}

void THashGroups::Clear() {
  ScratchClear(Items);
  ScratchClear(Starts);
  ScratchClear(Next);
  Largest = 0;
}

// ---------------------------------------------------------------------------------------------
// PointsCloserThan

bool PointsCloserThan(std::span<const TDPoint> Points, double Tol) {
  // Nothing is closer than a tolerance that is not positive, or NaN.
  if (!(Tol > 0))
    return false;
  // A point with an infinite or NaN coordinate is at an infinite or NaN distance from any other,
  // so only the finite ones take part.
  size_t finite = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const TDPoint& p : Points) {
    if (!Finite(p))
      continue;
    if (finite++ == 0) {
      x0 = x1 = p.X;
      y0 = y1 = p.Y;
    }
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  }
  if (finite < 2)
    return false;

  if (std::isinf(Tol)) {
    // Only two points more than the largest double apart are not closer than this, and at most
    // a handful can be that far from each other, so the scan stops within a few rounds.
    for (size_t i = 0; i < Points.size(); ++i)
      for (size_t j = i + 1; j < Points.size() && Finite(Points[i]); ++j)
        if (Finite(Points[j]) && DPointDistance(Points[i], Points[j]) < Tol)
          return true;
    return false;
  }

  // Halved first, so that it cannot overflow.
  const double halfExtent = std::max(x1 / 2 - x0 / 2, y1 / 2 - y0 / 2);
  // Double arithmetic is exact enough while neither the tolerance nor the extent come near
  // the ends of its range; beyond them the cells are computed in extended precision.
  if (Tol > 0x1p-900 && halfExtent < 0x1p900)
    return PointsCloserOnGrid<double>(Points, Tol, x0, y0, halfExtent);
  return PointsCloserOnGrid<long double>(Points, Tol, x0, y0, halfExtent);
}

// ---------------------------------------------------------------------------------------------
// TBoxIndex

void TBoxIndex::Build(std::span<const TDRect> Boxes, double Grow) {
  Build(Boxes, Grow, {});
}

void TBoxIndex::Build(std::span<const TDRect> Boxes, double Grow, std::span<const int32_t> Last) {
  FSource = Boxes;
  FGrow = Grow;
  FLeaves.clear();
  auto hasNaN = [](const TDRect& r) {
    return std::isnan(r.XMin) || std::isnan(r.YMin) || std::isnan(r.XMax) || std::isnan(r.YMax);
  };
  FItems.clear();
  // Boxes without a NaN, the usual case, are numbered in one go.
  if (Last.empty() && std::none_of(Boxes.begin(), Boxes.end(), hasNaN)) {
    FItems.resize(Boxes.size());
    std::iota(FItems.begin(), FItems.end(), 0);
  } else {
    FIsLast.assign(Last.empty() ? 0 : Boxes.size(), 0);
    for (int32_t i : Last)
      FIsLast[static_cast<size_t>(i)] = 1;
    for (size_t i = 0; i < Boxes.size(); ++i)
      if (!hasNaN(Boxes[i]) && (Last.empty() || FIsLast[i] == 0))
        FItems.push_back(static_cast<int32_t>(i));
  }
  BuildLeaves(Last);
}

void TBoxIndex::Clear() {
  FSource = {};
  FGrow = 0;
  for (TScratchVector<int32_t>* v :
       {&FItems, &FFirst, &FEnd, &FLastItem, &FLeafFirst, &FLeafEnd, &FSortItems})
    ScratchClear(*v);
  ScratchClear(FLeaves);
  ScratchClear(FInner);
  ScratchClear(FIsLast);
  ScratchClear(FKeys);
  ScratchClear(FSortKeys);
  FLeafCount = 0;
  FLeafPerimeters = 0;
  FNodePerimeters = 0;
}

void TBoxIndex::BuildLeaves(std::span<const int32_t> Last) {
  const size_t first = FItems.size();
  FLeafCount = static_cast<int32_t>(first + Last.size());
  // The edges of a ring come in walk order, which already keeps neighbours together: its leaves
  // are the boxes themselves. Another order, one with a NaN box left out or one that makes
  // loose nodes, is replaced by the Z-order of the box centres. Either order shapes the tree,
  // never its answers.
  if (Last.empty() && FItems.size() == FSource.size()) {
    BuildLevels();
    if (TightLeafNodes())
      return;
  }
  auto copyLeaves = [&] {
    FLeaves.resize(FItems.size());
    for (size_t k = 0; k < FItems.size(); ++k) {
      const TDRect& r = FSource[static_cast<size_t>(FItems[k])];
      FLeaves[k] = TDRect{r.XMin - FGrow, r.YMin - FGrow, r.XMax + FGrow, r.YMax + FGrow};
    }
  };
  if (!Last.empty()) {
    // The others first, in their own order while it makes tight nodes.
    FItems.insert(FItems.end(), Last.begin(), Last.end());
    copyLeaves();
    BuildLevels();
    if (TightLeafNodes())
      return;
    FItems.resize(first);
  }
  SortSpatially();
  FItems.insert(FItems.end(), Last.begin(), Last.end());
  copyLeaves();
  BuildLevels();
}

void TBoxIndex::SortSpatially() {
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  bool any = false;
  for (int32_t i : FItems) {
    const TDRect& r = FSource[static_cast<size_t>(i)];
    const double cx = r.XMin / 2 + r.XMax / 2;
    const double cy = r.YMin / 2 + r.YMax / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy))
      continue;
    if (!any) {
      cx0 = cx1 = cx;
      cy0 = cy1 = cy;
      any = true;
    }
    cx0 = std::min(cx0, cx);
    cx1 = std::max(cx1, cx);
    cy0 = std::min(cy0, cy);
    cy1 = std::max(cy1, cy);
  }
  FKeys.resize(FItems.size());
  const double sx = cx1 > cx0 ? 65535 / (cx1 / 2 - cx0 / 2) / 2 : 0;
  const double sy = cy1 > cy0 ? 65535 / (cy1 / 2 - cy0 / 2) / 2 : 0;
  for (size_t k = 0; k < FItems.size(); ++k) {
    const TDRect& r = FSource[static_cast<size_t>(FItems[k])];
    FKeys[k] = MortonValue(GridCoordinate((r.XMin / 2 + r.XMax / 2 - cx0) * sx),
                           GridCoordinate((r.YMin / 2 + r.YMax / 2 - cy0) * sy));
  }
  SortByKey(FKeys, FItems, FSortKeys, FSortItems);
}

void TBoxIndex::BuildLevels() {
  FInner.clear();
  FFirst.clear();
  FEnd.clear();
  FLastItem.clear();
  FLeafFirst.clear();
  FLeafEnd.clear();
  FLeafPerimeters = 0;
  FNodePerimeters = 0;
  if (FLeafCount == 0)
    return;
  FInner.reserve(static_cast<size_t>(FLeafCount / (NodeSize - 1) + 2));
  // The lowest inner level from the leaves, each level above from the one below, up to a single
  // root.
  for (int32_t first = 0; first < FLeafCount; first += NodeSize) {
    const int32_t end = std::min(first + NodeSize, FLeafCount);
    TDRect r = Leaf(first);
    FLeafPerimeters += HalfPerimeter(r.XMin, r.YMin, r.XMax, r.YMax);
    for (int32_t c = first + 1; c < end; ++c) {
      const TDRect child = Leaf(c);
      FLeafPerimeters += HalfPerimeter(child.XMin, child.YMin, child.XMax, child.YMax);
      r.XMin = std::min(r.XMin, child.XMin);
      r.YMin = std::min(r.YMin, child.YMin);
      r.XMax = std::max(r.XMax, child.XMax);
      r.YMax = std::max(r.YMax, child.YMax);
    }
    const TBox box{FloatDown(r.XMin), FloatDown(r.YMin), FloatUp(r.XMax), FloatUp(r.YMax)};
    FNodePerimeters += HalfPerimeter(box.XMin, box.YMin, box.XMax, box.YMax);
    FInner.push_back(box);
    FFirst.push_back(first);
    FEnd.push_back(end);
    FLastItem.push_back(*std::max_element(FItems.begin() + first, FItems.begin() + end));
    FLeafFirst.push_back(first);
    FLeafEnd.push_back(end);
  }
  int32_t levelStart = FLeafCount;
  int32_t levelEnd = FLeafCount + static_cast<int32_t>(FInner.size());
  while (levelEnd - levelStart > 1) {
    for (int32_t first = levelStart; first < levelEnd; first += NodeSize) {
      const int32_t end = std::min(first + NodeSize, levelEnd);
      TBox box = Inner(first);
      for (int32_t c = first + 1; c < end; ++c) {
        const TBox& child = Inner(c);
        box.XMin = std::min(box.XMin, child.XMin);
        box.YMin = std::min(box.YMin, child.YMin);
        box.XMax = std::max(box.XMax, child.XMax);
        box.YMax = std::max(box.YMax, child.YMax);
      }
      FInner.push_back(box);
      FFirst.push_back(first);
      FEnd.push_back(end);
      const int32_t last = *std::max_element(FLastItem.begin() + (first - FLeafCount),
                                             FLastItem.begin() + (end - FLeafCount));
      const int32_t leafFirst = FLeafFirst[static_cast<size_t>(first - FLeafCount)];
      const int32_t leafEnd = FLeafEnd[static_cast<size_t>(end - 1 - FLeafCount)];
      FLastItem.push_back(last);
      FLeafFirst.push_back(leafFirst);
      FLeafEnd.push_back(leafEnd);
    }
    levelStart = levelEnd;
    levelEnd = FLeafCount + static_cast<int32_t>(FInner.size());
  }
}

bool TBoxIndex::TightLeafNodes() const {
  // A chain of edges fits a box whose half perimeter is at most the chain's length, and each
  // edge's own half perimeter is at least its length; nodes four times looser than their
  // rectangles are not from a chain.
  return FNodePerimeters <= 4 * FLeafPerimeters;
}

// ---------------------------------------------------------------------------------------------
// TQuietPairs

void TQuietPairs::Init(std::span<const TDPoint> Vertices, std::span<const TGConnectBrief> Edges,
                       double Tol) {
  constexpr double Uncovered = std::numeric_limits<double>::quiet_NaN();
  FVertices = Vertices;
  FEdges = Edges;
  FThresholds.clear();
  FStrips.clear();
  FSetDistance = 0;
  double cmax = 0;
  for (const TDPoint& p : Vertices)
    if (Finite(p))
      cmax = std::max({cmax, std::fabs(p.X), std::fabs(p.Y)});
  FCmax = cmax;
  if (!(Tol > 0) || !std::isfinite(Tol) || !(cmax < 1e150)) {
    FThresholds.assign(Edges.size(), Uncovered);
    return;
  }
  constexpr double UnitRoundOff = DBL_EPSILON / 2;
  const double farDistance = 4 * Tol + 1024 * UnitRoundOff * cmax;
  FSetDistance = 2 * farDistance;
  // Each threshold written once, not cleared first.
  FThresholds.reserve(Edges.size());
  for (const TGConnectBrief& e : Edges) {
    const TDPoint& a = Vertices[static_cast<size_t>(e.V1)];
    const TDPoint& b = Vertices[static_cast<size_t>(e.V2)];
    // The intersection routine's own guard: a segment not longer than the tolerance raises.
    if (e.Kind != 0 || !Finite(a) || !Finite(b) ||
        !(SurelyApart(a, b, Tol) || DPointDistance(a, b) > Tol)) {
      FThresholds.push_back(Uncovered);
      continue;
    }
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    FThresholds.push_back(2 * farDistance * std::sqrt(dx * dx + dy * dy));
  }
}

void TQuietPairs::Clear() {
  FVertices = {};
  FEdges = {};
  ScratchClear(FThresholds);
  ScratchClear(FStrips);
  FCmax = 0;
  FSetDistance = 0;
}

const TQuietPairs::TStrip& TQuietPairs::Strip(int32_t Group,
                                              std::span<const int32_t> Members) const {
  if (static_cast<size_t>(Group) >= FStrips.size())
    FStrips.resize(static_cast<size_t>(Group) + 1);
  TStrip& strip = FStrips[static_cast<size_t>(Group)];
  if (strip.State != 0)
    return strip;
  // A member the proof does not cover leaves the group without a strip; it is found in the
  // pass over the ends.
  strip.State = 2;
  if (std::isnan(FThresholds[static_cast<size_t>(Members[0])]))
    return strip;
  // Axes along the first edge: u its direction, v u turned a right angle, so that u . v = 0
  // exactly; the strip's coordinates of every end are within 30 u Cmax of the exact ones.
  const TGConnectBrief& first = FEdges[static_cast<size_t>(Members[0])];
  const TDPoint o = FVertices[static_cast<size_t>(first.V1)];
  const TDPoint& end = FVertices[static_cast<size_t>(first.V2)];
  const double dx = end.X - o.X, dy = end.Y - o.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const TDPoint u{dx / length, dy / length};
  const TDPoint v{-u.Y, u.X};
  double s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  auto include = [&](int32_t index) {
    const TDPoint& p = FVertices[static_cast<size_t>(index)];
    const double px = p.X - o.X, py = p.Y - o.Y;
    const double s = u.X * px + u.Y * py;
    const double t = v.X * px + v.Y * py;
    s0 = std::min(s0, s);
    s1 = std::max(s1, s);
    t0 = std::min(t0, t);
    t1 = std::max(t1, t);
  };
  // The members of a chain share their ends: a start that ended the member before is in already.
  int32_t last = -1;
  for (int32_t m : Members) {
    if (std::isnan(FThresholds[static_cast<size_t>(m)]))
      return strip;
    const TGConnectBrief& e = FEdges[static_cast<size_t>(m)];
    if (e.V1 != last)
      include(e.V1);
    include(e.V2);
    last = e.V2;
  }
  constexpr double UnitRoundOff = DBL_EPSILON / 2;
  const double widen = 64 * UnitRoundOff * FCmax + std::numeric_limits<double>::min();
  strip.Origin = o;
  strip.U = u;
  strip.V = v;
  strip.S0 = s0 - widen;
  strip.S1 = s1 + widen;
  strip.T0 = t0 - widen;
  strip.T1 = t1 + widen;
  strip.Corners[0] = strip.At(strip.S0, strip.T0);
  strip.Corners[1] = strip.At(strip.S1, strip.T0);
  strip.Corners[2] = strip.At(strip.S1, strip.T1);
  strip.Corners[3] = strip.At(strip.S0, strip.T1);
  strip.State = 1;
  return strip;
}

bool TQuietPairs::MakeCone(std::span<const int32_t> Members, const TDPoint& U,
                           TDPoint (&Cone)[2]) const {
  // Each member's direction, turned to point along U, as a slope across U: within 9 units of
  // round-off of the exact one while the slope is at most 1, so that the widened range holds
  // every exact direction.
  constexpr double SlopeWidening = 1e-12;
  double lo = 0, hi = 0;
  for (int32_t m : Members) {
    const TGConnectBrief& e = FEdges[static_cast<size_t>(m)];
    const TDPoint& a = FVertices[static_cast<size_t>(e.V1)];
    const TDPoint& b = FVertices[static_cast<size_t>(e.V2)];
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    double along = U.X * dx + U.Y * dy;
    double across = U.X * dy - U.Y * dx;
    if (along < 0) {
      along = -along;
      across = -across;
    }
    if (!(std::fabs(across) <= along))
      return false;
    const double slope = across / along;
    lo = std::min(lo, slope);
    hi = std::max(hi, slope);
  }
  lo -= SlopeWidening;
  hi += SlopeWidening;
  const TDPoint v{-U.Y, U.X};
  Cone[0] = TDPoint{U.X + lo * v.X, U.Y + lo * v.Y};
  Cone[1] = TDPoint{U.X + hi * v.X, U.Y + hi * v.Y};
  return true;
}

bool TQuietPairs::QuietSets(int32_t A, std::span<const int32_t> MembersA, int32_t B,
                            std::span<const int32_t> MembersB) const {
  if (!(FSetDistance > 0) || MembersA.empty() || MembersB.empty())
    return false;
  // Sets that touch have strips that meet: no line of either misses the other.
  if (ChainsTouch(MembersA, MembersB))
    return false;
  // Each strip holds its set's first end, so of two sets one of which holds the other's first
  // end in its strip, neither strip lies beyond the other. The strip made already shows it
  // before the other is made: a node whose box spans many others then spares their strips.
  auto made = [this](int32_t Group) {
    return static_cast<size_t>(Group) < FStrips.size() &&
           FStrips[static_cast<size_t>(Group)].State != 0;
  };
  const bool madeA = made(A);
  if (madeA != made(B)) {
    const TStrip& holder =
        madeA ? FStrips[static_cast<size_t>(A)] : FStrips[static_cast<size_t>(B)];
    if (holder.State != 1 || Holds(holder, FirstEnd(madeA ? MembersB : MembersA)))
      return false;
  }
  // Making one strip may move the others: both are taken once both are made.
  if (Strip(A, MembersA).State != 1 || Strip(B, MembersB).State != 1)
    return false;
  TStrip& a = FStrips[static_cast<size_t>(A)];
  TStrip& b = FStrips[static_cast<size_t>(B)];
  // Strips that come closer than the distance leave no line of either clear of the other; that is
  // cheaper to see than the lines, and a wrong answer either way only costs time.
  if (!StripsApart(a, b) && !StripsApart(b, a))
    return false;
  return LinesMiss(a, MembersA, b) || LinesMiss(b, MembersB, a);
}

const TDPoint& TQuietPairs::FirstEnd(std::span<const int32_t> Members) const {
  return FVertices[static_cast<size_t>(FEdges[static_cast<size_t>(Members[0])].V1)];
}

bool TQuietPairs::Holds(const TStrip& Strip, const TDPoint& P) {
  const double x = P.X - Strip.Origin.X, y = P.Y - Strip.Origin.Y;
  const double s = Strip.U.X * x + Strip.U.Y * y;
  const double t = Strip.V.X * x + Strip.V.Y * y;
  return Strip.S0 <= s && s <= Strip.S1 && Strip.T0 <= t && t <= Strip.T1;
}

bool TQuietPairs::StripsApart(const TStrip& A, const TStrip& B) const {
  const double g = FSetDistance;
  constexpr double Inf = std::numeric_limits<double>::infinity();
  double s0 = Inf, s1 = -Inf, t0 = Inf, t1 = -Inf;
  for (const TDPoint& c : B.Corners) {
    const double x = c.X - A.Origin.X, y = c.Y - A.Origin.Y;
    const double s = A.U.X * x + A.U.Y * y;
    const double t = A.V.X * x + A.V.Y * y;
    s0 = std::min(s0, s);
    s1 = std::max(s1, s);
    t0 = std::min(t0, t);
    t1 = std::max(t1, t);
  }
  return s1 < A.S0 - g || s0 > A.S1 + g || t1 < A.T0 - g || t0 > A.T1 + g;
}

bool TQuietPairs::ChainsTouch(std::span<const int32_t> A, std::span<const int32_t> B) const {
  auto touch = [this](int32_t i, int32_t j) {
    const TGConnectBrief& e = FEdges[static_cast<size_t>(i)];
    const TGConnectBrief& f = FEdges[static_cast<size_t>(j)];
    return e.V1 == f.V1 || e.V1 == f.V2 || e.V2 == f.V1 || e.V2 == f.V2;
  };
  return touch(A.front(), B.front()) || touch(A.front(), B.back()) || touch(A.back(), B.front()) ||
         touch(A.back(), B.back());
}

bool TQuietPairs::LinesMiss(TStrip& Lines, std::span<const int32_t> Members,
                            const TStrip& Points) const {
  if (Lines.ConeState == 0)
    Lines.ConeState = MakeCone(Members, Lines.U, Lines.Cone) ? 1 : 2;
  if (Lines.ConeState != 1)
    return false;
  // The points' strip grown by the distance, a little more for the axes being unit vectors only
  // up to rounding.
  const double g = FSetDistance * 1.001;
  const TDPoint grown[4] = {
      Points.At(Points.S0 - g, Points.T0 - g), Points.At(Points.S1 + g, Points.T0 - g),
      Points.At(Points.S1 + g, Points.T1 + g), Points.At(Points.S0 - g, Points.T1 + g)};
  // A line of a member runs from a point of the lines' strip along a direction between the two
  // of the cone, either way. It meets the grown strip only if such a direction leads from the
  // one strip to the other; the differences of their corners span every such direction, and
  // they all lie strictly on one side of both directions of the cone, clear of their rounding,
  // only when none does.
  constexpr double UnitRoundOff = DBL_EPSILON / 2;
  const TDPoint& c1 = Lines.Cone[0];
  const TDPoint& c2 = Lines.Cone[1];
  const double lengths = std::fabs(c1.X) + std::fabs(c1.Y) + std::fabs(c2.X) + std::fabs(c2.Y);
  int side = 0;
  for (const TDPoint& to : grown)
    for (const TDPoint& from : Lines.Corners) {
      const TDPoint m{to.X - from.X, to.Y - from.Y};
      const double x1 = c1.X * m.Y - c1.Y * m.X;
      const double x2 = c2.X * m.Y - c2.Y * m.X;
      const double margin = 8 * UnitRoundOff * lengths * (std::fabs(m.X) + std::fabs(m.Y)) +
                            std::numeric_limits<double>::min();
      const int here = x1 > margin && x2 > margin ? 1 : x1 < -margin && x2 < -margin ? -1 : 0;
      if (here == 0 || (side != 0 && here != side))
        return false;
      side = here;
    }
  return true;
}

bool TQuietPairs::QuietWithGroup(int32_t I, int32_t Group, std::span<const int32_t> Members) const {
  const double threshold = FThresholds[static_cast<size_t>(I)];
  if (std::isnan(threshold) || Members.empty())
    return false;
  // An edge that goes on from the group, as the next edge of a chain does, has the shared end on
  // its own line and inside the strip: the corners cannot all lie beyond the line on one side,
  // and the strip need not be made to see it.
  if (ChainsTouch(std::span(&I, 1), Members))
    return false;
  const TStrip& strip = Strip(Group, Members);
  if (strip.State != 1)
    return false;
  // An eighth of the threshold is at least 256 u Cmax times the length: far more than the
  // rounding of the corners and of the side values.
  const double t = threshold * 1.125;
  const TGConnectBrief& e = FEdges[static_cast<size_t>(I)];
  const TDPoint& a = FVertices[static_cast<size_t>(e.V1)];
  const TDPoint& b = FVertices[static_cast<size_t>(e.V2)];
  const double first = Side(a, b, strip.Corners[0]);
  if (!Beyond(first, t))
    return false;
  for (int k = 1; k < 4; ++k) {
    const double side = Side(a, b, strip.Corners[k]);
    if (!Beyond(side, t) || (side > 0) != (first > 0))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// THubPairs

void THubPairs::Init(const TQuietPairs& Quiet, std::span<const TDPoint> Vertices,
                     std::span<const TGConnectBrief> Edges, std::span<const int32_t> Hubs) {
  FQuiet = &Quiet;
  FVertices = Vertices;
  FEdges = Edges;
  FHubOfVertex.clear();
  FHubVertex.clear();
  FHubOfEdge.clear();
  FOrder.clear();
  FSpokes.clear();
  FStarts.clear();
  FClasses.clear();
  FClassStarts.clear();
  if (Hubs.empty() || !(Quiet.LineDistance() > 0))
    return;
  FHubOfVertex.assign(Vertices.size(), -1);
  FHubVertex.assign(Hubs.begin(), Hubs.end());
  for (size_t h = 0; h < Hubs.size(); ++h)
    FHubOfVertex[static_cast<size_t>(Hubs[h])] = static_cast<int32_t>(h);
  FStarts.assign(Hubs.size() + 1, 0);
  auto eachSpoke = [&](auto f) {
    for (size_t i = 0; i < Edges.size(); ++i) {
      if (!Quiet.Covers(static_cast<int32_t>(i)))
        continue;
      for (int32_t v : {Edges[i].V1, Edges[i].V2})
        if (FHubOfVertex[static_cast<size_t>(v)] >= 0)
          f(static_cast<int32_t>(i), v, FHubOfVertex[static_cast<size_t>(v)]);
    }
  };
  eachSpoke([&](int32_t, int32_t, int32_t hub) { ++FStarts[static_cast<size_t>(hub) + 1]; });
  for (size_t h = 0; h < Hubs.size(); ++h)
    FStarts[h + 1] += FStarts[h];
  FSpokes.resize(static_cast<size_t>(FStarts.back()));
  FNext.assign(FStarts.begin(), FStarts.end() - 1);
  eachSpoke([&](int32_t edge, int32_t v, int32_t hub) {
    FSpokes[static_cast<size_t>(FNext[static_cast<size_t>(hub)]++)] = Spoke(edge, v);
  });

  FHubOfEdge.assign(Edges.size(), -1);
  FClassStarts.push_back(0);
  for (size_t h = 0; h < Hubs.size(); ++h) {
    const auto first = FSpokes.begin() + FStarts[h];
    const auto end = FSpokes.begin() + FStarts[h + 1];
    std::sort(first, end, [](const TSpoke& a, const TSpoke& b) {
      return a.Angle < b.Angle || (a.Angle == b.Angle && a.Edge < b.Edge);
    });
    for (auto s = first; s != end; ++s)
      if (FHubOfEdge[static_cast<size_t>(s->Edge)] < 0) {
        FHubOfEdge[static_cast<size_t>(s->Edge)] = static_cast<int32_t>(h);
        FOrder.push_back(s->Edge);
      }
    auto byClass = [](const TSpoke& a, const TSpoke& b) { return a.Class < b.Class; };
    if (!std::is_sorted(first, end, byClass))
      std::stable_sort(first, end, byClass);
    for (auto s = first; s != end;) {
      auto e = s;
      double widest = 0;
      for (; e != end && e->Class == s->Class; ++e)
        widest = std::max(widest, e->Window);
      FClasses.push_back(TClass{static_cast<int32_t>(s - FSpokes.begin()),
                                static_cast<int32_t>(e - FSpokes.begin()), widest});
      s = e;
    }
    FClassStarts.push_back(static_cast<int32_t>(FClasses.size()));
  }
}

void THubPairs::Clear() {
  FQuiet = nullptr;
  FVertices = {};
  FEdges = {};
  for (TScratchVector<int32_t>* v :
       {&FHubOfVertex, &FHubVertex, &FHubOfEdge, &FOrder, &FStarts, &FClassStarts, &FNext})
    ScratchClear(*v);
  ScratchClear(FSpokes);
  ScratchClear(FClasses);
}

THubPairs::TSpoke THubPairs::Spoke(int32_t Edge, int32_t Vertex) const {
  const TGConnectBrief& e = FEdges[static_cast<size_t>(Edge)];
  const TDPoint& hub = FVertices[static_cast<size_t>(Vertex)];
  const TDPoint& other = FVertices[static_cast<size_t>(e.V1 == Vertex ? e.V2 : e.V1)];
  const double dx = other.X - hub.X, dy = other.Y - hub.Y;
  const double sine = 1.125 * FQuiet->LineDistance() / std::sqrt(dx * dx + dy * dy);
  const double window = sine < 1 ? std::asin(sine) + AngleMargin : Pi;
  return TSpoke{std::atan2(dy, dx), window, Edge, std::ilogb(window)};
}

int32_t THubPairs::Find(const TClass& Class, double Angle) const {
  const auto first = FSpokes.begin() + Class.First;
  const auto end = FSpokes.begin() + Class.End;
  return static_cast<int32_t>(
      std::partition_point(first, end, [Angle](const TSpoke& s) { return s.Angle < Angle; }) -
      FSpokes.begin());
}
