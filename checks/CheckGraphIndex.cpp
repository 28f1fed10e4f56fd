#include "checks/CheckGraphIndex.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

uint32_t Hash2(uint64_t a, uint64_t b) {
  return static_cast<uint32_t>(Mix(Mix(a) + 0x9E3779B97F4A7C15ull * b) >> 32);
}

// Equal doubles give equal bits, once the zero of either sign is one value.
uint64_t ValueBits(double value) {
  return std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
}

bool Finite(const TDPoint& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y);
}

// Position of (x, y), each 0..65535, along the Hilbert curve of the 65536 x 65536 grid.
uint32_t HilbertValue(uint32_t x, uint32_t y) {
  constexpr uint32_t n = 1u << 16;
  uint32_t d = 0;
  for (uint32_t s = n / 2; s > 0; s /= 2) {
    const uint32_t rx = (x & s) != 0 ? 1 : 0;
    const uint32_t ry = (y & s) != 0 ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

// 0..65535 from a scaled coordinate; anything not comparable goes to 0.
uint32_t GridCoordinate(double q) {
  if (!(q > 0))
    return 0;
  return q >= 65535.0 ? 65535u : static_cast<uint32_t>(q);
}

// Items ordered by their 32-bit keys, stable: four passes of a byte each.
void SortByKey(std::vector<uint32_t>& keys, std::vector<int32_t>& items) {
  std::vector<uint32_t> keys2(keys.size());
  std::vector<int32_t> items2(items.size());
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
// eighth and Border.
template <class Real>
bool PointsCloserOnGrid(const std::vector<TDPoint>& points, double Tol, double x0, double y0,
                        double halfExtent) {
  const Real cell = std::max(Real(8) * Tol, std::ldexp(Real(halfExtent), -35));
  const Real scale = 1 / cell;
  constexpr Real Border = 0.13;

  struct TCell {
    int64_t X;
    int64_t Y;
  };
  std::vector<TCell> cells(points.size());
  THashIndex grid;
  grid.Reserve(static_cast<int32_t>(points.size()));
  auto cellHash = [](int64_t x, int64_t y) {
    return Hash2(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
  };

  for (size_t k = 0; k < points.size(); ++k) {
    const TDPoint& p = points[k];
    // Both quotients are at least 0, so truncation is the floor.
    const Real qx = (Real(p.X) - x0) * scale;
    const Real qy = (Real(p.Y) - y0) * scale;
    const TCell c{static_cast<int64_t>(qx), static_cast<int64_t>(qy)};
    const Real fx = qx - static_cast<Real>(c.X);
    const Real fy = qy - static_cast<Real>(c.Y);
    const int64_t dx0 = fx < Border ? -1 : 0, dx1 = fx > 1 - Border ? 1 : 0;
    const int64_t dy0 = fy < Border ? -1 : 0, dy1 = fy > 1 - Border ? 1 : 0;
    for (int64_t dx = dx0; dx <= dx1; ++dx)
      for (int64_t dy = dy0; dy <= dy1; ++dy) {
        const TCell n{c.X + dx, c.Y + dy};
        const bool near = grid.Find(cellHash(n.X, n.Y), [&](int32_t other) {
          const TCell& oc = cells[static_cast<size_t>(other)];
          return oc.X == n.X && oc.Y == n.Y &&
                 DPointDistance(p, points[static_cast<size_t>(other)]) < Tol;
        });
        if (near)
          return true;
      }
    cells[k] = c;
    grid.Insert(cellHash(c.X, c.Y), static_cast<int32_t>(k));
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

void THashIndex::Grow(size_t capacity) {
  std::vector<TSlot> old(capacity, TSlot{0, -1});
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

uint32_t DPointHash(const TDPoint& P) {
  return Hash2(ValueBits(P.X), ValueBits(P.Y));
}

uint32_t ConnectBriefHash(int32_t V1, int32_t V2, uint8_t Kind, double Bulge) {
  const uint64_t ends =
      (static_cast<uint64_t>(static_cast<uint32_t>(V1)) << 32) | static_cast<uint32_t>(V2);
  // A straight brief is equal whatever its bulge holds, so the bulge must not reach its hash.
  return Hash2(ends, Kind == 1 ? ValueBits(Bulge) ^ 1 : Kind);
}

// ---------------------------------------------------------------------------------------------
// PointsCloserThan

bool PointsCloserThan(std::span<const TDPoint> Points, double Tol) {
  // Nothing is closer than a tolerance that is not positive, or NaN.
  if (!(Tol > 0))
    return false;
  // A point with an infinite or NaN coordinate is at an infinite or NaN distance from any other.
  std::vector<TDPoint> points;
  points.reserve(Points.size());
  for (const TDPoint& p : Points)
    if (Finite(p))
      points.push_back(p);
  if (points.size() < 2)
    return false;

  if (std::isinf(Tol)) {
    // Only two points more than the largest double apart are not closer than this, and at most
    // a handful can be that far from each other, so the scan stops within a few rounds.
    for (size_t i = 0; i < points.size(); ++i)
      for (size_t j = i + 1; j < points.size(); ++j)
        if (DPointDistance(points[i], points[j]) < Tol)
          return true;
    return false;
  }

  double x0 = points[0].X, y0 = points[0].Y, x1 = x0, y1 = y0;
  for (const TDPoint& p : points) {
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  }
  // Halved first, so that it cannot overflow.
  const double halfExtent = std::max(x1 / 2 - x0 / 2, y1 / 2 - y0 / 2);
  // Double arithmetic is exact enough while neither the tolerance nor the extent come near
  // the ends of its range; beyond them the cells are computed in extended precision.
  if (Tol > 0x1p-900 && halfExtent < 0x1p900)
    return PointsCloserOnGrid<double>(points, Tol, x0, y0, halfExtent);
  return PointsCloserOnGrid<long double>(points, Tol, x0, y0, halfExtent);
}

// ---------------------------------------------------------------------------------------------
// TBoxIndex

void TBoxIndex::Build(std::span<const TDRect> Boxes) {
  FNodes.clear();
  FLeafCount = 0;

  auto hasNaN = [](const TDRect& r) {
    return std::isnan(r.XMin) || std::isnan(r.YMin) || std::isnan(r.XMax) || std::isnan(r.YMax);
  };
  std::vector<int32_t> items;
  items.reserve(Boxes.size());
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  bool any = false;
  for (size_t i = 0; i < Boxes.size(); ++i) {
    const TDRect& r = Boxes[i];
    if (hasNaN(r))
      continue;
    items.push_back(static_cast<int32_t>(i));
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
  if (items.empty())
    return;

  // Hilbert order of the centres keeps each node's rectangles together, so node boxes stay
  // tight whatever order the edges came in. The order only shapes the tree, never its answers.
  std::vector<uint32_t> keys(items.size());
  const double sx = cx1 > cx0 ? 65535 / (cx1 / 2 - cx0 / 2) / 2 : 0;
  const double sy = cy1 > cy0 ? 65535 / (cy1 / 2 - cy0 / 2) / 2 : 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const TDRect& r = Boxes[static_cast<size_t>(items[k])];
    keys[k] = HilbertValue(GridCoordinate((r.XMin / 2 + r.XMax / 2 - cx0) * sx),
                           GridCoordinate((r.YMin / 2 + r.YMax / 2 - cy0) * sy));
  }
  SortByKey(keys, items);
  FLeafCount = static_cast<int32_t>(items.size());
  FNodes.reserve(items.size() + items.size() / (NodeSize - 1) + 2);
  for (int32_t index : items)
    FNodes.push_back(TNode{Boxes[static_cast<size_t>(index)], index, 0, 0});
  // Each level groups NodeSize consecutive nodes of the one below, up to a single root.
  int32_t levelStart = 0;
  int32_t levelEnd = FLeafCount;
  do {
    for (int32_t first = levelStart; first < levelEnd; first += NodeSize) {
      const int32_t end = std::min(first + NodeSize, levelEnd);
      TNode node{FNodes[static_cast<size_t>(first)].Box,
                 FNodes[static_cast<size_t>(first)].MaxIndex, first, levelEnd};
      for (int32_t c = first + 1; c < end; ++c) {
        const TNode& child = FNodes[static_cast<size_t>(c)];
        node.Box.XMin = std::min(node.Box.XMin, child.Box.XMin);
        node.Box.YMin = std::min(node.Box.YMin, child.Box.YMin);
        node.Box.XMax = std::max(node.Box.XMax, child.Box.XMax);
        node.Box.YMax = std::max(node.Box.YMax, child.Box.YMax);
        node.MaxIndex = std::max(node.MaxIndex, child.MaxIndex);
      }
      FNodes.push_back(node);
    }
    levelStart = levelEnd;
    levelEnd = static_cast<int32_t>(FNodes.size());
  } while (levelEnd - levelStart > 1);
}

// ---------------------------------------------------------------------------------------------
// TQuietPairs

void TQuietPairs::Init(std::span<const TGSegment> Segments, double Tol) {
  FSegments = Segments;
  FThresholds.assign(Segments.size(), std::numeric_limits<double>::quiet_NaN());
  if (!(Tol > 0) || !std::isfinite(Tol))
    return;
  double cmax = 0;
  for (const TGSegment& s : Segments)
    if (Finite(s.A) && Finite(s.B))
      cmax =
          std::max({cmax, std::fabs(s.A.X), std::fabs(s.A.Y), std::fabs(s.B.X), std::fabs(s.B.Y)});
  if (!(cmax < 1e150))
    return;
  constexpr double UnitRoundOff = DBL_EPSILON / 2;
  const double farDistance = 4 * Tol + 1024 * UnitRoundOff * cmax;
  for (size_t i = 0; i < Segments.size(); ++i) {
    const TGSegment& s = Segments[i];
    // The intersection routine's own guard: a segment not longer than the tolerance raises.
    if (s.Kind != 0 || !Finite(s.A) || !Finite(s.B) || !(DPointDistance(s.A, s.B) > Tol))
      continue;
    const double dx = s.B.X - s.A.X;
    const double dy = s.B.Y - s.A.Y;
    FThresholds[i] = 2 * farDistance * std::sqrt(dx * dx + dy * dy);
  }
}

bool TQuietPairs::OffLine(const TGSegment& Line, double Threshold, const TDPoint& P, double& Side) {
  Side = (Line.B.X - Line.A.X) * (P.Y - Line.A.Y) - (Line.B.Y - Line.A.Y) * (P.X - Line.A.X);
  return Side > Threshold || Side < -Threshold;
}

bool TQuietPairs::Quiet(int32_t I, int32_t J) const {
  const double ti = FThresholds[static_cast<size_t>(I)];
  const double tj = FThresholds[static_cast<size_t>(J)];
  if (std::isnan(ti) || std::isnan(tj))
    return false;
  const TGSegment& a = FSegments[static_cast<size_t>(I)];
  const TGSegment& b = FSegments[static_cast<size_t>(J)];
  const bool aa = DPointsEqual(a.A, b.A), ab = DPointsEqual(a.A, b.B);
  const bool ba = DPointsEqual(a.B, b.A), bb = DPointsEqual(a.B, b.B);
  const int shared = int(aa) + int(ab) + int(ba) + int(bb);
  double s1 = 0, s2 = 0;
  if (shared == 0) {
    // Both ends of one segment on the same side of the other's line.
    if (OffLine(a, ti, b.A, s1) && OffLine(a, ti, b.B, s2) && (s1 > 0) == (s2 > 0))
      return true;
    return OffLine(b, tj, a.A, s1) && OffLine(b, tj, a.B, s2) && (s1 > 0) == (s2 > 0);
  }
  if (shared > 1)
    return false;
  const TDPoint& x = aa || ab ? a.B : a.A;
  const TDPoint& y = aa || ba ? b.B : b.A;
  return OffLine(b, tj, x, s1) && OffLine(a, ti, y, s2);
}
