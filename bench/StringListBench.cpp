// TStringList as the add-on uses it: a sorted list fed ids numbered in order or shuffled, a
// sorted list that keeps one line in a hundred of those added (the checking window's object
// nodes), and an unsorted list appended to and read in order (a layer's id list).
#include "platform/rtl/Classes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// "o1" .. "oN" as a generated layer numbers its objects, or shuffled. Numbered ones are not in
// the list's (string) order, but each mostly goes next to the one before.
std::vector<AnsiString> Ids(int64_t count, bool shuffled) {
  std::vector<AnsiString> ids(static_cast<size_t>(count));
  for (size_t i = 0; i < ids.size(); ++i)
    ids[i] = "o" + std::to_string(i + 1);
  if (shuffled)
    std::shuffle(ids.begin(), ids.end(), std::mt19937(1));
  return ids;
}

void SortedAdd(benchmark::State& state, bool shuffled) {
  const std::vector<AnsiString> ids = Ids(state.range(0), shuffled);
  for (auto _ : state) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    for (const AnsiString& id : ids)
      list.Add(id);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every line is added, found and, for 99 of 100, deleted again.
void SortedAddAndDelete(benchmark::State& state, bool shuffled) {
  const std::vector<AnsiString> ids = Ids(state.range(0), shuffled);
  for (auto _ : state) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    for (size_t i = 0; i < ids.size(); ++i) {
      int32_t index = 0;
      if (list.Find(ids[i], index))
        continue;
      list.Add(ids[i]);
      if (i % 100 != 0 && list.Find(ids[i], index))
        list.Delete(index);
    }
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void AppendAndRead(benchmark::State& state) {
  const std::vector<AnsiString> ids = Ids(state.range(0), false);
  for (auto _ : state) {
    TStringList list;
    for (const AnsiString& id : ids)
      list.Add(id);
    size_t length = 0;
    for (int32_t i = 0; i < list.Count(); ++i)
      length += list.Get(i).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Lists of 1e4, 1e5 and 1e6 lines.
void ListSizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(SortedAdd, numbered, false)->Apply(ListSizes);
BENCHMARK_CAPTURE(SortedAdd, shuffled, true)->Apply(ListSizes);
BENCHMARK_CAPTURE(SortedAddAndDelete, numbered, false)->Apply(ListSizes);
BENCHMARK_CAPTURE(SortedAddAndDelete, shuffled, true)->Apply(ListSizes);
BENCHMARK(AppendAndRead)->Apply(ListSizes);
