// Filling a contour command by command: a ring closed again and again must cost the same per
// command however long the ring is (each close and arc close finds its ring's start at once).
#include "Libraries/DiZor/Contours.h"

#include <benchmark/benchmark.h>

namespace {

TComplexCommand Command(TCommandKind kind, double x = 0, double y = 0, double bulge = 0) {
  return TComplexCommand{kind, TDPoint{x, y}, bulge};
}

void FillRingOfCloses(benchmark::State& state, TCommandKind close) {
  const int n = static_cast<int>(state.range(0));
  TContour contour;
  for (auto _ : state) {
    contour.Clear();
    contour.Add(Command(ckMoveTo, 0, 0));
    contour.Add(Command(ckLineTo, 10, 0));
    for (int i = 0; i < n; ++i)
      contour.Add(Command(close, 0, 0, 0.5));
    benchmark::DoNotOptimize(contour.Count());
  }
  state.SetComplexityN(n);
}

void BM_Closes(benchmark::State& state) {
  FillRingOfCloses(state, ckCloseBy);
}
void BM_ArcCloses(benchmark::State& state) {
  FillRingOfCloses(state, ckArcCloseBy);
}

} // namespace

BENCHMARK(BM_Closes)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArcCloses)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(60000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
