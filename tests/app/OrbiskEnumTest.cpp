/*
 * Runs TOrbiskEnum over objects of a substitute host's project and compares the error nodes it
 * hangs in a tree with the expected ones. A test adds an object, Check walks it under a new root
 * node, and Children copies the result into plain values that ExpectNodes compares level by level;
 * KindsOf reads the error kinds from the node data instead. The tree and the global CheckOptions
 * are shared by the checks of one test and set afresh for the next. Two derived classes start a
 * second check in the middle of a read, and the last tests load the sample projects.
 */
#include "checks/OrbiskEnum.h"

#include "addon/R7AddonImp.h"
#include "host/GeoJson.h"
#include "host/ProjectFile.h"
#include "platform/rtl/SysUtils.h"
#include "tests/RaisedMessage.h"
#include "tests/walk/HostAddon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace walk;
using C = TCommandData;

// A node as the test expects it: text (UTF-8), icon and children.
struct TNode {
  std::string Text;
  int32_t Icon;
  // A vector of the struct while it is still incomplete, which std::vector permits since C++17. A
  // leaf is written with text and icon only.
  std::vector<TNode> Children = {};
};

class OrbiskEnumTest : public HostAddonTest {
protected:
  void SetUp() override {
    HostAddonTest::SetUp();
    // CheckOptions is global. It is reset here and in TearDown, so a switch that one test turns
    // off does not reach the next.
    CheckOptions = TCheckOptions{};
    Tree = new TXTreeView(nullptr);
    // The window's rule: a node's data goes with it, but a part, which its error owns.
    Tree->OnDeletion = [](TObject*, TTreeNode* node) {
      // A part node's data is a TErrorContour held in the contour list of its error. Deleting it
      // here as well would free it twice, once with the part node and once with the error. For a
      // node without data the cast gives null and the delete does nothing.
      if (dynamic_cast<TErrorContour*>(node->Data()) == nullptr)
        delete node->Data();
    };
    Project().AddMap("M", "Map").Layers.push_back(TLayerData{"L", "Layer", {}});
    // After the name come the geometry flag, the vertex minimum and the vertex maximum. The cases
    // below lean on them: two vertices fall short of the 3 in "area", five exceed the 4 in "max4",
    // and "label" with 0 defines no geometry.
    Project().AddStyle("area", 1, 3);
    Project().AddStyle("max4", 1, 0, 4);
    Project().AddStyle("label", 0);
    // With this element a contour of a single MoveTo passes without an error node.
    Project().AddStyle("point", 1).Elements.push_back({2, 0});
  }
  void TearDown() override {
    // The tree has no owner, so the fixture deletes it. That also runs OnDeletion for the nodes
    // left, which frees their data before the base class tears down the host side.
    delete Tree;
    CheckOptions = TCheckOptions{};
    HostAddonTest::TearDown();
  }

  TProjectData& Project() { return Host.Project(); }

  void AddObject(const AnsiString& id, std::vector<TShapeData> shapes) {
    Project().AddObject("L", id).Shapes = std::move(shapes);
  }

  // Checks the object under a fresh object node and answers the node's children.
  std::vector<TNode> Check(const AnsiString& id, double nearDistance = 0.1) {
    // Each call appends another root node and leaves the earlier ones standing. After several
    // checks in one test the newest result is therefore the last root, not the first. The TIdClass
    // belongs to the node and goes with it.
    TTreeNode* objectNode = Tree->Items()->AddChildObject(nullptr, id, new TIdClass(id));
    TR7IDsList ids(new IR7IDsListImp);
    ids.Add(TR7ID::From(id));
    TOrbiskEnum walk(AddOn, ids, Tree, objectNode, nearDistance);
    walk.Execute();
    return Children(objectNode);
  }

  // The kinds of the error nodes that the object gets.
  std::vector<int> KindsOf(const AnsiString& id) {
    Check(id);
    TTreeNode* node = Tree->Items()->GetFirstNode();
    // Check has just appended its root at the end, so the last sibling is the one that belongs to
    // this id. The sample tests call this once per object on the same tree and would otherwise
    // read the first object's kinds again.
    while (node->GetNextSibling() != nullptr)
      node = node->GetNextSibling();
    std::vector<int> kinds;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
      kinds.push_back(static_cast<TGCheckingError*>(child->Data())->Kind());
    return kinds;
  }

  static std::vector<TNode> Children(TTreeNode* node) {
    std::vector<TNode> out;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      // Checked for every node copied, at each depth: the icon must not change when the node is
      // selected.
      EXPECT_EQ(child->ImageIndex(), child->SelectedIndex()) << Cp1251ToUtf8(child->Text());
      out.push_back({Cp1251ToUtf8(child->Text()), child->ImageIndex(), Children(child)});
    }
    return out;
  }

  static void ExpectNodes(const std::vector<TNode>& actual, const std::vector<TNode>& expected) {
    // A size mismatch stops this level before the loop could index past the shorter list. A
    // mismatch among the children returns only from the nested call, so the siblings after it are
    // still compared.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(actual[i].Text, expected[i].Text) << "node " << i;
      EXPECT_EQ(actual[i].Icon, expected[i].Icon) << actual[i].Text;
      ExpectNodes(actual[i].Children, expected[i].Children);
    }
  }

  TXTreeView* Tree = nullptr;
};

const std::vector<C> Square = {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10),
                               C::LineTo(0, 10), C::Close()};

// The icon is part of the expectation: an object without shapes is an error, while shapes whose
// styles define no geometry give only a warning. EmptyShapes stands for some empty shapes beside
// others, AllEmpty for nothing but empty ones.
const TNode NoShapes{"Объект не содержит ни одной формы", ErrorIcon};
const TNode NoGeometry{"Объект не содержит форм со стилями, определяющими геометрию объекта",
                       WarningIcon};
const TNode EmptyShapes{"Объект содержит пустые формы", ErrorIcon};
const TNode AllEmpty{"Объект содержит только пустые формы", ErrorIcon};
const TNode TooFew{"Количество вершин в форме меньше, чем минимальное", WarningIcon};
const TNode TooMany{"Количество вершин в форме больше, чем максимальное", WarningIcon};

TEST_F(OrbiskEnumTest, ObjectsGetTheirErrorNodesInOrder) {
  struct TCase {
    const char* Name;
    std::vector<TShapeData> Shapes;
    std::vector<TNode> Nodes;
  };
  // In the near-points case (10, 0) and (10, 0.05) are 0.05 apart and (10, 0.05) and (10.04, 0.05)
  // are 0.04 apart. Both distances lie below the default 0.1, and the chain makes one error with
  // three points, not two errors with two. In the self-intersection case the edges (0, 0)-(10, 10)
  // and (10, 0)-(0, 10) cross at (5, 5), and the repeated (10, 10) is reported before the
  // crossing.
  const std::vector<TCase> cases = {
      {"no shapes", {}, {NoShapes}},
      {"sound ring", {{"area", Square}}, {}},
      {"only styles that define no geometry", {{"label", Square}, {"label", {}}}, {NoGeometry}},
      {"an empty shape beside a sound one", {{"area", {}}, {"area", Square}}, {EmptyShapes}},
      {"only empty shapes", {{"area", {}}, {"max4", {}}}, {AllEmpty}},
      {"fewer vertices than the style's minimum",
       {{"area", {C::MoveTo(0, 0), C::LineTo(10, 0)}}},
       {TooFew}},
      {"more than the maximum, then the object-level error last",
       {{"max4",
         {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(5, 15), C::LineTo(0, 10),
          C::Close()}},
        {"area", {}}},
       {TooMany, EmptyShapes}},
      {"near points, numbered from 1",
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0.05), C::LineTo(10.04, 0.05),
          C::LineTo(0, 10), C::Close()}}},
       {{"Точки расположены слишком близко",
         WarningIcon,
         {{"Точка 1", WarningIcon}, {"Точка 2", WarningIcon}, {"Точка 3", WarningIcon}}}}},
      {"parts of different kinds, in part order",
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close(), C::MoveTo(20, 20),
          C::LineTo(30, 30)}}},
       {{"Контур содержит разнородные сегменты",
         ErrorIcon,
         {{"Площадной", ErrorIcon}, {"Линейный", ErrorIcon}}}}},
      {"a self-intersection and a repeated point",
       {{"area",
         {C::MoveTo(0, 0), C::LineTo(10, 10), C::LineTo(10, 10), C::LineTo(10, 0), C::LineTo(0, 10),
          C::Close()}}},
       {{"Одинаковые точки", ErrorIcon}, {"Самопересечение", ErrorIcon}}},
      {"a point style lets one command stand", {{"point", {C::MoveTo(3, 4)}}}, {}},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share layer L and its project, so each gets an id of its own: O1, O2 and so on.
    const AnsiString id = "O" + std::to_string(++n);
    AddObject(id, c.Shapes);
    ExpectNodes(Check(id), c.Nodes);
  }
}

TEST_F(OrbiskEnumTest, ErrorNodesHoldCopiesWithTheShapeIndex) {
  // The first shape's style defines no geometry; the second's errors still count from 0 across
  // all shapes.
  AddObject("O", {{"label", Square},
                  {"area",
                   {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0.05), C::LineTo(0, 10),
                    C::Close()}}});
  Check("O");
  TTreeNode* error = Tree->Items()->GetFirstNode()->GetFirstChild();
  ASSERT_NE(error, nullptr);
  auto* data = dynamic_cast<TGCheckingError*>(error->Data());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Kind(), ekNearPoints);
  // The index is 1 because the label shape before it takes index 0, although it is not checked for
  // geometry errors.
  EXPECT_EQ(data->ShapeIndex(), 1);
  // Point nodes hold their points.
  auto* second = dynamic_cast<TDPointClass*>(error->GetFirstChild()->GetNextSibling()->Data());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Point().X, 10);
  // The exact comparison holds because the coordinate is carried over, not computed.
  EXPECT_EQ(second->Point().Y, 0.05);
  // Part nodes point at the parts their error owns.
  AddObject("P", {{"area", {C::MoveTo(0, 0), C::LineTo(10, 0), C::Close(), C::MoveTo(5, 5)}}});
  Check("P");
  // The check of "P" added a second root, hence the step to the next sibling. The lone MoveTo(5,
  // 5) after the close forms a part of its own, which makes two parts of different kinds.
  TTreeNode* parts = Tree->Items()->GetFirstNode()->GetNextSibling()->GetFirstChild();
  auto* partsError = dynamic_cast<TGCheckingError*>(parts->Data());
  ASSERT_NE(partsError, nullptr);
  ASSERT_EQ(partsError->ContourList().Count(), 2);
  // The pointers themselves are compared. The nodes must share the parts held by the error, since
  // the OnDeletion rule in SetUp leaves freeing them to it.
  EXPECT_EQ(parts->GetFirstChild()->Data(), partsError->ContourList().GetItem(0));
  EXPECT_EQ(parts->GetLastChild()->Data(), partsError->ContourList().GetItem(1));
}

TEST_F(OrbiskEnumTest, SwitchesOffLeaveTheirKindsOut) {
  AddObject("none", {});
  AddObject("geometryless", {{"label", Square}});
  AddObject("partly empty", {{"area", {}}, {"area", Square}});
  AddObject("empty", {{"area", {}}});
  AddObject("short", {{"area", {C::MoveTo(0, 0), C::LineTo(10, 0)}}});
  // Each switch belongs to one of the objects above, which would get a node with it on. The
  // options are read when a check runs, so setting them after the objects were added is enough.
  CheckOptions.NoShapes = false;
  CheckOptions.NoGeometryShapes = false;
  CheckOptions.EmptyShapes = false;
  CheckOptions.AllShapesAreEmpty = false;
  CheckOptions.VertexMinExceed = false;
  for (const char* id : {"none", "geometryless", "partly empty", "empty", "short"}) {
    SCOPED_TRACE(id);
    // With NoShapes off an object without shapes gets no node at all, not even kind 4.
    EXPECT_TRUE(Check(id).empty());
  }
}

TEST_F(OrbiskEnumTest, AFailureEndsTheObjectKeepingEarlierShapesErrors) {
  AddObject("O", {{"area", {C::MoveTo(0, 0), C::LineTo(10, 0)}}, {"area", Square}});
  // The second GetContour call is the one for the second shape. By then the first shape, with two
  // vertices against a minimum of 3, has its node.
  Host.Calls().FailOnCall("IR7ShapeList.GetContour", 2, Cp1251("Сбой ГИС"));
  EXPECT_EQ(MessageOf<EHResultError>([&] { Check("O"); }),
            Cp1251("Сбой ГИС. [IR7ShapeList.GetContour]"));
  // Check threw before it could return the children, so they are read from the tree directly.
  ExpectNodes(Children(Tree->Items()->GetFirstNode()), {TooFew});
}

// The host's contour, read through one that, before its third command, has the module check
// another object: the host calling back into the module while a shape is being read.
class TCallingBackContour : public IR7Contour {
public:
  TCallingBackContour(const TR7Contour& Contour, std::function<void()> CallBack)
      : FContour(Contour), FCallBack(std::move(CallBack)) {}

  HRESULT QueryInterface(const GUID&, void** obj) override {
    // COM requires the out pointer to be null when an interface is refused.
    if (obj != nullptr)
      *obj = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the test's stack.
  uint32_t AddRef() override { return static_cast<uint32_t>(++FRefCount); }
  // Counts only and deletes nothing, since the object is a local variable of the caller.
  uint32_t Release() override { return static_cast<uint32_t>(--FRefCount); }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT First(TR7ContourCommand& Cmd) override {
    // Restarts the count, so a contour that is read again from the start calls back again in that
    // pass.
    FRead = 1;
    return FContour.First(Cmd) ? S_OK : S_FALSE;
  }
  HRESULT Next(TR7ContourCommand& Cmd) override {
    // Two commands have been handed over at this point, so the callback runs with the shape half
    // read. With a contour of two commands, the call that finds the end would trigger it.
    if (++FRead == 3)
      FCallBack();
    return FContour.Next(Cmd) ? S_OK : S_FALSE;
  }
  // The rest of the interface is refused. A check that began to use one of these methods would
  // fail here, not quietly get a wrong answer.
  HRESULT AddCommand(const TR7ContourCommand&) override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT SetCommand(int32_t, const TR7ContourCommand&) override { return E_NOTIMPL; }
  HRESULT DeleteCommand(int32_t) override { return E_NOTIMPL; }
  HRESULT GetCommand(int32_t, TR7ContourCommand&) override { return E_NOTIMPL; }
  HRESULT GetCommandCount(int32_t&) override { return E_NOTIMPL; }

private:
  TR7Contour FContour;
  std::function<void()> FCallBack;
  int32_t FRead = 0;
  int32_t FRefCount = 0;
};

// Hands each shape on through a TCallingBackContour.
class TCallingBackEnum : public TOrbiskEnum {
public:
  // The near distance is fixed at 0.1, the default of Check, so that the results can be compared
  // with those of a plain check.
  TCallingBackEnum(TR7CustomAddon* AddOn, const TR7IDsList& IDs, TXTreeView* TreeView,
                   TTreeNode* ParentNode, std::function<void()> CallBack)
      : TOrbiskEnum(AddOn, IDs, TreeView, ParentNode, 0.1), FCallBack(std::move(CallBack)) {}

protected:
  void ProcessStyledShape(const TR7Contour& Contour, const TR7Style& Style) override {
    // The wrapper lives only for this call, and the temporary reference to it ends with the
    // statement below. The base method must therefore not keep the contour.
    TCallingBackContour calling(Contour, FCallBack);
    TOrbiskEnum::ProcessStyledShape(TR7Contour(&calling), Style);
  }

private:
  std::function<void()> FCallBack;
};

// A check that begins while a shape of another is being read works apart from it: each object
// gets the nodes it gets alone.
TEST_F(OrbiskEnumTest, ACheckBegunWhileAShapeIsReadLeavesThatShapeAlone) {
  AddObject("A", {{"area",
                   {C::MoveTo(0, 0), C::LineTo(10, 10), C::LineTo(10, 10), C::LineTo(10, 0),
                    C::LineTo(0, 10), C::Close()}}});
  AddObject("B", {{"area",
                   {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close(),
                    C::MoveTo(20, 20), C::LineTo(30, 30)}}});
  // The reference results come from undisturbed checks. A gives a repeated point and a crossing
  // while B gives parts of different kinds, so anything that leaked from one check into the other
  // would show.
  const std::vector<TNode> alone = Check("A");
  const std::vector<TNode> other = Check("B");
  ASSERT_FALSE(alone.empty());
  ASSERT_FALSE(other.empty());
  // Does by hand what Check does, because the walk has to be the derived class.
  TTreeNode* node = Tree->Items()->AddChildObject(nullptr, "A", new TIdClass(AnsiString("A")));
  TR7IDsList ids(new IR7IDsListImp);
  ids.Add(TR7ID::From("A"));
  std::vector<TNode> inner;
  // The inner check adds its own root to the same tree while the outer walk is still filling the
  // node of "A".
  TCallingBackEnum walk(AddOn, ids, Tree, node, [&] { inner = Check("B"); });
  walk.Execute();
  ExpectNodes(Children(node), alone);
  ExpectNodes(inner, other);
}

// The sample project shows every kind at least once; each object gets the kinds named here.
TEST_F(OrbiskEnumTest, TheSampleProjectHasEveryKind) {
  // The sample is found relative to this source file, so the test needs the source tree in the
  // place where it was compiled.
  const std::string path =
      (std::filesystem::path(__FILE__).parent_path() / "../../samples/all-kinds.json").string();
  Host.LoadProject(ReadProjectFile(path));
  // The lists are compared in node order, not as sets: "twice" must give 15 before 13. The first
  // three objects are sound.
  const std::vector<std::pair<const char*, std::vector<int>>> expected = {
      {"pond", {}},    {"well", {}},        {"path", {}},      {"ghost", {1}},   {"hollow", {2}},
      {"void", {3}},   {"caption", {4}},    {"wedge", {5}},    {"star", {6}},    {"speck", {7}},
      {"dot", {8, 5}}, {"lead", {15, 9}},   {"stutter", {10}}, {"bowtie", {11}}, {"crossing", {11}},
      {"comb", {12}},  {"twice", {15, 13}}, {"spur", {14}},    {"mixed", {15}},
  };
  std::set<int> seen;
  for (const auto& [id, kinds] : expected) {
    SCOPED_TRACE(id);
    const std::vector<int> found = KindsOf(id);
    EXPECT_EQ(found, kinds);
    seen.insert(found.begin(), found.end());
  }
  // The union of the lists is 1 to 15. Kinds that occur twice, such as 5, 11 and 15, count once in
  // the set.
  EXPECT_EQ(seen.size(), 15u);
}

// The GeoJSON sample: a few sound features and a few broken ones, checked as their objects.
TEST_F(OrbiskEnumTest, TheGeoJsonSampleHasItsBrokenFeatures) {
  const std::string path =
      (std::filesystem::path(__FILE__).parent_path() / "../../samples/parcels.geojson").string();
  // The features become ordinary project objects, so from here on the check is the same as for a
  // project file.
  Host.LoadProject(ReadGeoJsonFile(path).Project);
  const std::vector<std::pair<const char*, std::vector<int>>> expected = {
      {"p1", {}}, {"p2", {}},   {"p3", {11}}, {"p4", {10}}, {"p5", {14, 5}},
      {"r1", {}}, {"r2", {14}}, {"r3", {12}}, {"w1", {}},   {"x1", {1}},
  };
  for (const auto& [id, kinds] : expected) {
    SCOPED_TRACE(id);
    const std::vector<int> found = KindsOf(id);
    EXPECT_EQ(found, kinds);
  }
}

} // namespace
