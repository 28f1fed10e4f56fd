// Every host call of a check run and of a fix of all errors fails in turn: the window neither
// crashes nor leaks, the host's error text reaches the user, and the tree stays whole.
#include "tests/app/CheckerWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace checker;

const char* const Planned = "planned failure";

class FaultSweepTest : public CheckerTest {
protected:
  void SetUp() override {
    CheckerTest::SetUp();
    Project().AddStyle("area", 1);
    Project().AddStyle("many", 1, 9);
    Project().AddStyle("label", 0);
    Project().AddMap("M1", "Map one");
    Project().AddLayer("M1", "L1", "Layer one");
    Project().AddLayer("M1", "L2", "Layer two");
    Project().CurrentMap = "M1";
    Project().CurrentLayer = "L1";
    // An object for every kind of error the checks report.
    Add("L1", "none", {});
    Add("L1", "empty", {{"area", {}}, {"area", Square()}});
    Add("L1", "allempty", {{"area", {}}});
    Add("L1", "label", {{"label", Square()}});
    Add("L1", "few", {{"many", Square()}});
    Add("L1", "one", {{"area", {C::MoveTo(5, 5)}}});
    Add("L2", "repeat",
        {{"area",
          {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::LineTo(0, 10),
           C::Close()}}});
    Add("L2", "closes",
        {{"area", {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close(), C::Close()}}});
    Add("L2", "bow",
        {{"area",
          {C::MoveTo(0, 0), C::LineTo(10, 10), C::LineTo(10, 0), C::LineTo(0, 10), C::Close()}}});
    Add("L2", "near",
        {{"area",
          {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0.01), C::LineTo(0, 10), C::Close()}}});
    Add("L2", "twice",
        {{"area", {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(0, 0), C::LineTo(10, 0)}}});
    Original = Project();
  }

  void Add(const char* layer, const char* id, std::vector<TShapeData> shapes) {
    Project().AddObject(layer, id).Shapes = std::move(shapes);
  }

  // The methods of the calls logged since the log was cleared.
  std::vector<std::string> Methods() {
    std::vector<std::string> methods;
    for (const THostCall& call : Host.Calls().Calls())
      if (!call.Outgoing)
        methods.push_back(call.Method);
    return methods;
  }

  // Plans the failure of call Index (from 0) of a sequence of methods.
  void FailCall(const std::vector<std::string>& methods, size_t index) {
    int32_t n = 0;
    for (size_t i = 0; i <= index; ++i)
      n += methods[i] == methods[index] ? 1 : 0;
    Host.Calls().FailOnCall(methods[index], n, Planned);
  }

  // The failure reached the user in a message box, or the host through its error interface.
  bool Reported() {
    for (const std::string& text : Shown())
      if (text.find(Planned) != std::string::npos)
        return true;
    for (const THostCall& call : Host.Calls().Calls())
      if (call.Method == "IR7ErrorInfo.SetError" && call.Args.find(Planned) != std::string::npos)
        return true;
    return false;
  }

  void ExpectSettled() {
    ASSERT_NE(OrbiskForm, nullptr);
    EXPECT_FALSE(OrbiskForm->Running());
    EXPECT_FALSE(OrbiskForm->Updating());
    EXPECT_EQ(Progress(), nullptr);
    // A host that refused to close a batch keeps it open.
    while (Host.UpdateDepth() > 0)
      Host.EndUpdate();
    ExpectConsistentTree();
  }

  // After a fix of all errors whose call of Failed failed: the failure was reported and every
  // batch opened is closed.
  void ExpectReportedAndSettled(const std::string& failed) {
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.BeginUpdate") -
                  (failed == "IR7MapObjects.BeginUpdate" ? 1 : 0),
              Host.Calls().CallCount("IR7MapObjects.EndUpdate"));
    ExpectSettled();
  }

  void Reset() {
    Host.Calls().ClearFailures();
    Host.Calls().ClearCalls();
    Agent.Steps.clear();
    Agent.Asked.clear();
  }

  TProjectData Original;
};

TEST_F(FaultSweepTest, ACheckRunSurvivesEveryFailingHostCall) {
  Open();
  Reset();
  Run({ssMap, 1, "0.1"});
  const std::vector<std::string> methods = Methods();
  ASSERT_GT(methods.size(), 50u);
  ASSERT_EQ(OrbiskForm->ObjectNodes().Count(), 11) << testing::PrintToString(Tree());
  ASSERT_TRUE(Shown().empty());

  for (size_t i = 0; i < methods.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1) + " " + methods[i]);
    Reset();
    FailCall(methods, i);
    Run({ssMap, 1, "0.1"});
    // A map's name has a fallback and reports nothing.
    if (methods[i] != "IR7GISDatabase.GetMapInfo") {
      EXPECT_TRUE(Reported());
    }
    ExpectSettled();
    if (HasFatalFailure())
      return;
  }
  Reset();
  Run({ssMap, 1, "0.1"});
  EXPECT_EQ(OrbiskForm->ObjectNodes().Count(), 11);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(FaultSweepTest, AFixOfAllErrorsSurvivesEveryFailingHostCall) {
  auto prepare = [this] {
    Host.LoadProject(Original);
    Reset();
    Run({ssMap, 1, "0.1"});
    Select(FindNode("Одинаковые точки"));
    Reset();
  };
  // Three repeated points: one more object in error.
  Original.Objects["repeat2"] = Original.Objects["repeat"];
  Original.Objects["repeat2"].Id = "repeat2";
  Original.Maps[0].Layers[1].Objects.push_back("repeat2");
  Open();
  prepare();
  Click(OrbiskForm->AllFixUp);
  const std::vector<std::string> methods = Methods();
  ASSERT_GT(methods.size(), 10u);
  ASSERT_TRUE(Shown().empty());
  ASSERT_EQ(Host.Batches(), (std::vector<int32_t>{2}));

  for (size_t i = 0; i < methods.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1) + " " + methods[i]);
    prepare();
    FailCall(methods, i);
    Click(OrbiskForm->AllFixUp);
    ExpectReportedAndSettled(methods[i]);
    if (HasFatalFailure())
      return;
  }
}

// Fixes of all objects without shapes, and of all objects with only empty shapes, over three
// objects each, while the host deletes and changes other objects in a queue pass of the fix.
TEST_F(FaultSweepTest, AFixOfAllObjectErrorsSurvivesEveryFailingHostCallAmidTheHostsEdits) {
  for (const char* id : {"none", "allempty"})
    for (const char* copy : {"2", "3"}) {
      const std::string name = std::string(id) + copy;
      Original.Objects[name] = Original.Objects[id];
      Original.Objects[name].Id = name;
      Original.Maps[0].Layers[0].Objects.push_back(name);
    }
  // The host's own edits, in the pass before the second pair: a notice of a deletion and one of
  // a change, each for an object in the tree.
  std::vector<size_t> ownCalls;
  bool record = false;
  auto edit = [this, &ownCalls, &record] {
    const size_t before = Methods().size();
    Host.DeleteObject(TR7ID::From("bow"));
    IR7ShapeList* shapes = nullptr;
    if (SUCCEEDED(Host.GetShapes(TR7ID::From("near"), &shapes))) {
      Host.SetShapes(TR7ID::From("near"), shapes);
      shapes->Release();
    }
    for (size_t i = before; record && i < Methods().size(); ++i)
      ownCalls.push_back(i);
  };
  for (const char* error :
       {"Объект не содержит ни одной формы", "Объект содержит только пустые формы"}) {
    SCOPED_TRACE(error);
    auto prepare = [&, error] {
      Host.LoadProject(Original);
      Reset();
      Run({ssMap, 1, "0.1"});
      Select(FindNode(error, 1));
      Reset();
      When("2/3", edit);
    };
    Open();
    prepare();
    ownCalls.clear();
    record = true;
    Click(OrbiskForm->AllFixUp);
    record = false;
    const std::vector<std::string> methods = Methods();
    ASSERT_FALSE(ownCalls.empty());
    ASSERT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    EXPECT_EQ(FindNode(error), nullptr);
    ExpectSettled();

    for (size_t i = 0; i < methods.size(); ++i) {
      if (std::find(ownCalls.begin(), ownCalls.end(), i) != ownCalls.end())
        continue;
      SCOPED_TRACE("call " + std::to_string(i + 1) + " " + methods[i]);
      prepare();
      FailCall(methods, i);
      Click(OrbiskForm->AllFixUp);
      ExpectReportedAndSettled(methods[i]);
      // No node is left of an object that is gone, unless the notice of its deletion was what
      // could not be read.
      if (methods[i] != "IR7ParamsList.GetItem")
        for (TTreeNode* node = OrbiskForm->TreeView->Items()->GetFirstNode(); node != nullptr;
             node = node->GetNext())
          if (auto* id = dynamic_cast<TIdClass*>(node->Data())) {
            EXPECT_NE(Project().FindObject(id->Id().Text()), nullptr) << id->Id().Text();
          }
      if (HasFatalFailure())
        return;
    }
  }
}

} // namespace
