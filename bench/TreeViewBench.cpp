// The tree view with many nodes under one parent: adding, deleting one by one and clearing must
// each grow linearly with the number of nodes (no walk over the siblings per node).
#include "Libraries/DiZor/xTreeView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The result tree of the checker: a TXTreeView whose deletion handler runs for every node.
struct TTree {
  TTree() {
    View.OnDeletion = [this](TObject*, TTreeNode*) { ++Deleted; };
    Parent = View.Items()->AddChild(nullptr, "layer");
  }

  std::vector<TTreeNode*> Fill(int64_t n) {
    std::vector<TTreeNode*> nodes;
    nodes.reserve(static_cast<size_t>(n));
    View.Items()->BeginUpdate();
    for (int64_t i = 0; i < n; ++i)
      nodes.push_back(View.Items()->AddChildObject(Parent, "object", nullptr));
    View.Items()->EndUpdate();
    return nodes;
  }

  TXTreeView View{nullptr};
  TTreeNode* Parent;
  int64_t Deleted = 0;
};

void BM_AddUnderOneParent(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TTree>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(tree->Fill(state.range(0)));
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_DeleteOneByOne(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TTree>();
    const std::vector<TTreeNode*> nodes = tree->Fill(state.range(0));
    tree->View.SetSelected(nodes.front());
    state.ResumeTiming();
    for (TTreeNode* node : nodes)
      node->Delete();
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

void BM_Clear(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TTree>();
    tree->Fill(state.range(0));
    state.ResumeTiming();
    tree->View.Items()->Clear();
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_AddUnderOneParent)
    ->DenseRange(10000, 100000, 30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_DeleteOneByOne)
    ->DenseRange(10000, 100000, 30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Clear)
    ->DenseRange(10000, 100000, 30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
