// The fixes as a person uses them over whole layers: a fix of all errors of each fixable kind over
// several objects, wherever the selected error sits and whenever the host sends its notices; a
// fix of an error that no longer describes its object; and every repeated point and second close
// that the check records, fixed one by one and all at once.
#include "tests/app/CheckerWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace checker;

const char* const NoShapesText = "Объект не содержит ни одной формы";
const char* const EmptyShapesText = "Объект содержит пустые формы";
const char* const AllEmptyText = "Объект содержит только пустые формы";
const char* const SamePointsText = "Одинаковые точки";
const char* const TwoClosesText = "Две команды Замкнуть идут подряд";

class FixesTest : public CheckerTest {
protected:
  void SetUp() override {
    CheckerTest::SetUp();
    // A lone close or move also makes a part of another type: kept out of these trees.
    CheckOptions.DifferentSegments = false;
    Project().AddStyle("area", 1);
    Project().AddStyle("label", 0);
    Project().AddMap("M1", "Map one");
    Project().AddLayer("M1", "L1", "Layer one");
    Project().CurrentMap = "M1";
    Project().CurrentLayer = "L1";
  }

  void AddShapes(const std::string& id, std::vector<TShapeData> shapes) {
    Project().AddObject("L1", id).Shapes = std::move(shapes);
  }
  std::vector<std::vector<C>> ShapesOf(const std::string& id) {
    std::vector<std::vector<C>> shapes;
    if (const TObjectData* object = Project().FindObject(id))
      for (const TShapeData& shape : object->Shapes)
        shapes.push_back(shape.Commands);
    return shapes;
  }
  int32_t Count(const char* text) const {
    int32_t n = 0;
    for (const std::string& line : Tree().Items)
      n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Every object node names an object that the host still has.
  void ExpectNoNodeOfAGoneObject() {
    for (TTreeNode* node = OrbiskForm->TreeView->Items()->GetFirstNode(); node != nullptr;
         node = node->GetNext())
      if (auto* id = dynamic_cast<TIdClass*>(node->Data())) {
        EXPECT_NE(Project().FindObject(id->Id().Text()), nullptr) << id->Id().Text();
      }
    ExpectConsistentTree();
  }
};

// --- Fix all over several objects ---

struct TFixAllCase {
  const char* Name;
  const char* Error;
  std::vector<TShapeData> Shapes;
};

TEST_F(FixesTest, FixAllOfEveryKindOverSeveralObjectsLeavesNoErrorOfItsKind) {
  const std::vector<TFixAllCase> cases = {
      {"no shapes", NoShapesText, {}},
      {"all shapes empty", AllEmptyText, {{"area", {}}, {"area", {}}}},
      {"empty shapes", EmptyShapesText, {{"area", {}}, {"area", Square()}, {"area", {}}}},
      {"repeated point",
       SamePointsText,
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()}}}},
      {"second close",
       TwoClosesText,
       {{"area", {Square()[0], Square()[1], Square()[2], Square()[3], C::Close(), C::Close()}}}},
  };
  for (const TFixAllCase& c : cases)
    for (THostNotifyMode mode : {THostNotifyMode::AtOnce, THostNotifyMode::AtEndUpdate})
      for (int selected = 0; selected < 3; ++selected) {
        SCOPED_TRACE(std::string(c.Name) +
                     (mode == THostNotifyMode::AtOnce ? " at once" : " at end") +
                     ", the error of object " + std::to_string(selected + 1) + " selected");
        Project().Objects.clear();
        Project().Maps[0].Layers[0].Objects.clear();
        Agent.Asked.clear();
        Host.SetNotifyMode(mode);
        // A sound object between the faulty ones keeps its place.
        AddShapes("n1", c.Shapes);
        AddShapes("ok", {{"area", Square()}});
        AddShapes("n2", c.Shapes);
        AddShapes("n3", c.Shapes);
        Run({ssLayer, 1});
        ASSERT_EQ(Count(c.Error), 3) << testing::PrintToString(Tree());
        Select(FindNode(c.Error, selected));
        ASSERT_TRUE(OrbiskForm->AllFixUp->Enabled());
        Click(OrbiskForm->AllFixUp);
        EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
        EXPECT_EQ(Count(c.Error), 0) << testing::PrintToString(Tree());
        ExpectNoNodeOfAGoneObject();
        EXPECT_EQ(Host.UpdateDepth(), 0);
        Run({ssLayer, 1});
        EXPECT_EQ(Count(c.Error), 0) << "a second check";
        EXPECT_EQ(ShapesOf("ok"), (std::vector<std::vector<C>>{Square()}));
      }
}

// Between the pairs of a fix of all errors the host gives the second object real shapes, without
// a notice: its pair no longer describes it.
TEST_F(FixesTest, APairThatNoLongerDescribesItsObjectIsLeftAlone) {
  struct TCase {
    const char* Error;
    std::vector<TShapeData> Shapes;
  };
  for (const TCase& c : std::vector<TCase>{{NoShapesText, {}}, {AllEmptyText, {{"area", {}}}}}) {
    SCOPED_TRACE(c.Error);
    Project().Objects.clear();
    Project().Maps[0].Layers[0].Objects.clear();
    AddShapes("a", c.Shapes);
    AddShapes("b", c.Shapes);
    Run({ssLayer, 1});
    Select(FindNode(c.Error));
    When("2/2", [this] { Project().Objects["b"].Shapes = {{"area", Square()}}; });
    Click(OrbiskForm->AllFixUp);
    EXPECT_EQ(Project().FindObject("a"), nullptr);
    EXPECT_EQ(ShapesOf("b"), (std::vector<std::vector<C>>{Square()}));
    EXPECT_TRUE(Shown().empty());
  }
  // A label with commands beside an empty geometry shape: still "only empty shapes".
  Project().Objects.clear();
  Project().Maps[0].Layers[0].Objects.clear();
  AddShapes("c", {{"area", {}}, {"label", Square()}});
  Run({ssLayer, 1});
  Select(FindNode(AllEmptyText));
  Click(OrbiskForm->FixUp);
  EXPECT_EQ(Project().FindObject("c"), nullptr);
}

// A fix of all errors that deletes objects while other notices come in from the host: objects
// deleted and changed there meanwhile.
TEST_F(FixesTest, FixAllOfDeletionsWhileTheHostEditsOtherObjects) {
  for (int i = 1; i <= 6; ++i)
    AddShapes("n" + std::to_string(i), {});
  AddShapes("r", {{"area",
                   {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10),
                    C::Close()}}});
  Run({ssLayer, 1});
  Select(FindNode(NoShapesText, 2));
  When("3/6", [this] {
    Host.DeleteObject(TR7ID::From("n5"));
    Project().Objects["n6"].Shapes = {{"area", Square()}};
    IR7ShapeList* shapes = nullptr;
    Host.GetShapes(TR7ID::From("n6"), &shapes);
    Host.SetShapes(TR7ID::From("n6"), shapes);
    shapes->Release();
  });
  Click(OrbiskForm->AllFixUp);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(Project().FindObject("n" + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(ShapesOf("n6"), (std::vector<std::vector<C>>{Square()}));
  EXPECT_EQ(Tree(), (Lines{"Объект 7", "  Одинаковые точки"}));
  EXPECT_TRUE(Shown().empty());
  ExpectNoNodeOfAGoneObject();
}

// Each write of the shapes is a change notice and a check again for the host: the empty shapes go
// with one write, and without an empty shape nothing is written.
TEST_F(FixesTest, TheEmptyShapesFixWritesTheShapesOnceOrNotAtAll) {
  AddShapes("x", {{"area", {}}, {"area", Square()}, {"area", {}}, {"area", {}}});
  Run({ssLayer, 1});
  Select(FindNode(EmptyShapesText));
  Host.Calls().ClearCalls();
  Click(OrbiskForm->FixUp);
  EXPECT_EQ(Host.Calls().CallCount("IR7ShapeList.Delete"), 3);
  EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.SetShapes"), 1);
  EXPECT_EQ(ShapesOf("x"), (std::vector<std::vector<C>>{Square()}));

  // Fixed again before any notice: the object has no empty shape left.
  Host.Calls().ClearCalls();
  OrbiskForm->FixError(OrbiskForm->AddOn()->MapObjects(),
                       TFixTarget{"x", ekEmptyShapes, 0, 0, TDPoint{}});
  EXPECT_EQ(Host.Calls().CallCount("IR7ShapeList.Delete"), 0);
  EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.SetShapes"), 0);
}

// --- Every repeated point and second close the check records ---

struct TCommandFixCase {
  const char* Name;
  const char* Error;
  std::vector<C> Shape;
  // The shape after the fixes; empty when the fix refuses with its message.
  std::vector<C> After;
};

TEST_F(FixesTest, EveryRecordedRepeatAndSecondCloseIsFixedOrRefused) {
  const std::vector<C> sq = Square();
  auto square = [&sq](std::vector<C> tail) {
    std::vector<C> commands = sq;
    commands.insert(commands.end(), tail.begin(), tail.end());
    return commands;
  };
  const std::vector<TCommandFixCase> cases = {
      {"repeat after a line",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()},
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()}},
      {"repeat after an arc",
       SamePointsText,
       {C::MoveTo(0, 0), C::ArcTo(10, 0, 0.5), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()},
       {C::MoveTo(0, 0), C::ArcTo(10, 0, 0.5), C::LineTo(10, 10), C::Close()}},
      {"repeat after a move",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()},
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()}},
      {"repeat after a none",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::None(), C::LineTo(10, 0), C::LineTo(10, 10),
        C::Close()},
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::None(), C::LineTo(10, 10), C::Close()}},
      {"repeat after a close", SamePointsText, square({C::LineTo(0, 0), C::LineTo(5, 5)}),
       square({C::LineTo(5, 5)})},
      {"repeat after an arc close",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::ArcClose(0.5), C::LineTo(0, 0),
        C::LineTo(5, 5)},
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::ArcClose(0.5), C::LineTo(5, 5)}},
      {"the last command, a close that repeats",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(0, 0), C::Close()},
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()}},
      {"a close that repeats after a move",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::MoveTo(20, 20), C::Close()},
       {}},
      {"a close that repeats after a none",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(0, 0), C::None(),
        C::Close()},
       {}},
      {"two repeats in one shape",
       SamePointsText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(0, 10),
        C::LineTo(0, 0), C::Close()},
       sq},
      {"second close after a close", TwoClosesText, square({C::Close()}), sq},
      {"second close after an arc close",
       TwoClosesText,
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::ArcClose(0.5), C::Close()},
       {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::ArcClose(0.5)}},
      {"second close after a move", TwoClosesText, square({C::MoveTo(20, 20), C::Close()}),
       square({C::MoveTo(20, 20)})},
      {"second close after a none", TwoClosesText, square({C::None(), C::Close()}),
       square({C::None()})},
      {"two second closes in one shape", TwoClosesText, square({C::Close(), C::Close()}), sq},
  };
  for (const TCommandFixCase& c : cases)
    for (bool all : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (all ? ", fixed all at once" : ", fixed one by one"));
      Project().Objects.clear();
      Project().Maps[0].Layers[0].Objects.clear();
      Agent.Asked.clear();
      AddShapes("x", {{"area", c.Shape}});
      Run({ssLayer, 1});
      ASSERT_GE(Count(c.Error), 1) << testing::PrintToString(Tree());
      for (int round = 0; round < 4 && Count(c.Error) > 0 && Shown().empty(); ++round) {
        Select(FindNode(c.Error));
        ASSERT_TRUE(OrbiskForm->FixUp->Enabled());
        Click(all ? OrbiskForm->AllFixUp : OrbiskForm->FixUp);
      }
      if (c.After.empty()) {
        EXPECT_EQ(Shown(), std::vector<std::string>{"Внутренняя ошибка."});
        EXPECT_EQ(ShapesOf("x"), (std::vector<std::vector<C>>{c.Shape}));
        continue;
      }
      EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
      EXPECT_EQ(ShapesOf("x"), (std::vector<std::vector<C>>{c.After}));
      Run({ssLayer, 1});
      EXPECT_EQ(Count(c.Error), 0) << "a second check";
    }
}

// The host's own notices are the only way the tree learns of a fix: a second fix of the same
// error before the notice, and a fix of an error whose command has moved, change nothing.
TEST_F(FixesTest, AFixOfAStaleCommandErrorChangesNothing) {
  AddShapes("x", {{"area",
                   {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10),
                    C::Close()}}});
  Run({ssLayer, 1});
  const TProjectData before = Project();
  for (const TFixTarget& stale : std::vector<TFixTarget>{
           {"x", ekSamePoints, 0, 3, TDPoint{10, 0}},
           {"x", ekSamePoints, 0, 2, TDPoint{0, 0}},
           {"x", ekSamePoints, 1, 2, TDPoint{10, 0}},
           {"x", ekTwoCloseByNeighbours, 0, 4, TDPoint{10, 10}},
           {"x", ekTwoCloseByNeighbours, 0, 9, TDPoint{10, 10}},
       }) {
    OrbiskForm->FixError(OrbiskForm->AddOn()->MapObjects(), stale);
    EXPECT_TRUE(Project() == before) << stale.Kind << " at " << stale.CommandIndex;
  }
}

} // namespace
