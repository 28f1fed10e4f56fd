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

template <class Graph>
std::vector<TGCheckingErrorKind> RunFailingAfter(long allocations, bool& finished) {
  TContour contour;
  for (const TComplexCommand& c : kContour)
    contour.Add(c);
  TFakeStyle style;
  TList errors;
  finished = false;
  {
    const TR7Style wrapper(&style);
    Graph graph(errors, 0.1);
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
  std::vector<TGCheckingErrorKind> kinds;
  for (int32_t i = 0; i < errors.Count(); ++i)
    kinds.push_back(static_cast<TGCheckingError*>(errors.Get(i))->Kind());
  FreeListObjects(&errors);
  return kinds;
}

// The errors recorded before the failure begin the full list, each one whole; nothing leaks (the
// sanitizer build checks that).
template <class Graph> void ExpectOutOfMemoryEverywhere() {
  CheckOptions = TCheckOptions{};
  bool finished = false;
  const std::vector<TGCheckingErrorKind> all = RunFailingAfter<Graph>(-1, finished);
  ASSERT_TRUE(finished);
  ASSERT_GE(all.size(), 6u);
  long failures = 0;
  for (long k = 0;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    const std::vector<TGCheckingErrorKind> kinds = RunFailingAfter<Graph>(k, finished);
    if (finished) {
      EXPECT_EQ(kinds, all);
      break;
    }
    ++failures;
    ASSERT_LE(kinds.size(), all.size());
    EXPECT_TRUE(std::equal(kinds.begin(), kinds.end(), all.begin()));
  }
  EXPECT_GT(failures, 10);
}

TEST(CheckGraphMemoryTest, EveryFailedAllocationRaisesOutOfMemory) {
  ExpectOutOfMemoryEverywhere<TCheckObjectGraph>();
}

TEST(CheckGraphMemoryTest, ThePlainListsRaiseTheSame) {
  ExpectOutOfMemoryEverywhere<TOracleCheckGraph>();
}

} // namespace
