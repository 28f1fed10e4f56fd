// The checker window driven as a person drives it, over the substitute host: check runs of each
// scope, the notifications, locate, the fixes and the fix of all errors, and what the window
// does when the person or the host acts during the queue passes of a long operation.
#include "tests/app/CheckerWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace checker;

// Command 2 repeats the point of command 1. With it removed the contour equals Square(), and the
// fix tests compare with exactly that.
const std::vector<C> Repeat = {C::MoveTo(0, 0),   C::LineTo(10, 0), C::LineTo(10, 0),
                               C::LineTo(10, 10), C::LineTo(0, 10), C::Close()};
// Without one of its two Close commands this contour equals Square() too.
const std::vector<C> TwoCloses = {C::MoveTo(0, 0),  C::LineTo(10, 0), C::LineTo(10, 10),
                                  C::LineTo(0, 10), C::Close(),       C::Close()};

// The project has two maps, with layers L1 and L2 on the first and L3 on the second. M1 and L1 are
// current, and the visible area runs from 0 to 100 both ways. The tests add the objects.
class OrbiskFrmTest : public CheckerTest {
protected:
  void SetUp() override {
    CheckerTest::SetUp();
    // A second close also makes a point part beside the area: kept out of these trees.
    CheckOptions.DifferentSegments = false;
    Project().AddStyle("area", 1);
    Project().AddMap("M1", "Map one");
    Project().AddLayer("M1", "L1", "Layer one");
    Project().AddLayer("M1", "L2", "Layer two");
    Project().AddMap("M2", "Map two");
    Project().AddLayer("M2", "L3", "Layer three");
    Project().CurrentMap = "M1";
    Project().CurrentLayer = "L1";
    Project().VisibleRect = TR7Rect{0, 0, 100, 100};
  }

  void Add(const char* layer, const char* id, std::vector<C> commands) {
    Project().AddObject(layer, id).Shapes.push_back({"area", std::move(commands)});
  }
  // Takes the shape list as it is, so an object can have no shapes at all or several, some of them
  // empty.
  void AddBare(const char* layer, const char* id, std::vector<TShapeData> shapes) {
    Project().AddObject(layer, id).Shapes = std::move(shapes);
  }
  // The person at the next options dialog switches the repeated-points check off and presses OK.
  void SwitchOffSamePointsAtTheNextOptions() {
    Agent.Steps.push_back([](HWND window) {
      auto* dialog = dynamic_cast<TOrbiskOpionsForm*>(FindControl(window));
      // An ASSERT in a lambda leaves only the lambda, so if the window is not the options dialog
      // the test itself goes on.
      ASSERT_NE(dialog, nullptr);
      dialog->SamePointsCheckBox->SetChecked(false);
      dialog->OkButton->Click();
      // The dialog's modal loop may be waiting for a message and would not notice that OK has
      // ended it. The empty message makes it go round once more.
      PostMessage(window, WM_NULL, 0, 0);
    });
  }
};

TEST_F(OrbiskFrmTest, EachScopeAndBoundsBuildsItsTree) {
  Add("L1", "a", Repeat);
  Add("L1", "b", Square());
  Add("L2", "c", TwoCloses);
  Add("L3", "d", Square(200, 200));
  // The second close gives "d" the same error as TwoCloses, at a place outside the visible area.
  Project().Objects["d"].Shapes[0].Commands.push_back(C::Close());
  Project().Selection = {"c", "b"};
  struct TCase {
    const char* Name;
    TRunParams Params;
    // One line per node, indented by two spaces for each level. The tree starts at the scope's own
    // level: objects for a selection or a layer, layers for a map, maps for the whole project.
    Lines Tree;
    // How many layers are asked for the objects inside a rectangle. The visible area of all maps
    // takes 3, one per layer, although the third layer answers with nothing.
    int32_t RectQueries;
  };
  const std::vector<TCase> cases = {
      {"selection", {ssSelected, 0}, {"Объект 1", "  Две команды Замкнуть идут подряд"}, 0},
      {"current layer, whole territory", {ssLayer, 1}, {"Объект 1", "  Одинаковые точки"}, 0},
      {"current layer, visible area", {ssLayer, 0}, {"Объект 1", "  Одинаковые точки"}, 1},
      {"current map",
       {ssMap, 1},
       {"Layer one", "  Объект 1", "    Одинаковые точки", "Layer two", "  Объект 1",
        "    Две команды Замкнуть идут подряд"},
       0},
      {"all maps, whole territory",
       {ssAll, 1},
       {"Map one", "  Layer one", "    Объект 1", "      Одинаковые точки", "  Layer two",
        "    Объект 1", "      Две команды Замкнуть идут подряд", "Map two", "  Layer three",
        "    Объект 1", "      Две команды Замкнуть идут подряд"},
       0},
      // Object d lies outside the visible area.
      {"all maps, visible area",
       {ssAll, 0},
       {"Map one", "  Layer one", "    Объект 1", "      Одинаковые точки", "  Layer two",
        "    Объект 1", "      Две команды Замкнуть идут подряд"},
       3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The log is emptied for each case, so the counts below belong to one run.
    Host.Calls().ClearCalls();
    Run(c.Params);
    EXPECT_EQ(Tree(), c.Tree);
    EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.GetLayerObjectsInRect"), c.RectQueries);
    // The visible area is read once per run and not once per layer. The selection case, whose
    // bounds are also 0, reads it too, though it makes no query by rectangle.
    EXPECT_EQ(Host.Calls().CallCount("IR7MapView.GetVisibleRect"), c.Params.Bounds == 0 ? 1 : 0);
    EXPECT_FALSE(OrbiskForm->Updating());
    EXPECT_EQ(Progress(), nullptr) << "every dialog of the run is gone";
    ExpectConsistentTree();
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, ObjectNodesAreNumberedByTheObjectsThatKeepErrors) {
  for (int i = 1; i <= 6; ++i)
    Add("L1", ("o" + std::to_string(i)).c_str(), i == 2 || i == 5 ? Repeat : Square());
  std::vector<std::string> texts;
  // One action per object. An action answers true only when a progress dialog was there to read,
  // so a pass without a dialog does not use it up.
  for (int i = 0; i < 6; ++i)
    Pump->Actions.push_back([&texts] {
      if (TCheckingProgressForm* p = Progress())
        texts.push_back(Cp1251ToUtf8(p->GetLabel(0)->Caption()));
      return Progress() != nullptr;
    });
  Run({ssLayer, 1});
  EXPECT_EQ(Tree(), (Lines{"Объект 1", "  Одинаковые точки", "Объект 2", "  Одинаковые точки"}));
  int32_t index;
  // The index list leads from an object id to its node. "o5" is the fifth object checked but the
  // second with errors, so its node is number 2.
  ASSERT_TRUE(OrbiskForm->ObjectNodes().Find("o5", index));
  EXPECT_EQ(
      Cp1251ToUtf8(static_cast<TTreeNode*>(OrbiskForm->ObjectNodes().GetObject(index))->Text()),
      "Объект 2");
  // A one-pair dialog shows the objects in its one pair.
  ASSERT_FALSE(texts.empty());
  // The dialog counts the objects checked, 1 to 6, whereas the tree numbers only those with
  // errors.
  EXPECT_EQ(texts.front(), "Объект 1/6");
  EXPECT_EQ(texts.back(), "Объект 6/6");
}

TEST_F(OrbiskFrmTest, EmptyLevelsMakeNoDialogAndNoNode) {
  struct TCase {
    const char* Name;
    TRunParams Params;
  };
  Project().AddMap("M3", "Empty map");
  Project().AddLayer("M1", "L4", "Empty layer");
  for (const TCase& c : std::vector<TCase>{{"map without layers", {ssMap, 1}},
                                           {"layer without objects", {ssLayer, 1}},
                                           {"all maps without objects", {ssAll, 1}}}) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) == "map without layers")
      Project().CurrentMap = "M3";
    else
      Project().CurrentMap = "M1";
    bool dialogSeen = false;
    // Answering false keeps the action in place, so it looks for a dialog on each pass of the run.
    // It refers to a local variable and has to be cleared before the next case.
    Pump->Actions.push_back([&dialogSeen] {
      dialogSeen = dialogSeen || Progress() != nullptr;
      return false;
    });
    Run(c.Params);
    Pump->Actions.clear();
    EXPECT_TRUE(Tree().empty());
    // With all maps there are maps to go through even if no object is found, so a dialog may
    // appear there and nothing is asserted about it.
    if (std::string(c.Name) != "all maps without objects") {
      EXPECT_FALSE(dialogSeen);
    }
  }
  // A project without maps.
  Project().Maps.clear();
  Host.Calls().ClearCalls();
  Run({ssAll, 1});
  EXPECT_TRUE(Tree().empty());
  // Without maps the run ends before it asks for the layers of one.
  EXPECT_EQ(Host.Calls().CallCount("IR7MapProject.GetLayers"), 0);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, AMapWhoseNameCannotBeReadIsCalledMap) {
  Add("L3", "d", Repeat);
  // The second GetMapInfo call is the one for "M2", the only map that has an object in error. The
  // failure is replaced by a general name and not shown to the user.
  Host.Calls().FailOnCall("IR7GISDatabase.GetMapInfo", 2, "no name");
  std::string line;
  When("Карта 2/2", [&line] { line = Cp1251ToUtf8(Progress()->GetLabel(0)->Caption()); });
  Run({ssAll, 1});
  EXPECT_EQ(Tree(), (Lines{"Карта", "  Layer three", "    Объект 1", "      Одинаковые точки"}));
  EXPECT_EQ(line, "Карта 2/2 'Карта'");
  EXPECT_TRUE(Shown().empty());
}

// "M1" and "M2" have one error each. In "M3" the first object is sound and the second is not, and
// the stop comes before that second one is reached, so the third map gets no node.
TEST_F(OrbiskFrmTest, AStopDuringTheThirdMapKeepsWhatWasFound) {
  Project().AddMap("M3", "Map three");
  Project().AddLayer("M3", "L5", "Layer five");
  Add("L1", "a", Repeat);
  Add("L3", "d", TwoCloses);
  Add("L5", "e", Square());
  Add("L5", "f", Repeat);
  // The answer to the stop question is queued before the run, because the question is asked inside
  // it.
  Agent.Answers.push_back(IDYES);
  When("Карта 3/3", [] { Progress()->StopButton->Click(); });
  Run({ssAll, 1});
  EXPECT_EQ(Tree(),
            (Lines{"Map one", "  Layer one", "    Объект 1", "      Одинаковые точки", "Map two",
                   "  Layer three", "    Объект 1", "      Две команды Замкнуть идут подряд"}));
  // Agent.Asked also records message boxes, so a size of 1 rules out a further message after the
  // question.
  ASSERT_EQ(Agent.Asked.size(), 1u) << "the stop question, and no message after it";
  EXPECT_EQ(Cp1251ToUtf8(Agent.Asked[0].Text), "Операция будет прервана. Завершить?");
  EXPECT_EQ(Progress(), nullptr);
  ExpectConsistentTree();
}

TEST_F(OrbiskFrmTest, NotificationsKeepTheTreeInStep) {
  Add("L1", "a", Repeat);
  Add("L1", "b", Repeat);
  Add("L2", "c", TwoCloses);
  Run({ssMap, 1});
  // Two layers, three objects and three errors.
  ASSERT_EQ(Tree().size(), 8u);

  // Changed, still in error, its error selected: the new first error becomes the selection.
  Select(FindNode("Одинаковые точки", 1));
  Project().Objects["b"].Shapes[0].Commands = TwoCloses;
  IR7ShapeList* shapes = nullptr;
  // The contour was changed directly in the project data, which notifies nobody. Reading the
  // shapes and writing the same ones back makes the host send its change notification. GetShapes
  // hands out a reference that has to be released.
  ASSERT_EQ(Host.GetShapes(TR7ID::From("b"), &shapes), S_OK);
  ASSERT_EQ(Host.SetShapes(TR7ID::From("b"), shapes), S_OK);
  shapes->Release();
  EXPECT_EQ(Tree(), (Lines{"Layer one", "  Объект 1", "    Одинаковые точки", "  Объект 2",
                           "    Две команды Замкнуть идут подряд", "Layer two", "  Объект 1",
                           "    Две команды Замкнуть идут подряд"}));
  // FindNode counts matches from 0 in tree order, so this is the error of "b" on the first layer
  // and not that of "c" on the second.
  EXPECT_EQ(OrbiskForm->TreeView->Selected(), FindNode("Две команды Замкнуть идут подряд"));

  // Changed, its errors gone: its node goes, and with the last object its layer.
  Project().Objects["c"].Shapes[0].Commands = Square();
  ASSERT_EQ(Host.GetShapes(TR7ID::From("c"), &shapes), S_OK);
  ASSERT_EQ(Host.SetShapes(TR7ID::From("c"), shapes), S_OK);
  shapes->Release();
  EXPECT_EQ(Tree(), (Lines{"Layer one", "  Объект 1", "    Одинаковые точки", "  Объект 2",
                           "    Две команды Замкнуть идут подряд"}));

  // Deleted, its markers shown: they go off the map.
  Select(FindNode("Одинаковые точки"));
  EXPECT_EQ(Host.Drawings().size(), 1u);
  ASSERT_EQ(Host.DeleteObject(TR7ID::From("a")), S_OK);
  EXPECT_TRUE(Host.Drawings().empty());
  // The object that is left keeps its number 2: numbers are given during the run and do not move
  // up after a deletion.
  EXPECT_EQ(Tree(), (Lines{"Layer one", "  Объект 2", "    Две команды Замкнуть идут подряд"}));

  // An id without a node: nothing; an id that differs in letter case finds the node.
  Project().AddObject("L1", "z");
  Host.Calls().ClearCalls();
  ASSERT_EQ(Host.DeleteObject(TR7ID::From("z")), S_OK);
  // The shapes of an object without a node are not even read.
  EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.GetShapes"), 0);
  // The form is called directly because to the host "B" is not the object "b". The form's lookup
  // ignores the case of letters and removes the node.
  OrbiskForm->ObjectDeleted(TR7ID::From("B"));
  EXPECT_TRUE(Tree().empty());
  EXPECT_TRUE(Shown().empty());
  ExpectConsistentTree();
}

TEST_F(OrbiskFrmTest, SelectionSetsTheToolBarAndTheMarkers) {
  Add("L1", "a", Repeat);
  AddBare("L1", "b", {});
  Run({ssMap, 1});
  TOrbiskForm* form = OrbiskForm;
  struct TCase {
    const char* Node;
    // Locate goes with the toolbar button, MenuItem with the context menu. On an object node both
    // are on while the fix stays off, since a fix needs an error.
    bool Locate, FixUp, MenuItem;
    const char* Hint;
    size_t Markers;
    const char* Selected;
  };
  // The fix button's hint names the repair for the selected error and falls back to the general
  // word on other nodes. An object without shapes can be located and fixed, yet it has no point at
  // which a marker could be drawn.
  const std::vector<TCase> cases = {
      {"Layer one", false, false, false, "Исправить", 0, nullptr},
      {"Объект 1", true, false, true, "Исправить", 0, "a"},
      {"Одинаковые точки", true, true, true, "Удалить лишнюю точку", 1, "a"},
      {"Объект не содержит ни одной формы", true, true, true, "Удалить объект", 0, "b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Node);
    Project().Selection.clear();
    Host.Calls().ClearCalls();
    Select(FindNode(c.Node));
    EXPECT_EQ(form->Locate->Enabled(), c.Locate);
    EXPECT_EQ(form->FixUp->Enabled(), c.FixUp);
    EXPECT_EQ(form->AllFixUp->Enabled(), c.FixUp);
    EXPECT_EQ(form->SelectObjectMenuItem->Enabled(), c.MenuItem);
    EXPECT_EQ(Cp1251ToUtf8(form->FixUp->Hint()), c.Hint);
    EXPECT_EQ(Host.Drawings().size(), c.Markers);
    // One call for each selection, also on the layer node, where the host's selection ends up
    // empty.
    EXPECT_EQ(Host.Calls().CallCount("IR7MapView.ActionA"), 1);
    EXPECT_EQ(Project().Selection,
              c.Selected ? std::vector<AnsiString>{c.Selected} : std::vector<AnsiString>{});
  }
}

TEST_F(OrbiskFrmTest, LocateMovesTheViewForEachKind) {
  Add("L1", "a", Repeat);            // kind 10 at (10, 0)
  Add("L1", "b", {C::MoveTo(5, 5)}); // kind 8 at (5, 5)
  Add("L1", "c", TwoCloses);         // kind 13 at (0, 0)
  Add("L1", "d",
      {C::MoveTo(0, 0), C::LineTo(10, 10), C::LineTo(10, 0), C::LineTo(0, 10),
       C::Close()});                                               // kind 11
  AddBare("L1", "e", {{"area", {}}, {"area", Square(20, 20, 4)}}); // kind 2
  Add("L1", "f",
      {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0.02), C::LineTo(0, 10),
       C::Close()}); // kind 12 from (10, 0) to (10, 0.02)
  Add("L1", "g", {C::MoveTo(0, 0), C::LineTo(8, 0), C::LineTo(0, 0), C::LineTo(8, 0)}); // 14
  Run({ssLayer, 1});
  struct TCase {
    const char* Node;
    int32_t Nth;
    TR7Rect View;
  };
  // An error at a point keeps the size of the view and centres it: the 100 by 100 view around (10,
  // 0) becomes -40..60 by -50..50. An error with an extent shows its bounds widened by half their
  // size on each side: 0..10 becomes -5..15, and 20..24 becomes 18..26. A side of length zero
  // stays zero, as with the near points at x = 10 and the edge at y = 0.
  const std::vector<TCase> cases = {
      {"Одинаковые точки", 0, {-40, -50, 60, 50}},
      {"В контуре всего одна команда", 0, {-45, -45, 55, 55}},
      {"Две команды Замкнуть идут подряд", 0, {-50, -50, 50, 50}},
      {"Самопересечение", 0, {-5, -5, 15, 15}},
      {"Объект содержит пустые формы", 0, {18, 18, 26, 26}},
      {"Объект 5", 0, {18, 18, 26, 26}},
      {"Точки расположены слишком близко", 0, {10, -0.01, 10, 0.03}},
      // The menu item on a point node shows the object's bounds.
      {"Точка 1", 0, {-5, -5, 15, 15}},
      {"Ребро обходится дважды", 0, {-4, 0, 12, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Node);
    // The point cases derive their result from the current view, so it must not carry over from
    // the case before.
    Project().VisibleRect = TR7Rect{0, 0, 100, 100};
    TTreeNode* node = FindNode(c.Node, c.Nth);
    // Recorded as a failure without leaving the test, so that the remaining kinds are still tried.
    if (node == nullptr) {
      ADD_FAILURE() << "no node";
      continue;
    }
    Select(node);
    UserDo([] { OrbiskForm->SelectObjectMenuItem->Click(); });
    const TR7Rect v = Project().VisibleRect;
    EXPECT_EQ((std::vector<double>{v.X1, v.Y1, v.X2, v.Y2}),
              (std::vector<double>{c.View.X1, c.View.Y1, c.View.X2, c.View.Y2}));
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, CancelInTheParameterDialogKeepsTheTree) {
  Add("L1", "a", Repeat);
  Run({ssLayer, 1});
  const Lines before = Tree();
  ASSERT_FALSE(before.empty());
  Host.Calls().ClearCalls();
  Click(OrbiskForm->StartChecking); // nobody answers: the dialog ends as cancelled
  EXPECT_EQ(Tree(), before);
  // The selection is read and counted before the dialog appears. After a cancel nothing else
  // reaches the host, and the old tree is not cleared.
  EXPECT_EQ(Host.Calls().CallTexts(),
            (std::vector<AnsiString>{"IR7MapView.GetSelection()", "IR7IDsList.GetCount()"}));
}

TEST_F(OrbiskFrmTest, ShowRectAndCenterOnPoint) {
  Open();
  // The rectangle grows by half its size on each side: 10 wide gives -5 to 15, and 4 high gives -2
  // to 6.
  OrbiskForm->ShowRect(TR7Rect{0, 0, 10, 4});
  EXPECT_EQ(Project().VisibleRect.X1, -5);
  EXPECT_EQ(Project().VisibleRect.Y1, -2);
  EXPECT_EQ(Project().VisibleRect.X2, 15);
  EXPECT_EQ(Project().VisibleRect.Y2, 6);
  Project().VisibleRect = TR7Rect{0, 0, 40, 20};
  // The size of the view is kept: 40 by 20 around (100, 50) gives 80 to 120 and 40 to 60.
  OrbiskForm->CenterOnPoint(TR7Point{100, 50});
  EXPECT_EQ(Project().VisibleRect.X1, 80);
  EXPECT_EQ(Project().VisibleRect.Y1, 40);
  EXPECT_EQ(Project().VisibleRect.X2, 120);
  EXPECT_EQ(Project().VisibleRect.Y2, 60);
}

TEST_F(OrbiskFrmTest, EachFixRepairsTheObject) {
  struct TCase {
    const char* Name;
    std::vector<TShapeData> Shapes;
    const char* Error;
    std::vector<std::vector<C>> After; // empty with Gone
    bool Gone;
    const char* Message;
  };
  // Two cases differ in what becomes of the command before a close that repeats the first point.
  // After a line, the LineTo back to (0, 0) is dropped and the plain close draws the same edge.
  // After an arc, a plain close would lose the curve, so the ArcTo and the Close become one
  // ArcClose that keeps the 0.5.
  const std::vector<TCase> cases = {
      {"no shapes", {}, "Объект не содержит ни одной формы", {}, true, nullptr},
      {"all shapes empty",
       {{"area", {}}, {"area", {}}},
       "Объект содержит только пустые формы",
       {},
       true,
       nullptr},
      {"empty shapes",
       {{"area", {}}, {"area", Square()}, {"area", {}}, {"area", {}}},
       "Объект содержит пустые формы",
       {Square()},
       false,
       nullptr},
      {"repeated point", {{"area", Repeat}}, "Одинаковые точки", {Square()}, false, nullptr},
      {"close that repeats after a line",
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(0, 10), C::LineTo(0, 0),
          C::Close()}}},
       "Одинаковые точки",
       {Square()},
       false,
       nullptr},
      {"close that repeats after an arc",
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::ArcTo(0, 0, 0.5), C::Close()}}},
       "Одинаковые точки",
       {{C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::ArcClose(0.5)}},
       false,
       nullptr},
      {"two closes",
       {{"area", TwoCloses}},
       "Две команды Замкнуть идут подряд",
       {Square()},
       false,
       nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The objects and the layer's list of their ids are stored apart, and both are emptied so that
    // each case starts with "x" alone.
    Project().Objects.clear();
    Project().Maps[0].Layers[0].Objects.clear();
    Agent.Asked.clear();
    AddBare("L1", "x", c.Shapes);
    Run({ssLayer, 1});
    TTreeNode* node = FindNode(c.Error);
    ASSERT_NE(node, nullptr) << testing::PrintToString(Tree());
    Select(node);
    ASSERT_TRUE(OrbiskForm->FixUp->Enabled());
    Click(OrbiskForm->FixUp);
    // Looked up after the click, since the fix may have deleted the object.
    const TObjectData* object = Project().FindObject("x");
    EXPECT_EQ(object == nullptr, c.Gone);
    if (object != nullptr) {
      std::vector<std::vector<C>> shapes;
      for (const TShapeData& shape : object->Shapes)
        shapes.push_back(shape.Commands);
      EXPECT_EQ(shapes, c.After);
    }
    EXPECT_EQ(Shown(),
              c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    if (c.Message == nullptr) {
      EXPECT_TRUE(Tree().empty()) << "the notification took the error off";
    }
    // The same error fixed again changes nothing.
    if (c.Message == nullptr && object != nullptr) {
      // The tree has no error node left, so FixError is called with the old target. In the square
      // command 2 is now (10, 10) and no longer matches the target's (10, 0), and there is no
      // command 5. Both calls must leave the project as it was.
      const TProjectData before = Project();
      OrbiskForm->FixError(OrbiskForm->AddOn()->MapObjects(),
                           TFixTarget{"x", ekSamePoints, 0, 2, TDPoint{10, 0}});
      OrbiskForm->FixError(OrbiskForm->AddOn()->MapObjects(),
                           TFixTarget{"x", ekTwoCloseByNeighbours, 0, 5, TDPoint{0, 0}});
      EXPECT_TRUE(Project() == before);
    }
  }

  // A repeated point at a close right after a move has no command to take the close over.
  AddBare("L1", "m", {{"area", {C::MoveTo(5, 5), C::Close()}}});
  const TProjectData before = Project();
  // Command 1 closes onto the point of the MoveTo before it. A line or an arc could take the close
  // over, but a move cannot, so the fix raises an error before it writes any shapes.
  try {
    OrbiskForm->FixError(OrbiskForm->AddOn()->MapObjects(),
                         TFixTarget{"m", ekSamePoints, 0, 1, TDPoint{5, 5}});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(Cp1251ToUtf8(e.Message), "Внутренняя ошибка");
  }
  EXPECT_TRUE(Project() == before) << "nothing written back";
}

// A project of N objects, each with one repeated point.
void AddRepeats(OrbiskFrmTest& test, TProjectData& project, int n) {
  (void)test;
  // The ids count from 0, so the progress text "31/40" belongs to object r30.
  for (int i = 0; i < n; ++i)
    project.AddObject("L1", "r" + std::to_string(i)).Shapes.push_back({"area", Repeat});
}

TEST_F(OrbiskFrmTest, FixAllClosesTheBatchAfterEvery500thFix) {
  AddRepeats(*this, Project(), 1001);
  Run({ssLayer, 1});
  ASSERT_EQ(OrbiskForm->ObjectNodes().Count(), 1001);
  Select(FindNode("Одинаковые точки"));
  std::string first;
  When("1/1001", [&first] {
    first = Cp1251ToUtf8(Progress()->GetLabel(0)->Caption()) + " " +
            Cp1251ToUtf8(Progress()->Caption());
  });
  Click(OrbiskForm->AllFixUp);
  // Counted from 0, the batch is closed after fixes 500 and 1000. The first batch holds fixes 0 to
  // 500, which is 501, and the second holds 501 to 1000, which is 500. The one closed at the end
  // is empty.
  EXPECT_EQ(Host.Batches(), (std::vector<int32_t>{501, 500, 0}));
  // Each update begun on the host has been ended. A depth above 0 would mean a batch was left
  // open.
  EXPECT_EQ(Host.UpdateDepth(), 0);
  EXPECT_EQ(first, "1/1001 Исправление ошибок");
  EXPECT_TRUE(Tree().empty()) << "every object was checked again at the end";
  for (const auto& [id, object] : Project().Objects)
    EXPECT_EQ(object.Shapes[0].Commands, Square()) << id;
  EXPECT_EQ(Progress(), nullptr);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, FixAllStoppedAtPair30) {
  AddRepeats(*this, Project(), 40);
  Run({ssLayer, 1});
  Select(FindNode("Одинаковые точки"));
  Agent.Answers.push_back(IDYES);
  // "31/40" is shown before the 31st fix is made, so a stop at that moment leaves r0 to r29
  // repaired and ten objects in error.
  When("31/40", [] { Progress()->StopButton->Click(); });
  Click(OrbiskForm->AllFixUp);
  int fixed = 0;
  for (int i = 0; i < 40; ++i)
    if (Project().Objects["r" + std::to_string(i)].Shapes[0].Commands == Square()) {
      EXPECT_LT(i, 30);
      ++fixed;
    }
  EXPECT_EQ(fixed, 30);
  // The open batch must be closed on the stopped path as well.
  EXPECT_EQ(Host.UpdateDepth(), 0);
  EXPECT_EQ(Progress(), nullptr);
  EXPECT_EQ(Agent.Asked.size(), 1u) << "only the stop question";
  EXPECT_EQ(OrbiskForm->ObjectNodes().Count(), 10);
  ExpectConsistentTree();
}

TEST_F(OrbiskFrmTest, FixAllOfTwoRepeatsInOneShapeLeavesTheRightContour) {
  // The repeats are commands 2 and 4. Once command 2 is gone the second repeat sits at 3, and an
  // index of 4 taken from the first check would hit (0, 10). The result must be the plain square
  // whatever the order of the fixes.
  Add("L1", "a",
      {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(10, 10),
       C::LineTo(0, 10), C::Close()});
  Run({ssLayer, 1});
  ASSERT_EQ(Tree(), (Lines{"Объект 1", "  Одинаковые точки", "  Одинаковые точки"}));
  Select(FindNode("Одинаковые точки"));
  Click(OrbiskForm->AllFixUp);
  EXPECT_EQ(Project().Objects["a"].Shapes[0].Commands, Square());
  EXPECT_TRUE(Tree().empty());
}

TEST_F(OrbiskFrmTest, FixAllWithoutAnErrorSelectedDoesNothing) {
  Add("L1", "a", Repeat);
  Run({ssLayer, 1});
  Select(FindNode("Объект 1"));
  Host.Calls().ClearCalls();
  // The button is disabled while an object node is selected, so the handler is called directly to
  // test its own guard.
  OrbiskForm->AllFixUpClick(nullptr);
  EXPECT_TRUE(Host.Calls().Calls().empty());
  EXPECT_EQ(Progress(), nullptr);
}

// --- The person and the host during the queue passes ---

TEST_F(OrbiskFrmTest, ASecondStartDuringARunIsRefused) {
  Add("L1", "a", Repeat);
  Add("L1", "b", Repeat);
  // Starts at -1, so the expectation of 0 also proves that the step was reached.
  int32_t dialogs = -1;
  When("Объект 2/2", [this, &dialogs] {
    const size_t waited = Agent.Waited.size();
    OrbiskForm->StartChecking->Click();
    dialogs = static_cast<int32_t>(Agent.Waited.size() - waited);
  });
  Run({ssLayer, 1});
  EXPECT_EQ(dialogs, 0) << "no second parameter dialog";
  EXPECT_EQ(Tree(), (Lines{"Объект 1", "  Одинаковые точки", "Объект 2", "  Одинаковые точки"}));
}

TEST_F(OrbiskFrmTest, OptionsChangedDuringARunApplyToTheLaterObjects) {
  Add("L1", "a", Repeat);
  Add("L1", "b", Repeat);
  Add("L1", "c", Repeat);
  When("Объект 2/3", [this] {
    // Queued before the click, because the click returns only after the modal dialog has ended.
    // The first object has been checked by then, while the second and third are checked with the
    // new options.
    SwitchOffSamePointsAtTheNextOptions();
    OrbiskForm->SetOptions->Click();
  });
  Run({ssLayer, 1});
  EXPECT_EQ(Tree(), (Lines{"Объект 1", "  Одинаковые точки"}));
}

TEST_F(OrbiskFrmTest, ClosingDuringARunStopsItAndClosesTheWindowAfterwards) {
  Add("L1", "a", Repeat);
  Add("L1", "b", Repeat);
  Add("L1", "c", Repeat);
  TOrbiskForm* seen = nullptr;
  When("Объект 2/3", [&seen] {
    seen = OrbiskForm;
    // The run's own methods are still on the stack here, so the close can only be noted and the
    // run asked to stop. Freeing the form at once would pull it from under them.
    OrbiskForm->Close();
  });
  Run({ssLayer, 1});
  ASSERT_NE(OrbiskForm, nullptr) << "not freed under the run";
  EXPECT_EQ(OrbiskForm, seen);
  EXPECT_FALSE(OrbiskForm->Running());
  EXPECT_EQ(Progress(), nullptr);
  // The postponed close is carried out in this queue pass.
  Application->ProcessMessages();
  EXPECT_EQ(OrbiskForm, nullptr) << "closed once the run had unwound";
  EXPECT_TRUE(Host.Editors().empty());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, NotificationsDuringARunAreHandledInOrderWhenItEnds) {
  Add("L1", "a", Repeat);
  Add("L1", "b", Repeat);
  Add("L1", "c", Repeat);
  Add("L1", "d", Repeat);
  When("Объект 3/4", [this] {
    // b is in the tree already: deleted, then a is changed to be sound.
    Host.DeleteObject(TR7ID::From("b"));
    Project().Objects["a"].Shapes[0].Commands = Square();
    IR7ShapeList* shapes = nullptr;
    Host.GetShapes(TR7ID::From("a"), &shapes);
    Host.SetShapes(TR7ID::From("a"), shapes);
    shapes->Release();
    EXPECT_EQ(Tree().size(), 4u) << "the tree is left alone while the run goes on";
  });
  Run({ssLayer, 1});
  // "c" and "d" were numbered while the nodes of "a" and "b" still stood, so they stay 3 and 4.
  EXPECT_EQ(Tree(), (Lines{"Объект 3", "  Одинаковые точки", "Объект 4", "  Одинаковые точки"}));
  EXPECT_TRUE(Shown().empty());
  ExpectConsistentTree();
}

TEST_F(OrbiskFrmTest, NotificationsAndTheToolBarDuringFixAll) {
  AddRepeats(*this, Project(), 6);
  Run({ssLayer, 1});
  Select(FindNode("Одинаковые точки"));
  When("3/6", [this] {
    // r4 goes in the host; the options change; a start is refused; a node is selected.
    Host.DeleteObject(TR7ID::From("r4"));
    SwitchOffSamePointsAtTheNextOptions();
    OrbiskForm->SetOptions->Click();
    OrbiskForm->StartChecking->Click();
    OrbiskForm->TreeView->SetSelected(FindNode("Объект 6"));
  });
  Click(OrbiskForm->AllFixUp);
  // Switching the repeated-points check off does not cancel the fixes still to come: the later
  // objects are repaired all the same.
  EXPECT_FALSE(CheckOptions.SamePoints);
  EXPECT_EQ(Project().FindObject("r4"), nullptr);
  for (const char* id : {"r0", "r1", "r2", "r3", "r5"})
    EXPECT_EQ(Project().Objects[id].Shapes[0].Commands, Square()) << id;
  EXPECT_TRUE(Tree().empty());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, ARepeatedIdIsCheckedOnceAndACaseTwinEndsTheRun) {
  Add("L1", "a", Repeat);
  Add("L1", "A", Repeat);
  // The same id twice leads to one check and one object node, without a message.
  Project().Selection = {"a", "a"};
  Run({ssSelected, 0});
  EXPECT_EQ(Tree(), (Lines{"Объект 1", "  Одинаковые точки"}));
  EXPECT_TRUE(Shown().empty());

  // "A" is another object, which the id list cannot hold beside "a": the user learns so.
  Project().Selection = {"a", "a", "A"};
  Run({ssSelected, 0});
  EXPECT_EQ(Tree(), (Lines{"Объект 1", "  Одинаковые точки"}));
  // This is the string list's own error text, which ends the run and is shown as it is. The node
  // made for "a" before the failure stays.
  EXPECT_EQ(Shown(), std::vector<std::string>{"String list does not allow duplicates."});
  ExpectConsistentTree();
  Agent.Asked.clear();
  // After the failed run the index must still match the tree, and the node of "a" can be removed
  // through a notification.
  Host.DeleteObject(TR7ID::From("a"));
  EXPECT_TRUE(Tree().empty());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OrbiskFrmTest, AfterDisconnectTheWindowStaysAndCallsNoHost) {
  Add("L1", "a", Repeat);
  Run({ssLayer, 1});
  Select(FindNode("Одинаковые точки"));
  ASSERT_EQ(Connection->Disconnect(), S_OK);
  // Cleared after the Disconnect, so the empty log at the end covers the clicks, the selection,
  // the notification and the close.
  Host.Calls().ClearCalls();
  Click(OrbiskForm->StartChecking);
  Click(OrbiskForm->Locate);
  Click(OrbiskForm->FixUp);
  Click(OrbiskForm->AllFixUp);
  Select(FindNode("Объект 1"));
  OrbiskForm->ObjectChanged(TR7ID::From("a"));
  ASSERT_NE(OrbiskForm, nullptr);
  OrbiskForm->Close();
  Application->ProcessMessages();
  EXPECT_EQ(OrbiskForm, nullptr);
  EXPECT_TRUE(Host.Calls().Calls().empty());
  EXPECT_TRUE(Shown().empty());
  // The click on the start button must not even open the parameter dialog, since there is no host
  // to run against.
  EXPECT_EQ(Agent.Waited.size(), 1u) << "only the first run's dialog";
}

TEST_F(OrbiskFrmTest, ShowingAndClosingWithTheEditor) {
  TOrbiskForm* form = Open();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Host.Editors().size(), 1u);
  // A second opening reuses the form and must not register a second editor with the host.
  Open();
  EXPECT_EQ(OrbiskForm, form) << "shown again, not made anew";
  EXPECT_EQ(Host.Editors().size(), 1u);
  EXPECT_EQ(Cp1251ToUtf8(form->Caption()), "Проверка объектов");
  EXPECT_EQ(form->ClientWidth(), 293);
  EXPECT_EQ(form->ClientHeight(), 376);
  EXPECT_EQ(form->ImageList->Count(), 5);
  EXPECT_FALSE(form->FixUp->Enabled());
  EXPECT_FALSE(form->Locate->Enabled());
  EXPECT_EQ(form->NearDistance(), 1.0);
  form->Close();
  Application->ProcessMessages();
  EXPECT_EQ(OrbiskForm, nullptr);
  EXPECT_TRUE(Host.Editors().empty());
  // After a real close a new window is made, with an empty tree and its own editor.
  Open();
  EXPECT_NE(OrbiskForm, nullptr);
  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ(Host.Editors().size(), 1u);
  EXPECT_EQ(FormatCounter(1, 250), "1/250");
  // A rectangle counts as unset only when its four numbers are exactly 0. There is no tolerance,
  // so even -1e-300 in one of them makes it set.
  EXPECT_FALSE(IsRectSet(TR7Rect{0, 0, 0, 0}));
  EXPECT_TRUE(IsRectSet(TR7Rect{0, 0, 0, -1e-300}));
}

} // namespace
