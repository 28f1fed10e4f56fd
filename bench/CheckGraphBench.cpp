// The contour check graph on large rings: three simple ones (wavy circle, comb, spiky star) and
// one that crosses itself about once per vertex (bow chain), beside the plain-list reference up
// to 20 000 vertices and GEOS's validity test on the same ring when GEOS is installed; then
// degenerate contours, once each, with the peak memory of the process during the check.
#include "Libraries/DiZor/Contours.h"
#include "Libraries/DiZor/VuDirUvize.h"
#include "addon/R7Addon.h"
#include "checks/CheckObjectGraph.h"

#include "platform/rtl/SysUtils.h"
#include "tests/checks/DegenerateRings.h"

#ifdef ORBISK_HAVE_ORACLE
#include "tests/checks/GraphOracle.h"
#endif
#ifdef ORBISK_HAVE_GEOS
#include <geos_c.h>
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

enum TRing { rWavy, rComb, rSpikyStar, rBowChain };
const char* const RingNames[] = {"wavy", "comb", "spiky_star", "bowchain"};

// Far below every edge of these rings, so that the near-points warnings stay out of the way.
constexpr double NearDistance = 1e-4;

// A circle of radius 1000 whose vertices step a quarter of their spacing in and out.
std::vector<TDPoint> Wavy(int n) {
  const double step = 2 * std::numbers::pi / n;
  const double amplitude = 0.25 * 1000 * step;
  std::vector<TDPoint> points;
  for (int k = 0; k < n; ++k) {
    const double r = 1000 + (k % 2 == 0 ? amplitude : -amplitude);
    points.push_back({r * std::cos(k * step), r * std::sin(k * step)});
  }
  return points;
}

// A straight base 1000 long under a top edge whose teeth run between heights 600 and 1000.
std::vector<TDPoint> Comb(int n) {
  std::vector<TDPoint> points = {{0, 0}, {1000, 0}};
  const int teeth = n - 2;
  for (int k = 0; k < teeth; ++k)
    points.push_back({1000.0 - 1000.0 * k / (teeth - 1), k % 2 == 0 ? 1000.0 : 600.0});
  return points;
}

// Vertices alternating between radius 900 and 1000.
std::vector<TDPoint> SpikyStar(int n) {
  const double step = 2 * std::numbers::pi / n;
  std::vector<TDPoint> points;
  for (int k = 0; k < n; ++k) {
    const double r = k % 2 == 0 ? 1000 : 900;
    points.push_back({r * std::cos(k * step), r * std::sin(k * step)});
  }
  return points;
}

// Two zigzags, one out and one back, offset by half a tooth and of different heights, so that
// each edge of one crosses two edges of the other.
std::vector<TDPoint> BowChain(int n) {
  const int half = n / 2;
  std::vector<TDPoint> points;
  for (int k = 0; k < half; ++k)
    points.push_back({double(k), k % 2 == 0 ? -10.0 : 10.0});
  for (int k = half - 1; k >= 0; --k)
    points.push_back({k + 0.5, k % 2 == 0 ? 8.0 : -8.0});
  return points;
}

const std::vector<TDPoint>& RingPoints(TRing ring, int n) {
  static std::map<std::pair<int, int>, std::vector<TDPoint>> cache;
  auto& points = cache[{ring, n}];
  if (points.empty()) {
    switch (ring) {
    case rWavy:
      points = Wavy(n);
      break;
    case rComb:
      points = Comb(n);
      break;
    case rSpikyStar:
      points = SpikyStar(n);
      break;
    case rBowChain:
      points = BowChain(n);
      break;
    }
  }
  return points;
}

std::unique_ptr<TContour> RingContour(TRing ring, int n) {
  auto contour = std::make_unique<TContour>();
  const auto& points = RingPoints(ring, n);
  for (size_t k = 0; k < points.size(); ++k)
    contour->Add(TComplexCommand{k == 0 ? ckMoveTo : ckLineTo, points[k], 0});
  contour->Add(TComplexCommand{ckCloseBy, {}, 0});
  return contour;
}

template <class Graph> void CheckRing(benchmark::State& state, TRing ring, int n) {
  const std::unique_ptr<TContour> contour = RingContour(ring, n);
  // A contour of many commands never reads its style.
  const TR7Style style;
  int32_t errors = 0;
  for (auto _ : state) {
    TList list;
    {
      Graph graph(list, NearDistance);
      graph.Check(*contour, style);
      benchmark::DoNotOptimize(graph.PointCount());
    }
    errors = list.Count();
    FreeListObjects(&list);
  }
  state.counters["errors"] = errors;
}

#ifdef ORBISK_HAVE_GEOS
void GeosIsValid(benchmark::State& state, TRing ring, int n) {
  GEOSContextHandle_t handle = GEOS_init_r();
  const auto& points = RingPoints(ring, n);
  std::vector<double> buffer;
  for (const TDPoint& p : points) {
    buffer.push_back(p.X);
    buffer.push_back(p.Y);
  }
  buffer.push_back(points[0].X);
  buffer.push_back(points[0].Y);
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
      handle, buffer.data(), static_cast<unsigned>(points.size() + 1), 0, 0);
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(handle, sequence);
  GEOSGeometry* polygon = GEOSGeom_createPolygon_r(handle, shell, nullptr, 0);
  char valid = 0;
  for (auto _ : state) {
    valid = GEOSisValid_r(handle, polygon);
    benchmark::DoNotOptimize(valid);
  }
  state.counters["valid"] = valid == 1 ? 1 : 0;
  GEOSGeom_destroy_r(handle, polygon);
  GEOS_finish_r(handle);
}
#endif

// A memory figure of the process from the kernel, in MiB: "VmRSS:" now, "VmHWM:" the peak since
// the last ResetPeakMemory.
double MemoryMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == field) {
      status >> kib;
      break;
    }
    status.ignore(1 << 20, '\n');
  }
  return kib / 1024;
}

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct TDegenerate {
  const char* Name;
  std::function<std::vector<TComplexCommand>()> Commands;
};

const TDegenerate Degenerates[] = {
    {"tiny_square/100000", [] { return TinySquareRing(100000); }},
    {"collinear/100000", [] { return CollinearZigzag(100000); }},
    {"fan/100000", [] { return TriangleFan(100000); }},
    {"fan_ring/10000", [] { return TriangleFanRing(10000); }},
    {"fan_ring/100000", [] { return TriangleFanRing(100000); }},
    {"line_close/20000", [] { return LineCloseStar(20000); }},
    {"line_close/40000", [] { return LineCloseStar(40000); }},
    {"huge_arcs/60000", [] { return HugeArcRing(60000); }},
};

// Whether the check raised goes into the counter "raised"; the exception ends that check only.
void CheckDegenerate(benchmark::State& state, const TDegenerate& degenerate) {
  TContour contour;
  for (const TComplexCommand& c : degenerate.Commands())
    contour.Add(c);
  const TR7Style style;
  for (auto _ : state) {
    ResetPeakMemory();
    state.counters["before_MiB"] = MemoryMiB("VmRSS:");
    TList list;
    bool raised = false;
    {
      TCheckObjectGraph graph(list, 0);
      try {
        graph.Check(contour, style);
      } catch (const Exception&) {
        raised = true;
      }
    }
    state.counters["peak_MiB"] = MemoryMiB("VmHWM:");
    state.counters["errors"] = list.Count();
    state.counters["raised"] = raised;
    FreeListObjects(&list);
  }
}

bool Register() {
  for (const TDegenerate& degenerate : Degenerates)
    benchmark::RegisterBenchmark((std::string("Degenerate/") + degenerate.Name).c_str(),
                                 CheckDegenerate, degenerate)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  const std::vector<int> sizes = {1000, 10000, 20000, 100000, 1000000};
  for (int ring = rWavy; ring <= rBowChain; ++ring) {
    for (int n : sizes) {
      const std::string suffix = std::string("/") + RingNames[ring] + "/" + std::to_string(n);
      benchmark::RegisterBenchmark(("Graph" + suffix).c_str(), CheckRing<TCheckObjectGraph>,
                                   TRing(ring), n)
          ->Unit(benchmark::kMillisecond);
#ifdef ORBISK_HAVE_ORACLE
      if (n <= 20000)
        benchmark::RegisterBenchmark(("Oracle" + suffix).c_str(), CheckRing<TOracleCheckGraph>,
                                     TRing(ring), n)
            ->Unit(benchmark::kMillisecond);
#endif
#ifdef ORBISK_HAVE_GEOS
      // GEOS is quadratic on the spiky star: about ten minutes at a million vertices.
      if (ring != rSpikyStar || n <= 100000)
        benchmark::RegisterBenchmark(("Geos" + suffix).c_str(), GeosIsValid, TRing(ring), n)
            ->Unit(benchmark::kMillisecond);
#endif
    }
  }
  return true;
}

const bool Registered = Register();

} // namespace
