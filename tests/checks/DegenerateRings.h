// Contours that push the check graph to its limits: many vertices within the tolerance, edges
// that all overlap, a vertex that every edge meets, and arcs that are nearly whole circles.
#pragma once

#include "Libraries/DiZor/Contours.h"

#include <cmath>
#include <numbers>
#include <vector>

// N vertices on a grid inside a square 1e-12 wide, then (1, 0), (1, 1) and a close.
inline std::vector<TComplexCommand> TinySquareRing(int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  std::vector<TComplexCommand> commands;
  for (int k = 0; k < n; ++k) {
    const TDPoint p{1e-12 * (k % side) / side, 1e-12 * (k / side) / side};
    commands.push_back(TComplexCommand{k == 0 ? ckMoveTo : ckLineTo, p, 0});
  }
  commands.push_back(TComplexCommand{ckLineTo, {1, 0}, 0});
  commands.push_back(TComplexCommand{ckLineTo, {1, 1}, 0});
  commands.push_back(TComplexCommand{ckCloseBy, {}, 0});
  return commands;
}

// N edges back and forth along the x axis, the ends closing in from both sides, so that every
// two edges overlap.
inline std::vector<TComplexCommand> CollinearZigzag(int n) {
  std::vector<TComplexCommand> commands;
  for (int k = 0; k <= n; ++k) {
    const double step = 1000.0 / (n + 1) * (k / 2);
    const TDPoint p{k % 2 == 0 ? step : 1000 - step, 0};
    commands.push_back(TComplexCommand{k == 0 ? ckMoveTo : ckLineTo, p, 0});
  }
  return commands;
}

// The point of the circle of radius 1000 round (0, 0) at angle A.
inline TDPoint OnCircle(double a) {
  return TDPoint{1000 * std::cos(a), 1000 * std::sin(a)};
}

// N closed triangles that all have the vertex (0, 0), spread round it.
inline std::vector<TComplexCommand> TriangleFan(int n) {
  std::vector<TComplexCommand> commands;
  const double step = 2 * std::numbers::pi / n;
  for (int k = 0; k < n; ++k) {
    const double a = k * step;
    commands.push_back(TComplexCommand{ckMoveTo, {0, 0}, 0});
    commands.push_back(TComplexCommand{ckLineTo, OnCircle(a), 0});
    commands.push_back(TComplexCommand{ckLineTo, OnCircle(a + step / 2), 0});
    commands.push_back(TComplexCommand{ckCloseBy, {}, 0});
  }
  return commands;
}

// One ring through (0, 0) and N triangles spread round it: each triangle's rim, then back to
// (0, 0), the last one by a close.
inline std::vector<TComplexCommand> TriangleFanRing(int n) {
  std::vector<TComplexCommand> commands;
  const double step = 2 * std::numbers::pi / n;
  commands.push_back(TComplexCommand{ckMoveTo, {0, 0}, 0});
  for (int k = 0; k < n; ++k) {
    const double a = k * step;
    commands.push_back(TComplexCommand{ckLineTo, OnCircle(a), 0});
    commands.push_back(TComplexCommand{ckLineTo, OnCircle(a + step / 2), 0});
    commands.push_back(k + 1 < n ? TComplexCommand{ckLineTo, {0, 0}, 0}
                                 : TComplexCommand{ckCloseBy, {}, 0});
  }
  return commands;
}

// A move to (0, 0), then N times a line out to a point of a circle of radius 1000 and a close
// back: N spokes round one vertex, each walked twice.
inline std::vector<TComplexCommand> LineCloseStar(int n) {
  std::vector<TComplexCommand> commands;
  const double step = 2 * std::numbers::pi / n;
  commands.push_back(TComplexCommand{ckMoveTo, {0, 0}, 0});
  for (int k = 0; k < n; ++k) {
    commands.push_back(TComplexCommand{ckLineTo, OnCircle(k * step), 0});
    commands.push_back(TComplexCommand{ckCloseBy, {}, 0});
  }
  return commands;
}

// A ring of N arcs of bulge 1e16 between the vertices of a regular polygon: each arc is nearly a
// whole circle, far larger than the polygon.
inline std::vector<TComplexCommand> HugeArcRing(int n) {
  std::vector<TComplexCommand> commands;
  const double step = 2 * std::numbers::pi / n;
  commands.push_back(TComplexCommand{ckMoveTo, {1000, 0}, 0});
  for (int k = 1; k < n; ++k)
    commands.push_back(TComplexCommand{ckArcTo, OnCircle(k * step), 1e16});
  commands.push_back(TComplexCommand{ckArcCloseBy, {}, 1e16});
  return commands;
}
