// The contour check when memory runs out: each allocation of a check in turn is made to fail.
#include "checks/CheckObjectGraph.h"

#include "platform/rtl/SysUtils.h"
#include "tests/checks/CheckGraphTestSupport.h"
#include "tests/checks/GraphOracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Allocations left before one fails; negative: none fails.
long AllocationsLeft = -1;

} // namespace

void* operator new(std::size_t size) {
  if (AllocationsLeft == 0) {
    AllocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (AllocationsLeft > 0)
    --AllocationsLeft;
  if (void* p = std::malloc(size > 0 ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Every kind the walk and the graph record: parts of two types, a crossing, two closes in a row,
// near and repeated points, an edge walked twice.
const std::vector<TComplexCommand> kContour = {Move(0, 0),    Line(4, 4), Line(4, 0), Line(0, 4),
                                               Close(),       Close(),    Move(9, 9), Line(9.05, 9),
                                               Line(9.05, 9), Line(9, 9), Line(9, 12)};

// What a run recorded, error by error, as far as the failure lets it be compared.
struct TErrorSummary {
  TGCheckingErrorKind Kind;
  int32_t CommandIndex;
  TGSegment Segments[2];
  int32_t Points;

  bool operator==(const TErrorSummary& other) const {
    return Kind == other.Kind && CommandIndex == other.CommandIndex &&
           SameBits(Segments[0], other.Segments[0]) && SameBits(Segments[1], other.Segments[1]) &&
           Points == other.Points;
  }
};

std::vector<TErrorSummary> Summary(TList& errors) {
  std::vector<TErrorSummary> summary;
  for (int32_t i = 0; i < errors.Count(); ++i) {
    const auto& error = *static_cast<TGCheckingError*>(errors.Get(i));
    summary.push_back(TErrorSummary{error.Kind(),
                                    error.CommandIndex(),
                                    {error.Segments(0), error.Segments(1)},
                                    error.PointList().Count()});
  }
  FreeListObjects(&errors);
  return summary;
}

// The check of the contour by Graph, aimed at Errors, with the allocations after the given
// number failing.
template <class Graph> void CheckFailingAfter(Graph& graph, long allocations, bool& finished) {
  TContour contour;
  for (const TComplexCommand& c : kContour)
    contour.Add(c);
  TFakeStyle style;
  finished = false;
  const TR7Style wrapper(&style);
  AllocationsLeft = allocations;
  try {
    graph.Check(contour, wrapper);
    finished = true;
  } catch (const EOutOfMemory& e) {
    AllocationsLeft = -1;
    EXPECT_EQ(e.Message, "Out of memory");
  }
  AllocationsLeft = -1;
}

template <class Graph>
std::vector<TErrorSummary> RunFailingAfter(long allocations, bool& finished) {
  TList errors;
  {
    Graph graph(errors, 0.1);
    CheckFailingAfter(graph, allocations, finished);
  }
  return Summary(errors);
}

// Every failure of an allocation of Graph raises "Out of memory" with whole errors that begin
// the full list of Other, the other graph, which Graph's own full run gives as well; nothing
// leaks (the sanitizer build checks that).
template <class Graph, class Other> void ExpectOutOfMemoryEverywhere() {
  CheckOptions = TCheckOptions{};
  bool finished = false;
  const std::vector<TErrorSummary> all = RunFailingAfter<Other>(-1, finished);
  ASSERT_TRUE(finished);
  ASSERT_GE(all.size(), 6u);
  ASSERT_EQ(RunFailingAfter<Graph>(-1, finished), all);
  ASSERT_TRUE(finished);
  long failures = 0;
  for (long k = 0;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    const std::vector<TErrorSummary> summary = RunFailingAfter<Graph>(k, finished);
    if (finished) {
      EXPECT_EQ(summary, all);
      break;
    }
    ++failures;
    ASSERT_LE(summary.size(), all.size());
    EXPECT_TRUE(std::equal(summary.begin(), summary.end(), all.begin()));
  }
  EXPECT_GT(failures, 10);
}

TEST(CheckGraphMemoryTest, EveryFailedAllocationRaisesOutOfMemory) {
  ExpectOutOfMemoryEverywhere<TCheckObjectGraph, TOracleCheckGraph>();
}

TEST(CheckGraphMemoryTest, ThePlainListsRaiseTheSame) {
  ExpectOutOfMemoryEverywhere<TOracleCheckGraph, TCheckObjectGraph>();
}

// A graph whose check failed anywhere for memory checks the next contour as a graph made anew:
// the failure leaves nothing in its storage that Reset does not clear.
TEST(CheckGraphMemoryTest, AGraphResetAfterAFailureChecksAsNew) {
  CheckOptions = TCheckOptions{};
  bool finished = false;
  const std::vector<TErrorSummary> all = RunFailingAfter<TCheckObjectGraph>(-1, finished);
  ASSERT_TRUE(finished);
  TList errors;
  TCheckObjectGraph graph(errors, 0.1);
  for (long k = 0;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    graph.Reset(errors, 0.1);
    CheckFailingAfter(graph, k, finished);
    FreeListObjects(&errors);
    if (finished)
      break;
    graph.Reset(errors, 0.1);
    CheckFailingAfter(graph, -1, finished);
    ASSERT_TRUE(finished);
    EXPECT_EQ(Summary(errors), all);
  }
}

} // namespace
