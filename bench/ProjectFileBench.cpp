// Reading a project file: N styles and N objects of one shape each, every shape naming its own
// style, with the styles listed in the file before the maps. Reading must stay linear in the
// size of the text (look-ups by id in O(1)): twice the styles and shapes, about twice the time.
#include "host/ProjectFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

std::string ProjectText(int64_t n) {
  std::string text = "{\n  \"styles\": [\n";
  for (int64_t i = 0; i < n; ++i)
    text += std::string(i == 0 ? "" : ",\n") + "    {\"id\": \"s" + std::to_string(i) +
            "\", \"flags\": 1, \"minVertices\": 2}";
  text += "\n  ],\n  \"maps\": [{\"id\": \"m\", \"layers\": [{\"id\": \"l\", \"objects\": [\n";
  for (int64_t i = 0; i < n; ++i)
    text += std::string(i == 0 ? "" : ",\n") + "    {\"id\": \"o" + std::to_string(i) +
            "\", \"shapes\": [{\"style\": \"s" + std::to_string(n - 1 - i) +
            "\", \"commands\": [{\"kind\": \"move\", \"at\": [0, 0]}, "
            "{\"kind\": \"line\", \"at\": [1, 1]}]}]}";
  text += "\n  ]}]}],\n  \"currentMap\": \"m\",\n  \"currentLayer\": \"l\"\n}\n";
  return text;
}

void BM_ReadProject(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string text = ProjectText(n);
  for (auto _ : state) {
    TProjectData project = ParseProject(text);
    benchmark::DoNotOptimize(project);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["styles"] = static_cast<double>(n);
  state.counters["shapes"] = static_cast<double>(n);
}

BENCHMARK(BM_ReadProject)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
