#include "checks/CheckGraphIndex.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class TRandom {
public:
  explicit TRandom(uint32_t seed) : FEngine(seed) {}
  int Int(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FEngine); }
  double Real(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(FEngine);
  }

private:
  std::mt19937 FEngine;
};

TEST(CheckGraphIndexTest, HashesAgreeWithFloatingPointEquality) {
  EXPECT_EQ(DPointHash({0.0, 5.0}), DPointHash({-0.0, 5.0}));
  EXPECT_EQ(DPointHash({1.0, -0.0}), DPointHash({1.0, 0.0}));
  EXPECT_NE(DPointHash({1.0, 2.0}), DPointHash({2.0, 1.0}));
  // A straight brief is equal whatever its bulge field holds; an arc's -0.0 is its 0.0.
  EXPECT_EQ(ConnectBriefHash(3, 4, 0, 0.5), ConnectBriefHash(3, 4, 0, -7));
  EXPECT_EQ(ConnectBriefHash(3, 4, 1, 0.0), ConnectBriefHash(3, 4, 1, -0.0));
  EXPECT_NE(ConnectBriefHash(3, 4, 1, 0.5), ConnectBriefHash(4, 3, 1, 0.5));
}

TEST(CheckGraphIndexTest, HashIndexVisitsEveryIndexOfAHash) {
  THashIndex index;
  // Many indexes under few hashes, past several growths: each hash keeps all of its indexes.
  for (int32_t i = 0; i < 5000; ++i)
    index.Insert(static_cast<uint32_t>(i % 7) * 0x10000u, i);
  for (uint32_t h = 0; h < 7; ++h) {
    std::set<int32_t> seen;
    EXPECT_FALSE(index.Find(h * 0x10000u, [&](int32_t i) {
      seen.insert(i);
      return false;
    }));
    EXPECT_EQ(seen.size(), 5000u / 7 + (h < 5000 % 7 ? 1 : 0));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(),
                            [h](int32_t i) { return static_cast<uint32_t>(i % 7) == h; }));
  }
  EXPECT_FALSE(index.Find(12345, [](int32_t) { return true; }));
}

TEST(CheckGraphIndexTest, MarkFirstEqualFindsTheEarliestEqualRecord) {
  // Points of a small grid, many groups' worth, some with -0.0 for 0.0; some hashes made to clash
  // so that unequal records share them. One marker serves a large set, then a small one, then the
  // large one again: what one call leaves in its table must not count in the next.
  TRandom random(5);
  auto makeItems = [&](int32_t count, std::vector<TDPoint>& points) {
    std::vector<THashedItem> items;
    for (int32_t i = 0; i < count; ++i) {
      const double x = random.Int(40), y = random.Int(40);
      points.push_back({x == 0 && random.Int(2) == 0 ? -0.0 : x, y});
      const uint32_t hash = random.Int(50) == 0 ? 77u : DPointHash(points.back());
      items.push_back({hash, i});
    }
    return items;
  };
  std::vector<TDPoint> largePoints, smallPoints;
  const std::vector<THashedItem> large = makeItems(6000, largePoints);
  const std::vector<THashedItem> small = makeItems(300, smallPoints);
  TFirstEqualMarker marker;
  for (const auto* run : {&large, &small, &large}) {
    const std::vector<THashedItem>& items = *run;
    const std::vector<TDPoint>& points = run == &large ? largePoints : smallPoints;
    std::vector<int32_t> first(points.size());
    std::iota(first.begin(), first.end(), 0);
    marker.Mark(
        items,
        [&](int32_t i, int32_t j) {
          return DPointsEqual(points[static_cast<size_t>(i)], points[static_cast<size_t>(j)]);
        },
        first);
    for (size_t i = 0; i < points.size(); ++i) {
      // A clashing hash finds an equal record only under that hash.
      size_t earliest = 0;
      while (!DPointsEqual(points[earliest], points[i]) ||
             (items[earliest].Hash == 77u) != (items[i].Hash == 77u))
        ++earliest;
      ASSERT_EQ(first[i], static_cast<int32_t>(earliest)) << i;
    }
  }
}

std::vector<TDPoint> Points(std::initializer_list<TDPoint> points) {
  return points;
}

bool CloserByScan(const std::vector<TDPoint>& points, double tol) {
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i + 1; j < points.size(); ++j)
      if (DPointDistance(points[i], points[j]) < tol)
        return true;
  return false;
}

TEST(CheckGraphIndexTest, PointsCloserThanAgreesWithTheScan) {
  TRandom random(7);
  int closer = 0, apart = 0;
  for (int n = 0; n < 3000; ++n) {
    const double tol = std::ldexp(1.0, -random.Int(40)) * random.Real(0.5, 1.5);
    // Points placed on a lattice of about the tolerance, so that pairs fall just below, at and
    // just above it, some far from the origin, with the odd -0.0, NaN and infinity.
    const double step = tol * (random.Int(2) == 0 ? 1.0 : 0.5 + random.Int(3));
    const double origin = random.Int(3) == 0 ? 1e6 : 0;
    std::vector<TDPoint> points;
    const int count = 2 + random.Int(40);
    for (int k = 0; k < count; ++k) {
      TDPoint p{origin + step * random.Int(12), origin + step * random.Int(12)};
      const int r = random.Int(40);
      if (r == 0)
        p.X = NaN;
      else if (r == 1)
        p.Y = Inf;
      else if (r == 2)
        p.X *= 1 + 1e-16 * random.Int(3);
      else if (r == 3 && p.X == 0)
        p.X = -0.0;
      // Exact duplicates are not vertices of one graph, but the test must hold for them too.
      points.push_back(p);
    }
    const bool expected = CloserByScan(points, tol);
    ASSERT_EQ(PointsCloserThan(points, tol), expected) << "case " << n;
    (expected ? closer : apart) += 1;
  }
  EXPECT_GT(closer, 500);
  EXPECT_GT(apart, 500);
}

TEST(CheckGraphIndexTest, PointsCloserThanOddTolerances) {
  const std::vector<TDPoint> points = {{0, 0}, {3, 4}, {1e300, 0}, {NaN, 1}, {Inf, 0}};
  EXPECT_FALSE(PointsCloserThan(points, 0));
  EXPECT_FALSE(PointsCloserThan(points, -1));
  EXPECT_FALSE(PointsCloserThan(points, NaN));
  EXPECT_FALSE(PointsCloserThan(points, 5)); // 5 is not below 5
  EXPECT_TRUE(PointsCloserThan(points, 5.000001));
  EXPECT_TRUE(PointsCloserThan(points, Inf));
  // Finite points too far apart for a finite distance, and points that only compare as NaN.
  EXPECT_FALSE(PointsCloserThan(Points({{-1.7e308, 0}, {1.7e308, 0}, {Inf, 0}, {Inf, 1}}), Inf));
  EXPECT_FALSE(PointsCloserThan(Points({{NaN, 0}, {NaN, 0}}), 1));
  EXPECT_TRUE(PointsCloserThan(Points({{0.0, 1}, {-0.0, 1}}), 1e-300));
}

TEST(CheckGraphIndexTest, BoxIndexListsEveryPairThatMeets) {
  TRandom random(11);
  for (int n = 0; n < 200; ++n) {
    std::vector<TDRect> boxes;
    const int count = 1 + random.Int(n < 20 ? 20 : 700);
    // Half the cases are the boxes of a walk, in walk order, as a ring's edges come.
    const bool chain = n % 2 == 0;
    TDPoint at{25, 25};
    for (int k = 0; k < count; ++k) {
      if (chain) {
        const TDPoint next{at.X + random.Int(5) - 2, at.Y + random.Int(5) - 2};
        TDRect r;
        DRectFromPoints(r, at, next);
        at = next;
        boxes.push_back(r);
        continue;
      }
      const double x = random.Int(50), y = random.Int(50);
      TDRect r{x, y, x + random.Int(4) * random.Real(0, 3), y + random.Int(4) * random.Real(0, 3)};
      const int odd = random.Int(60);
      if (odd == 0)
        r.XMax = NaN;
      else if (odd == 1)
        r.XMin = -Inf;
      else if (odd == 2)
        r = TDRect{-Inf, -Inf, Inf, Inf};
      boxes.push_back(r);
    }
    // Now and then some boxes go last, in an order of their own, as the edges round a vertex of
    // many do.
    std::vector<int32_t> last;
    for (int k = 0; k < count && n % 3 == 1; ++k)
      if (!std::isnan(boxes[static_cast<size_t>(k)].XMax) && random.Int(3) == 0)
        last.insert(last.begin() + random.Int(static_cast<int>(last.size()) + 1), k);
    TBoxIndex index;
    index.Build(boxes, 0, last);
    std::vector<std::pair<int, int>> found;
    index.ForEachPair([&](int32_t p, int32_t q) {
      ASSERT_NE(p, q);
      found.emplace_back(std::min(p, q), std::max(p, q));
    });
    std::sort(found.begin(), found.end());
    ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end()) << "case " << n;
    // The float bounds may add pairs within their rounding, never lose one.
    std::erase_if(found, [&](const std::pair<int, int>& pq) {
      return !DRectsIntersect(boxes[static_cast<size_t>(pq.first)],
                              boxes[static_cast<size_t>(pq.second)]);
    });
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < count; ++i)
      for (int j = i + 1; j < count; ++j)
        if (DRectsIntersect(boxes[static_cast<size_t>(i)], boxes[static_cast<size_t>(j)]))
          expected.emplace_back(i, j);
    ASSERT_EQ(found, expected) << "case " << n;
  }
}

// Edges for the quiet test, each with vertices of its own.
struct TEdgeList {
  std::vector<TDPoint> Vertices;
  std::vector<TGConnectBrief> Edges;

  explicit TEdgeList(const std::vector<TGSegment>& segments) {
    for (const TGSegment& s : segments) {
      const int32_t v = static_cast<int32_t>(Vertices.size());
      Vertices.push_back(s.A);
      Vertices.push_back(s.B);
      Edges.push_back(TGConnectBrief{v, v + 1, s.Kind, s.Bulge});
    }
  }
  void Init(TQuietPairs& test, double tol) const { test.Init(Vertices, Edges, tol); }
};

// Segments that give the quiet test a hard time: nearly parallel, nearly touching, around a point
// far from the origin, with lengths about the tolerance.
TGSegment RandomSegment(TRandom& random, double tol, const TDPoint& origin, double scale) {
  auto coordinate = [&](double o) {
    const double v = o + scale * random.Int(9) / 4;
    switch (random.Int(5)) {
    case 0:
      return v + tol * (random.Int(9) - 4) / 2;
    case 1:
      return v * (1 + DBL_EPSILON * (random.Int(5) - 2));
    default:
      return v;
    }
  };
  TGSegment s;
  s.A = TDPoint{coordinate(origin.X), coordinate(origin.Y)};
  s.B = TDPoint{coordinate(origin.X), coordinate(origin.Y)};
  if (random.Int(3) == 0) {
    // Nearly parallel to a lattice direction, offset by a few tolerances.
    s.B = TDPoint{s.A.X + scale, s.A.Y + tol * (random.Int(25) - 12)};
  }
  return s;
}

TEST(CheckGraphIndexTest, QuietPairsNeverCrossNorRaise) {
  TRandom random(13);
  const double saved = GeometTolerance;
  int far = 0, near = 0, touching = 0;
  for (int n = 0; n < 40000; ++n) {
    const double scale = std::ldexp(1.0, random.Int(40) - 20);
    const TDPoint origin = random.Int(2) == 0 ? TDPoint{0, 0} : TDPoint{1e7, -3e6};
    const double tol = scale * std::ldexp(1.0, -random.Int(36)) * (1 + random.Int(3));
    GeometTolerance = tol;
    std::vector<TGSegment> segments = {RandomSegment(random, tol, origin, scale),
                                       RandomSegment(random, tol, origin, scale)};
    // Often the two share an end, as neighbours along a ring do.
    switch (random.Int(4)) {
    case 0:
      segments[1].A = segments[0].B;
      break;
    case 1:
      segments[1].B = segments[0].B;
      break;
    default:
      break;
    }
    TQuietPairs test;
    const TEdgeList edges(segments);
    edges.Init(test, tol);
    if (!test.Quiet(0, 1)) {
      ++near;
      continue;
    }
    ++far;
    ASSERT_TRUE(test.Quiet(1, 0));
    for (const auto& [a, b] : {std::pair{segments[0], segments[1]}, {segments[1], segments[0]}}) {
      TDPoint p;
      bool met = true;
      ASSERT_NO_THROW(met = IntersectGSegments(a, b, p)) << "case " << n;
      // Touching at a shared end is no crossing.
      const auto isEnd = [&p](const TGSegment& s) {
        return DPointsEqual(p, s.A) || DPointsEqual(p, s.B);
      };
      ASSERT_TRUE(!met || (isEnd(a) && isEnd(b))) << "case " << n;
      touching += met ? 1 : 0;
    }
  }
  GeometTolerance = saved;
  EXPECT_GT(far, 5000);
  EXPECT_GT(near, 5000);
  EXPECT_GT(touching, 500);
}

// The size, place, tolerance and direction of a random scene of fans, drawn in this order.
struct TFanScene {
  explicit TFanScene(TRandom& random)
      : Scale(std::ldexp(1.0, random.Int(30) - 15)),
        Origin(random.Int(2) == 0 ? TDPoint{0, 0} : TDPoint{3e6, 1e6}),
        Tol(Scale * std::ldexp(1.0, -random.Int(30))), Angle(random.Real(0, 6.3)),
        Spread(std::ldexp(1.0, -random.Int(12))) {}

  double Scale;
  TDPoint Origin;
  double Tol;
  double Angle;
  double Spread;
};

// A fan of nearly parallel edges of length Scale from Origin, each its own step of Scale / Steps
// across the direction Angle.
std::vector<TGSegment> Fan(TRandom& random, int members, TDPoint origin, double angle,
                           double spread, double scale, double steps) {
  std::vector<TGSegment> fan;
  for (int k = 0; k < members; ++k) {
    const double a = angle + spread * random.Real(-1, 1);
    const double offset = scale * random.Int(40) / steps;
    const TDPoint base{origin.X + offset * -std::sin(angle), origin.Y + offset * std::cos(angle)};
    fan.push_back({base, {base.X + scale * std::cos(a), base.Y + scale * std::sin(a)}, 0, 0});
  }
  return fan;
}

// The group of edges 0 to Count - 1.
std::vector<int32_t> FirstEdges(int count) {
  std::vector<int32_t> group(static_cast<size_t>(count));
  std::iota(group.begin(), group.end(), 0);
  return group;
}

TEST(CheckGraphIndexTest, QuietWithGroupHoldsForEveryMember) {
  TRandom random(17);
  const double saved = GeometTolerance;
  int proven = 0, refused = 0;
  for (int n = 0; n < 4000; ++n) {
    // A fan of nearly parallel edges, as the leaves of one node of a spiky ring, and one more
    // edge beside, across or touching them.
    const TFanScene scene(random);
    const double scale = scene.Scale, tol = scene.Tol, angle = scene.Angle;
    const TDPoint origin = scene.Origin;
    GeometTolerance = tol;
    const int members = 1 + random.Int(16);
    std::vector<TGSegment> segments = Fan(random, members, origin, angle, scene.Spread, scale, 8);
    const double a = angle + random.Real(-0.3, 0.3) * (random.Int(2) == 0 ? 1 : 10);
    const double offset = scale * (random.Int(80) - 40) / 8 + tol * (random.Int(9) - 4);
    TDPoint base{origin.X + offset * -std::sin(angle), origin.Y + offset * std::cos(angle)};
    if (random.Int(4) == 0)
      base = segments[static_cast<size_t>(random.Int(members))].B;
    segments.push_back({base, {base.X + scale * std::cos(a), base.Y + scale * std::sin(a)}, 0, 0});

    TQuietPairs test;
    const TEdgeList edges(segments);
    edges.Init(test, tol);
    const std::vector<int32_t> group = FirstEdges(members);
    if (!test.QuietWithGroup(members, 0, group)) {
      ++refused;
      continue;
    }
    ++proven;
    for (int k = 0; k < members; ++k) {
      ASSERT_TRUE(test.Quiet(members, k)) << "case " << n << " member " << k;
      TDPoint p;
      bool met = true;
      ASSERT_NO_THROW(met =
                          IntersectGSegments(segments.back(), segments[static_cast<size_t>(k)], p));
      ASSERT_FALSE(met) << "case " << n << " member " << k;
    }
  }
  GeometTolerance = saved;
  EXPECT_GT(proven, 500);
  EXPECT_GT(refused, 500);
}

// A zigzag chain over the ends of a fan and one edge on from its last vertex, once with the shared
// ends as one vertex and once each edge with ends of its own: the proofs that know a shared end by
// its number answer as those that compare the points.
TEST(CheckGraphIndexTest, SharedEndsAnswerAsComparedPoints) {
  TRandom random(29);
  int proven = 0, refused = 0;
  for (int n = 0; n < 3000; ++n) {
    const TFanScene scene(random);
    const int members = 1 + random.Int(16);
    const std::vector<TGSegment> fan =
        Fan(random, members + 1, scene.Origin, scene.Angle, scene.Spread, scene.Scale, 8);
    std::vector<TDPoint> points;
    for (int k = 0; k <= members; ++k)
      points.push_back(k % 2 == 0 ? fan[static_cast<size_t>(k)].A : fan[static_cast<size_t>(k)].B);
    // Back along the last edge within a small angle, or anywhere.
    const TDPoint& last = points.back();
    const TDPoint& before = points[points.size() - 2];
    const double back = std::atan2(before.Y - last.Y, before.X - last.X);
    const double a =
        random.Int(2) == 0 ? back + scene.Spread * random.Real(-4, 4) : random.Real(0, 6.3);
    const double length = scene.Scale * random.Real(0.01, 2);
    points.push_back({last.X + length * std::cos(a), last.Y + length * std::sin(a)});

    std::vector<TGConnectBrief> edges;
    std::vector<TGSegment> segments;
    for (int k = 0; k <= members; ++k) {
      // The last edge, the one on from the chain, runs either way.
      const bool reversed = k == members && random.Int(2) == 0;
      const int32_t from = reversed ? k + 1 : k, to = reversed ? k : k + 1;
      edges.push_back(TGConnectBrief{from, to, 0, 0});
      segments.push_back(
          {points[static_cast<size_t>(from)], points[static_cast<size_t>(to)], 0, 0});
    }
    TQuietPairs shared, apart;
    shared.Init(points, edges, scene.Tol);
    const TEdgeList copies(segments);
    copies.Init(apart, scene.Tol);
    for (int32_t i = 0; i <= members; ++i)
      for (int32_t j = 0; j <= members; ++j) {
        if (i == j)
          continue;
        ASSERT_EQ(shared.Quiet(i, j), apart.Quiet(i, j)) << "case " << n << " " << i << " " << j;
      }
    const std::vector<int32_t> group = FirstEdges(members);
    ASSERT_EQ(shared.QuietWithGroup(members, 0, group), apart.QuietWithGroup(members, 0, group))
        << "case " << n;
    const bool quiet = shared.Quiet(members - 1, members);
    proven += quiet ? 1 : 0;
    refused += quiet ? 0 : 1;
  }
  EXPECT_GT(proven, 300);
  EXPECT_GT(refused, 300);
}

TEST(CheckGraphIndexTest, QuietSetsHoldForEveryPair) {
  TRandom random(29);
  const double saved = GeometTolerance;
  int proven = 0, refused = 0;
  for (int n = 0; n < 3000; ++n) {
    // Two nodes of a spiky ring: fans beside each other, across each other's lines, touching or
    // far apart.
    const TFanScene scene(random);
    const double scale = scene.Scale, tol = scene.Tol, angle = scene.Angle;
    GeometTolerance = tol;
    const int countA = 1 + random.Int(16), countB = 1 + random.Int(16);
    std::vector<TGSegment> segments =
        Fan(random, countA, scene.Origin, angle, scene.Spread, scale, 64);
    const double turn = random.Real(-0.3, 0.3) * (random.Int(2) == 0 ? 1 : 10);
    const double shift = scale * (random.Int(80) - 40) / 8 + tol * (random.Int(9) - 4);
    const double along = scale * random.Real(-1, 1) * random.Int(2);
    TDPoint base{scene.Origin.X + shift * -std::sin(angle) + along * std::cos(angle),
                 scene.Origin.Y + shift * std::cos(angle) + along * std::sin(angle)};
    if (random.Int(5) == 0)
      base = segments[static_cast<size_t>(random.Int(countA))].B;
    for (const TGSegment& s : Fan(random, countB, base, angle + turn, scene.Spread, scale, 64))
      segments.push_back(s);

    TQuietPairs test;
    const TEdgeList edges(segments);
    edges.Init(test, tol);
    std::vector<int32_t> a, b;
    for (int k = 0; k < countA + countB; ++k)
      (k < countA ? a : b).push_back(k);
    if (!test.QuietSets(0, a, 1, b)) {
      ++refused;
      continue;
    }
    ++proven;
    for (int32_t i : a)
      for (int32_t j : b) {
        TDPoint p;
        bool met = true;
        ASSERT_NO_THROW(met = IntersectGSegments(segments[static_cast<size_t>(i)],
                                                 segments[static_cast<size_t>(j)], p));
        ASSERT_FALSE(met) << "case " << n << " pair " << i << ", " << j;
      }
  }
  GeometTolerance = saved;
  EXPECT_GT(proven, 500);
  EXPECT_GT(refused, 500);
}

// Sets apart are refused when the lines of neither miss the other: here the lines of both run
// through the other set, though no two edges meet.
TEST(CheckGraphIndexTest, QuietSetsNeedLinesThatMissTheOtherSet) {
  const double saved = GeometTolerance;
  GeometTolerance = 1e-6;
  const std::vector<TGSegment> segments = {
      {{0, 0}, {10, 0}, 0, 0},
      {{0, 0.1}, {10, 0.1}, 0, 0}, // a
      {{20, 0}, {30, 0}, 0, 0},
      {{20, 0.1}, {30, 0.1}, 0, 0}, // b: on the lines of a
      {{0, 5}, {10, 5}, 0, 0},
      {{0, 5.1}, {10, 5.1}, 0, 0}, // c: beside a
      {{20, -1}, {20.5, 1}, 0, 0},
      {{21, -1}, {21.5, 1}, 0, 0}, // d: across a's lines
      {{0, 0}, {10, 0}, 0, 0},
      {{0, 0}, {8.66, 5}, 0, 0},           // e: a wide fan
      {{0, 0}, {9.66, 2.59}, 0, 0},        // whose middle line
      {{96.6, 25.9}, {106.6, 28.5}, 0, 0}, // f: runs through f
  };
  TQuietPairs test;
  const TEdgeList edges(segments);
  edges.Init(test, 1e-6);
  const std::vector<int32_t> a = {0, 1}, b = {2, 3}, c = {4, 5}, d = {6, 7}, e = {8, 9, 10},
                             f = {11};
  EXPECT_FALSE(test.QuietSets(0, a, 1, b));
  EXPECT_FALSE(test.QuietSets(4, e, 5, f));
  EXPECT_TRUE(test.QuietSets(0, a, 2, c));
  // The lines of d miss a, though a's lines run through d.
  EXPECT_TRUE(test.QuietSets(0, a, 3, d));
  EXPECT_TRUE(test.QuietSets(3, d, 0, a));
  GeometTolerance = saved;
}

// Random hubs with edges round them: on a lattice (exactly collinear and opposite edges), in
// clusters whose angles straddle the quiet test's bound, as short as the tolerance, arcs, edges
// between two hubs, and edges elsewhere; far from the origin or near it.
struct THubScene {
  std::vector<TDPoint> Vertices;
  std::vector<TGConnectBrief> Edges;
  std::vector<int32_t> Hubs;
  double Tol = 0;

  explicit THubScene(TRandom& random) {
    const double scale = std::ldexp(1.0, random.Int(20) - 10);
    const TDPoint origin = random.Int(2) == 0 ? TDPoint{0, 0} : TDPoint{-3e6, 1e6};
    Tol = scale * 1e-9 * (1 + random.Int(4));
    const int hubs = 1 + random.Int(3);
    for (int h = 0; h < hubs; ++h) {
      Hubs.push_back(Vertex({origin.X + scale * random.Int(3), origin.Y + scale * random.Int(2)}));
      if (h > 0)
        Edge(Hubs[static_cast<size_t>(h - 1)], Hubs[static_cast<size_t>(h)], random);
    }
    // About the bound on the sine of Quiet's shared-end test, for edges of length Scale.
    const double fd = 4 * Tol + 1024 * (DBL_EPSILON / 2) * (std::fabs(origin.X) + 3 * scale);
    const double factors[] = {0.5, 0.9, 0.99, 1, 1.01, 1.1, 1.124, 1.126, 1.2, 2, 10};
    const int spokes = 20 + random.Int(200);
    for (int k = 0; k < spokes; ++k) {
      const int32_t hub = Hubs[static_cast<size_t>(random.Int(hubs))];
      const TDPoint& h = Vertices[static_cast<size_t>(hub)];
      double angle = random.Real(-3.2, 3.2);
      double length = scale * random.Real(0.1, 3);
      switch (random.Int(5)) {
      case 0: { // on a lattice round the hub
        const double x = random.Int(9) - 4, y = random.Int(9) - 4;
        if (x == 0 && y == 0)
          continue;
        angle = std::atan2(y, x);
        length = scale * std::hypot(x, y) / 2;
        break;
      }
      case 1: // near the direction of an earlier edge, or of its opposite
        angle = random.Int(2) * 3.141592653589793 + std::round(angle) +
                (random.Int(2) == 0 ? 1 : -1) * 2 * fd / length * factors[random.Int(11)];
        break;
      case 2: // about as short as the tolerance
        length = Tol * random.Real(0.5, 4);
        break;
      default:
        break;
      }
      const int32_t other =
          Vertex({h.X + length * std::cos(angle), h.Y + length * std::sin(angle)});
      if (other != hub)
        Edge(hub, other, random);
    }
    // Edges at no hub.
    for (int k = 0; k < 10; ++k) {
      const int32_t a = Vertex({origin.X + scale * random.Real(-3, 3), origin.Y + scale});
      const int32_t b = Vertex({origin.X + scale * random.Real(-3, 3), origin.Y - scale});
      if (a >= 0 && b >= 0)
        Edge(a, b, random);
    }
  }

  // The vertex of P, a new one unless P is one already.
  int32_t Vertex(const TDPoint& p) {
    for (size_t v = 0; v < Vertices.size(); ++v)
      if (Vertices[v].X == p.X && Vertices[v].Y == p.Y)
        return static_cast<int32_t>(v);
    Vertices.push_back(p);
    return static_cast<int32_t>(Vertices.size() - 1);
  }
  // An edge either way round, now and then an arc; none twice.
  void Edge(int32_t a, int32_t b, TRandom& random) {
    for (const TGConnectBrief& e : Edges)
      if ((e.V1 == a && e.V2 == b) || (e.V1 == b && e.V2 == a))
        return;
    const bool arc = random.Int(12) == 0;
    if (random.Int(2) == 0)
      std::swap(a, b);
    Edges.push_back(TGConnectBrief{a, b, uint8_t(arc ? 1 : 0), arc ? 0.5 : 0.0});
  }
};

TEST(CheckGraphIndexTest, HubPairsAreThoseQuietCannotProve) {
  TRandom random(29);
  size_t unproven = 0, proven = 0;
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE("scene " + std::to_string(n));
    const THubScene scene(random);
    TQuietPairs quiet;
    quiet.Init(scene.Vertices, scene.Edges, scene.Tol);
    THubPairs hubs;
    hubs.Init(quiet, scene.Vertices, scene.Edges, scene.Hubs);
    ASSERT_TRUE(hubs.Any());
    const std::set<int32_t> hubSet(scene.Hubs.begin(), scene.Hubs.end());
    auto atHub = [&](int32_t v) { return hubSet.count(v) > 0; };
    const int32_t count = static_cast<int32_t>(scene.Edges.size());
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t i = 0; i < count; ++i)
      for (int32_t j = i + 1; j < count; ++j) {
        const TGConnectBrief& e = scene.Edges[static_cast<size_t>(i)];
        const TGConnectBrief& f = scene.Edges[static_cast<size_t>(j)];
        const bool shared = ((e.V1 == f.V1 || e.V1 == f.V2) && atHub(e.V1)) ||
                            ((e.V2 == f.V1 || e.V2 == f.V2) && atHub(e.V2));
        const bool takes = shared && quiet.Covers(i) && quiet.Covers(j);
        ASSERT_EQ(hubs.Takes(i, j), takes) << i << " " << j;
        ASSERT_EQ(hubs.Takes(j, i), takes) << i << " " << j;
        if (!takes)
          continue;
        if (quiet.Quiet(i, j))
          ++proven;
        else
          expected.emplace(i, j);
      }
    std::vector<std::pair<int32_t, int32_t>> found;
    EXPECT_TRUE(hubs.ForEachPair([&](int32_t i, int32_t j) {
      found.emplace_back(i, j);
      return true;
    }));
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, std::vector(expected.begin(), expected.end()));
    // Edge by edge, as the pairs are streamed.
    found.clear();
    for (int32_t i = 0; i < count; ++i)
      hubs.ForEachLater(i, [&](int32_t j) {
        found.emplace_back(i, j);
        return true;
      });
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, std::vector(expected.begin(), expected.end()));
    unproven += expected.size();
    // Every covered edge at a hub is listed once for the index, under its first hub.
    std::vector<int32_t> order(hubs.Order().begin(), hubs.Order().end());
    std::sort(order.begin(), order.end());
    ASSERT_TRUE(std::adjacent_find(order.begin(), order.end()) == order.end());
    for (int32_t i = 0; i < count; ++i) {
      const TGConnectBrief& e = scene.Edges[static_cast<size_t>(i)];
      const bool spoke = quiet.Covers(i) && (atHub(e.V1) || atHub(e.V2));
      ASSERT_EQ(std::binary_search(order.begin(), order.end(), i), spoke) << i;
    }
  }
  EXPECT_GT(unproven, 2000u);
  EXPECT_GT(proven, 100000u);
}

TEST(CheckGraphIndexTest, QuietPairsLeavesWhatItCannotProve) {
  const double saved = GeometTolerance;
  const double tol = 1e-6;
  GeometTolerance = tol;
  const std::vector<TGSegment> segments = {
      {{0, 0}, {10, 0}, 0, 0},       // 0
      {{0, 5}, {10, 5}, 0, 0},       // 1: parallel, far
      {{0, 5}, {10, 5}, 1, 0.5},     // 2: an arc
      {{0, 5}, {tol, 5}, 0, 0},      // 3: exactly as long as the tolerance: the guard raises
      {{0, 5}, {NaN, 5}, 0, 0},      // 4
      {{5, -1}, {5, 1}, 0, 0},       // 5: crosses 0
      {{0, 3e-6}, {10, 3e-6}, 0, 0}, // 6: closer to 0 than four tolerances
  };
  TQuietPairs test;
  const TEdgeList edges(segments);
  edges.Init(test, tol);
  EXPECT_TRUE(test.Quiet(0, 1));
  EXPECT_FALSE(test.Quiet(0, 2));
  EXPECT_FALSE(test.Quiet(0, 3));
  EXPECT_FALSE(test.Quiet(0, 4));
  EXPECT_FALSE(test.Quiet(0, 5));
  EXPECT_FALSE(test.Quiet(0, 6));
  TDPoint p;
  EXPECT_THROW(IntersectGSegments(segments[0], segments[3], p), Exception);
  for (double odd : {0.0, NaN, Inf}) {
    edges.Init(test, odd);
    EXPECT_FALSE(test.Quiet(0, 1));
  }
  GeometTolerance = saved;
}

} // namespace
