/*
 * Adds known records to typed lists and looks them up again, pinning how each list decides that
 * two records are equal. Points are matched by floating-point equality, while connect briefs go
 * through one of two compare functions, tolerant or strict, and each list must agree with its
 * function. The reversal of a brief and the checked copying of records out of a list are covered
 * as well. Expected indexes depend on the order of the Add calls, since the lists keep insertion
 * order and accept duplicates.
 */
#include "checks/ILists.h"

#include "Libraries/DiZor/XLists.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(TTDPointList, IndexOfUsesFloatingPointEquality) {
  TTDPointList list;
  EXPECT_EQ(list.Add(TDPoint{-0.0, 5.0}), 0);
  EXPECT_EQ(list.Add(TDPoint{1, 2}), 1);
  EXPECT_EQ(list.Add(TDPoint{NaN, 1}), 2);
  EXPECT_EQ(list.Add(TDPoint{1, 2}), 3); // equal points are appended again
  struct Case {
    TDPoint probe;
    int32_t index;
  };
  const Case cases[] = {
      {{0.0, 5.0}, 0},  // -0.0 stored: equal although the bytes differ
      {{-0.0, 5.0}, 0}, //
      {{1, 2}, 1},      // the first of two equal points
      {{NaN, 1}, -1},   // a NaN equals nothing, the stored NaN included
      {{1, NaN}, -1},   //
      {{1, 2.0000000000000004}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.IndexOf(c.probe), c.index) << c.probe.X << ", " << c.probe.Y;

  // Adding a NaN point again appends a second record, which is never found either.
  EXPECT_EQ(list.Add(TDPoint{NaN, 1}), 4);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.IndexOf(TDPoint{NaN, 1}), -1);
}

// Kind 1 is the kind whose bulge takes part in both comparisons. With kind 0, which Straight
// builds, the bulge is ignored even when it is NaN.
TGConnectBrief Arc(int32_t v1, int32_t v2, double bulge) {
  return TGConnectBrief{v1, v2, 1, bulge};
}
TGConnectBrief Straight(int32_t v1, int32_t v2, double bulge = 0) {
  return TGConnectBrief{v1, v2, 0, bulge};
}

TEST(ConnectBriefs, TolerantAndStrictCompare) {
  struct Case {
    const char* what;
    TGConnectBrief stored;
    TGConnectBrief probe;
    int32_t tolerant;
    int32_t strict;
  };
  // A result of 0 means equal and 1 means different. For example, 0.5 against 0.5 + 5e-10 differs
  // by less than 1e-9, so the tolerant compare gives 0 and the strict one 1; at 2e-9 apart both
  // give 1.
  const Case cases[] = {
      {"bulges 5e-10 apart", Arc(1, 2, 0.5), Arc(1, 2, 0.5 + 5e-10), 0, 1},
      {"bulges 2e-9 apart", Arc(1, 2, 0.5), Arc(1, 2, 0.5 + 2e-9), 1, 1},
      // Just below 1e-9 apart; the difference rounded to 64 bits would reach 1e-9.
      {"opposite bulges just inside", Arc(1, 2, 1.7947750166058541e-11),
       Arc(1, 2, -9.8205224983394145e-10), 0, 1},
      {"equal bulges", Arc(1, 2, -0.25), Arc(1, 2, -0.25), 0, 0},
      {"zero and minus zero", Arc(1, 2, 0.0), Arc(1, 2, -0.0), 0, 0},
      {"infinite bulges", Arc(1, 2, Inf), Arc(1, 2, Inf), 0, 0},
      {"NaN bulges", Arc(1, 2, NaN), Arc(1, 2, NaN), 1, 1},
      {"opposite bulges", Arc(1, 2, 0.5), Arc(1, 2, -0.5), 1, 1},
      {"straight, bulges ignored", Straight(1, 2, 1), Straight(1, 2, NaN), 0, 0},
      {"other start", Straight(1, 2), Straight(0, 2), 1, 1},
      {"other end", Arc(1, 2, 0.5), Arc(1, 3, 0.5), 1, 1},
      {"reversed", Straight(1, 2), Straight(2, 1), 1, 1},
      {"other kind", Straight(1, 2, 0.5), Arc(1, 2, 0.5), 1, 1},
      {"kind 2, identical", TGConnectBrief{1, 2, 2, 0.5}, TGConnectBrief{1, 2, 2, 0.5}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CompareConnectBriefs(c.stored, c.probe), c.tolerant);
    EXPECT_EQ(CompareConnectBriefsStrict(c.stored, c.probe), c.strict);

    TGConnectBriefList tolerant;
    TGConnectBriefListStrict strict;
    // The unrelated brief takes index 0, so a match has to come back as 1. A search that stopped
    // at the first record whatever it held would be noticed.
    tolerant.Add(Straight(7, 8));
    strict.Add(Straight(7, 8));
    tolerant.Add(c.stored);
    strict.Add(c.stored);
    EXPECT_EQ(tolerant.IndexOf(c.probe), c.tolerant == 0 ? 1 : -1);
    EXPECT_EQ(strict.IndexOf(c.probe), c.strict == 0 ? 1 : -1);
  }
}

TEST(ConnectBriefs, Reverse) {
  const TGConnectBrief arc = Arc(3, 9, 0.75);
  TGConnectBrief once;
  TGConnectBrief twice;
  ReverseConnectBrief(arc, once);
  EXPECT_EQ(once.V1, 9);
  EXPECT_EQ(once.V2, 3);
  EXPECT_EQ(once.Kind, 1);
  EXPECT_EQ(once.Bulge, -0.75);
  ReverseConnectBrief(once, twice);
  // Negation is exact in floating point, so two reversals must restore the arc under the strict
  // compare, without any tolerance.
  EXPECT_EQ(CompareConnectBriefsStrict(twice, arc), 0);

  // Straight: the vertexes swap, the target's bulge stays whatever it held.
  TGConnectBrief reversed{0, 0, 1, 42};
  ReverseConnectBrief(Straight(3, 9, 0.5), reversed);
  EXPECT_EQ(reversed.V1, 9);
  EXPECT_EQ(reversed.V2, 3);
  EXPECT_EQ(reversed.Kind, 0);
  EXPECT_EQ(reversed.Bulge, 42);

  // In place.
  TGConnectBrief b = Arc(3, 9, 0.75);
  // Source and target are the same record here, so the old V1 has to be saved before it is
  // overwritten; a plain field-by-field copy would leave 9 in both ends.
  ReverseConnectBrief(b, b);
  EXPECT_EQ(b.V1, 9);
  EXPECT_EQ(b.V2, 3);
  EXPECT_EQ(b.Bulge, -0.75);
}

TEST(TypedLists, GetItemCopiesTheRecordAndChecksTheIndex) {
  TTDPointList points;
  TTDRectList rects;
  TGConnectBriefListStrict briefs;
  points.Add(TDPoint{1, 2});
  rects.Add(TDRect{1, 2, 3, 4});
  // The two rectangles are equal on purpose: reading index 1 succeeds only if the second was
  // appended rather than merged with the first.
  rects.Add(TDRect{1, 2, 3, 4});
  briefs.Add(Arc(4, 5, 0.1));

  TDPoint p;
  points.GetItem(0, p);
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Y, 2);
  TDRect r;
  rects.GetItem(1, r);
  EXPECT_EQ(r.XMax, 3);
  EXPECT_EQ(r.YMax, 4);
  TGConnectBrief b;
  briefs.GetItem(0, b);
  EXPECT_EQ(b.V2, 5);
  EXPECT_EQ(b.Bulge, 0.1);

  // A list with one record has the valid range [0, 0], so index 1 is the first one refused. The
  // message quotes both the index and the range.
  const AnsiString pastOne = Cp1251("Индекс массива 1 выходит за пределы [0, 0]");
  EXPECT_EQ(MessageOf<EArray>([&] { points.GetItem(1, p); }), pastOne);
  EXPECT_EQ(MessageOf<EArray>([&] { briefs.GetItem(1, b); }), pastOne);
  EXPECT_EQ(MessageOf<EArray>([&] { rects.GetItem(2, r); }),
            Cp1251("Индекс массива 2 выходит за пределы [0, 1]"));
  EXPECT_EQ(MessageOf<EArray>([&] { points.GetItem(-1, p); }),
            Cp1251("Индекс массива -1 выходит за пределы [0, 0]"));

  EXPECT_FALSE(points.Sorted());
  EXPECT_FALSE(rects.Sorted());
  EXPECT_FALSE(briefs.Sorted());
}

} // namespace
