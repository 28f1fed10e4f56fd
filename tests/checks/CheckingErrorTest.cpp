/*
 * Tests the table of checking error kinds, the default options, contour typing and the copy rules
 * of TErrorContour and TGCheckingError. Small command lists are turned into contours by Fill, and
 * the results are read back through Points and SameCommands. The copy tests share one pair:
 * MakeSource sets up an error, and ExpectLikeSource holds the same values as literals, so a change
 * to one needs the same change in the other. The options test reads the global CheckOptions as it
 * stands, so it holds only while no earlier test in the process has left a switch off.
 */
#include "checks/CheckObjectGraph.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Appends without clearing first, so the contour has to be empty for the result to equal the list.
void Fill(TContour& contour, const std::vector<TComplexCommand>& commands) {
  for (const TComplexCommand& cmd : commands)
    contour.Add(cmd);
}

TComplexCommand Cmd(TCommandKind kind, double x = 0, double y = 0, double bulge = 0) {
  return TComplexCommand{kind, TDPoint{x, y}, bulge};
}

const std::vector<TComplexCommand> kTriangle = {Cmd(ckMoveTo, 0, 0), Cmd(ckLineTo, 4, 0),
                                                Cmd(ckLineTo, 0, 3), Cmd(ckCloseBy)};
const std::vector<TComplexCommand> kPolyline = {Cmd(ckMoveTo, 10, 10), Cmd(ckLineTo, 20, 10)};

std::vector<TDPoint> Points(const TGCheckingError& error) {
  std::vector<TDPoint> points;
  for (int32_t i = 0; i < error.PointList().Count(); ++i) {
    TDPoint p;
    error.PointList().GetItem(i, p);
    points.push_back(p);
  }
  return points;
}

// The vector gets its full size first because GetCommand writes into an existing element by
// reference.
std::vector<TComplexCommand> Commands(const TContour& contour) {
  std::vector<TComplexCommand> commands(static_cast<size_t>(contour.Count()));
  for (int32_t i = 0; i < contour.Count(); ++i)
    contour.GetCommand(i, commands[static_cast<size_t>(i)]);
  return commands;
}

// Compares coordinates exactly, with no tolerance, and only for kinds that IsToCommand accepts, so
// whatever point a close holds is ignored. Bulges are not compared.
bool SameCommands(const TContour& contour, const std::vector<TComplexCommand>& expected) {
  const auto actual = Commands(contour);
  if (actual.size() != expected.size())
    return false;
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i].Kind != expected[i].Kind ||
        (IsToCommand(expected[i]) &&
         (actual[i].Point.X != expected[i].Point.X || actual[i].Point.Y != expected[i].Point.Y)))
      return false;
  return true;
}

TEST(CheckingErrorKindTest, TextsSeveritiesAndSwitches) {
  struct Row {
    TGCheckingErrorKind Kind;
    const char* Text;
    TGCheckingErrorSeverity Severity;
    // A pointer to member names an option field without needing an object, so a row can be
    // compared directly with the table's own pointer.
    bool TCheckOptions::*Switch;
  };
  const Row rows[] = {
      {ekNoShapes, "Объект не содержит ни одной формы", esError, &TCheckOptions::NoShapes},
      {ekEmptyShapes, "Объект содержит пустые формы", esError, &TCheckOptions::EmptyShapes},
      {ekAllShapesAreEmpty, "Объект содержит только пустые формы", esError,
       &TCheckOptions::AllShapesAreEmpty},
      {ekNoGeometryShapes, "Объект не содержит форм со стилями, определяющими геометрию объекта",
       esWarning, &TCheckOptions::NoGeometryShapes},
      {ekVertexMinExceed, "Количество вершин в форме меньше, чем минимальное", esWarning,
       &TCheckOptions::VertexMinExceed},
      {ekVertexMaxExceed, "Количество вершин в форме больше, чем максимальное", esWarning,
       &TCheckOptions::VertexMaxExceed},
      {ekSmallObject, "Слишком маленький объект", esError, &TCheckOptions::SmallObject},
      {ekOneCommand, "В контуре всего одна команда", esError, &TCheckOptions::OneCommand},
      {ekFirstCommandIsCloseBy, "Первая команда замкнуть", esError,
       &TCheckOptions::FirstCommandIsCloseBy},
      {ekSamePoints, "Одинаковые точки", esError, &TCheckOptions::SamePoints},
      {ekSelfIntersect, "Самопересечение", esError, &TCheckOptions::SelfIntersect},
      {ekNearPoints, "Точки расположены слишком близко", esWarning, &TCheckOptions::NearPoints},
      {ekTwoCloseByNeighbours, "Две команды Замкнуть идут подряд", esError,
       &TCheckOptions::TwoCloseByNeighbours},
      {ekEdgeIsUsedTwice, "Ребро обходится дважды", esError, &TCheckOptions::EdgeIsUsedTwice},
      {ekDifferentSegments, "Контур содержит разнородные сегменты", esError,
       &TCheckOptions::DifferentSegments},
  };
  // Stops the test before the loop when a kind is added to the enum count but has no row here.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(CheckingErrorKindCount));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    // Kinds have to run from 1 without gaps in row order: rows[0] is kind 1 and rows[14] is kind
    // 15.
    ASSERT_EQ(row.Kind, i + 1);
    const TGCheckingErrorKindInfo& info = GetCheckingErrorKindInfo(row.Kind);
    EXPECT_EQ(info.Kind, row.Kind);
    // The cast prints the kind as a plain number when the comparison fails.
    EXPECT_EQ(info.Text, Cp1251(row.Text)) << int(row.Kind);
    EXPECT_EQ(info.Severity, row.Severity) << int(row.Kind);
    EXPECT_TRUE(info.Switch == row.Switch) << int(row.Kind);
  }
}

TEST(CheckingErrorKindTest, KindsOutsideTheTableRaise) {
  // The valid kinds are 1 to 15, so 0 and 16 are the nearest values on either side.
  EXPECT_THROW(GetCheckingErrorKindInfo(TGCheckingErrorKind{0}), Exception);
  EXPECT_THROW(GetCheckingErrorKindInfo(TGCheckingErrorKind{16}), Exception);
}

TEST(CheckOptionsTest, EverySwitchIsOnAtLoad) {
  // Fifteen one-byte switches, one for each kind. A switch added to the struct changes the size
  // and stops the build until the table and this test are looked at again.
  static_assert(sizeof(TCheckOptions) == 15);
  for (int kind = 1; kind <= CheckingErrorKindCount; ++kind)
    EXPECT_TRUE(CheckOptions.*GetCheckingErrorKindInfo(TGCheckingErrorKind(kind)).Switch) << kind;
}

TEST(GetContourTypeTest, OneCommandIsAPointElseTheLastCommandDecides) {
  struct Case {
    std::vector<TComplexCommand> Commands;
    TContourType Expected;
  };
  // The first case shows that the count is looked at before the kind: a lone close is a point,
  // although a close at the end of a longer contour makes an area. In the seventh case a closed
  // ring is followed by an open line, and the result is linear because earlier closes do not
  // matter.
  const Case cases[] = {
      {{Cmd(ckCloseBy)}, ctPoint},
      {{Cmd(ckMoveTo, 1, 1)}, ctPoint},
      {{Cmd(ckMoveTo, 0, 0), Cmd(ckCloseBy)}, ctArea},
      {{Cmd(ckMoveTo, 0, 0), Cmd(ckLineTo, 1, 0), Cmd(ckArcCloseBy, 0, 0, 0.5)}, ctArea},
      {{Cmd(ckMoveTo, 0, 0), Cmd(ckLineTo, 1, 0)}, ctLinear},
      {{Cmd(ckMoveTo, 0, 0), Cmd(ckArcTo, 1, 0, 0.5)}, ctLinear},
      {{Cmd(ckMoveTo, 0, 0), Cmd(ckLineTo, 1, 0), Cmd(ckLineTo, 1, 1), Cmd(ckCloseBy),
        Cmd(ckMoveTo, 5, 5), Cmd(ckLineTo, 6, 5)},
       ctLinear},
      {{Cmd(ckMoveTo, 0, 0), Cmd(ckLineTo, 1, 0), Cmd(ckNone)}, ctLinear},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TContour contour;
    Fill(contour, cases[i].Commands);
    EXPECT_EQ(GetContourType(contour), cases[i].Expected) << "case " << i;
  }
}

TEST(GetContourTypeTest, AnEmptyContourRaises) {
  TContour empty;
  try {
    GetContourType(empty);
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test, so
    // the handler below does not hide it.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, Cp1251("GetContourType: пустой контур"));
  }
  // Passed on by the constructor, which leaves nothing behind.
  EXPECT_THROW(delete TErrorContour::CreateFromContour(empty), Exception);
}

TEST(ContourTypeTextTest, NamesEachType) {
  EXPECT_EQ(ContourTypeText(ctPoint), Cp1251("Точечный"));
  EXPECT_EQ(ContourTypeText(ctLinear), Cp1251("Линейный"));
  EXPECT_EQ(ContourTypeText(ctArea), Cp1251("Площадной"));
}

TEST(TErrorContourTest, CreateFromContourCopiesAndTypes) {
  TContour source;
  Fill(source, kTriangle);
  // The factory returns a raw pointer that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<TErrorContour> part(TErrorContour::CreateFromContour(source));
  EXPECT_EQ(part->ContourType(), ctArea);
  source.Clear(); // the copy does not share the caller's contour
  EXPECT_TRUE(SameCommands(part->Contour(), kTriangle));
}

TEST(TErrorContourTest, ACopyTakesTheTypeOverWithoutRecomputingIt) {
  TContour source;
  Fill(source, kPolyline);
  std::unique_ptr<TErrorContour> part(TErrorContour::CreateFromContour(source));
  part->Contour().Add(Cmd(ckCloseBy)); // now an area, but the type is not updated
  std::unique_ptr<TErrorContour> copy(TErrorContour::CreateCopy(*part));
  EXPECT_EQ(copy->ContourType(), ctLinear);
  EXPECT_EQ(copy->Contour().Count(), 3);
  // UpdateType both returns the new type and stores it, which the next line confirms. The copy now
  // holds move, line and close, so the type goes from linear to area.
  EXPECT_EQ(copy->UpdateType(), ctArea);
  EXPECT_EQ(copy->ContourType(), ctArea);
}

// A kind 15 error with two parts, and a run of points besides, so that every field is set.
std::unique_ptr<TGCheckingError> MakeSource() {
  auto error = std::make_unique<TGCheckingError>();
  error->SetKind(ekDifferentSegments);
  error->SetCommandIndex(7);
  error->SetShapeIndex(3);
  error->SetPoint(TDPoint{1.5, -2.5});
  error->SetSegments(0, TGSegment{TDPoint{0, 0}, TDPoint{1, 1}, 0, 0});
  error->SetSegments(1, TGSegment{TDPoint{2, 2}, TDPoint{3, 2}, 1, 0.25});
  // These contours die when the function returns. The parts outlive them because CreateFromContour
  // copies the commands.
  TContour triangle, polyline;
  Fill(triangle, kTriangle);
  Fill(polyline, kPolyline);
  error->ContourList().Add(TErrorContour::CreateFromContour(triangle));
  error->ContourList().Add(TErrorContour::CreateFromContour(polyline));
  error->PointList().Add(TDPoint{5, 5});
  error->PointList().Add(TDPoint{5, 5.01});
  return error;
}

void ExpectLikeSource(const TGCheckingError& e) {
  EXPECT_EQ(e.Kind(), ekDifferentSegments);
  EXPECT_EQ(e.CommandIndex(), 7);
  EXPECT_EQ(e.ShapeIndex(), 3);
  EXPECT_EQ(e.Point().X, 1.5);
  EXPECT_EQ(e.Point().Y, -2.5);
  EXPECT_EQ(e.Segments(0).B.Y, 1);
  EXPECT_EQ(e.Segments(1).Kind, 1);
  EXPECT_EQ(e.Segments(1).Bulge, 0.25);
  const auto points = Points(e);
  // Stops here on a wrong count, before points[1] is read. It leaves only this helper, so the
  // calling test still runs on.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].Y, 5.01);
  ASSERT_EQ(e.ContourList().Count(), 2);
  EXPECT_EQ(e.ContourList().GetItem(0)->ContourType(), ctArea);
  EXPECT_TRUE(SameCommands(e.ContourList().GetItem(0)->Contour(), kTriangle));
  EXPECT_EQ(e.ContourList().GetItem(1)->ContourType(), ctLinear);
  EXPECT_TRUE(SameCommands(e.ContourList().GetItem(1)->Contour(), kPolyline));
}

TEST(TGCheckingErrorTest, ANewErrorIsAllZero) {
  TGCheckingError e;
  EXPECT_EQ(e.Kind(), 0);
  EXPECT_EQ(e.CommandIndex(), 0);
  EXPECT_EQ(e.ShapeIndex(), 0);
  EXPECT_EQ(e.Point().X, 0);
  EXPECT_EQ(e.Point().Y, 0);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(e.Segments(i).A.X, 0);
    EXPECT_EQ(e.Segments(i).B.Y, 0);
    EXPECT_EQ(e.Segments(i).Kind, 0);
  }
  EXPECT_EQ(e.PointList().Count(), 0);
  EXPECT_EQ(e.ContourList().Count(), 0);
  // Only indexes 0 and 1 exist, so 2 and -1 test both ends of the range, one through the getter
  // and one through the setter.
  EXPECT_THROW(e.Segments(2), EArray);
  EXPECT_THROW(e.SetSegments(-1, TGSegment{}), EArray);
}

TEST(TGCheckingErrorTest, AssignReplacesEarlierPointsAndParts) {
  auto source = MakeSource();
  TGCheckingError target;
  // The target starts with three points where the source has two. An Assign that appended would
  // leave five, and one that only overwrote would leave three, so either fails the count in
  // ExpectLikeSource.
  for (int i = 0; i < 3; ++i)
    target.PointList().Add(TDPoint{100.0 + i, 0});
  TContour other;
  Fill(other, {Cmd(ckMoveTo, 9, 9)});
  target.ContourList().Add(TErrorContour::CreateFromContour(other));
  target.ContourList().Add(TErrorContour::CreateFromContour(other));

  target.Assign(*source);
  ExpectLikeSource(target);
}

TEST(TGCheckingErrorTest, CopiesAreIndependentBothWays) {
  auto source = MakeSource();
  std::unique_ptr<TGCheckingError> copy(TGCheckingError::CreateCopy(*source));
  // Different addresses show that the parts themselves were duplicated and not just the pointers
  // to them.
  EXPECT_NE(copy->ContourList().GetItem(0), source->ContourList().GetItem(0));
  ExpectLikeSource(*copy);

  copy.reset(); // the sanitizer build catches any part shared with the source
  ExpectLikeSource(*source);

  copy.reset(TGCheckingError::CreateCopy(*source));
  // The other direction: the source goes first, and the copy has to live on with its own points
  // and parts.
  source.reset();
  ExpectLikeSource(*copy);
}

TEST(TGCheckingErrorTest, AssigningAnErrorToItselfKeepsItsPointsAndParts) {
  auto error = MakeSource();
  // An Assign that cleared its lists before reading the argument would empty them here, since both
  // are the same object.
  error->Assign(*error);
  ExpectLikeSource(*error);
  // The part list is assigned to itself directly as well, because it can be reached without going
  // through the error's own Assign.
  error->ContourList().Assign(error->ContourList());
  ExpectLikeSource(*error);
}

} // namespace
