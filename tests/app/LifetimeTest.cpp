// The checker window and its marker editor across the host's life: a close that the host
// refuses, paints and releases that come after Disconnect, a later host, a Disconnect in the
// middle of a host call, and a host that answers success without an interface.
#include "tests/app/CheckerWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace checker;

// Both objects carry the same contour with (10, 0) given twice, so a layer run yields four tree
// lines: two object nodes with one repeated-point error under each.
class LifetimeTest : public CheckerTest {
protected:
  void SetUp() override {
    CheckerTest::SetUp();
    Project().AddStyle("area", 1);
    Project().AddMap("M1", "Map one");
    Project().AddLayer("M1", "L1", "Layer one");
    Project().CurrentMap = "M1";
    Project().CurrentLayer = "L1";
    for (const char* id : {"a", "b"})
      Project().AddObject("L1", id).Shapes.push_back(
          {"area",
           {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()}});
  }

  // A run whose first error is selected, so that the editor shows its markers.
  IR7Editor* RunAndSelect() {
    Run({ssLayer, 1});
    Select(FindNode("Одинаковые точки"));
    // These are EXPECTs because gtest's ASSERT macros cannot return from a function that has a
    // result. Callers that use the pointer check it for null themselves. It comes without a
    // reference for the caller, so a test that needs the editor after the window has closed calls
    // AddRef first.
    EXPECT_FALSE(Host.Drawings().empty());
    EXPECT_EQ(Host.Editors().size(), 1u);
    return Host.Editors().empty() ? nullptr : Host.Editors()[0];
  }
};

TEST_F(LifetimeTest, AClosingThatTheHostRefusesKeepsTheWindowAndItsEditor) {
  RunAndSelect();
  // Only the first RemoveEditor call fails, so the second Close below goes through. The host's
  // text is given in code page 1251 and compared in UTF-8.
  Host.Calls().FailOnCall("IR7MapView.RemoveEditor", 1, Cp1251("Нельзя"));
  UserDo([] { OrbiskForm->Close(); });
  // A close takes effect in a later queue pass, so the queue must run before OrbiskForm is
  // examined. Without it a close that went through could pass for a refused one.
  Application->ProcessMessages();
  ASSERT_NE(OrbiskForm, nullptr);
  EXPECT_NE(OrbiskForm->Editor(), nullptr);
  EXPECT_EQ(Host.Editors().size(), 1u);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Нельзя. [IR7MapView.RemoveEditor]."});
  // Tried again, the window closes and its markers come off.
  UserDo([] { OrbiskForm->Close(); });
  Application->ProcessMessages();
  EXPECT_EQ(OrbiskForm, nullptr);
  EXPECT_TRUE(Host.Editors().empty());
  EXPECT_TRUE(Host.Drawings().empty());
}

TEST_F(LifetimeTest, PaintsAfterDisconnectFailAndTheEditorOutlivesItsHost) {
  IR7Editor* editor = RunAndSelect();
  ASSERT_NE(editor, nullptr);
  // The host holds a reference of its own past the window's close and the Disconnect.
  editor->AddRef();
  ASSERT_EQ(Connection->Disconnect(), S_OK);
  TR7EditorRecord area{};
  EXPECT_EQ(editor->Paint(), E_FAIL);
  EXPECT_EQ(editor->PaintArea(area), E_FAIL);
  EXPECT_EQ(editor->Refresh(), E_FAIL);
  int32_t options = 0;
  // Unlike the three calls above, this one needs nothing from the host and still succeeds.
  EXPECT_EQ(editor->GetOptions(options), S_OK);
  Host.Repaint();
  OrbiskForm->Close();
  Application->ProcessMessages();
  EXPECT_EQ(OrbiskForm, nullptr);
  editor->Release();
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LifetimeTest, TheLastReleaseOfAnEditorClosedWhileConnectedComesAfterDisconnect) {
  IR7Editor* editor = RunAndSelect();
  ASSERT_NE(editor, nullptr);
  editor->AddRef();
  OrbiskForm->Close();
  Application->ProcessMessages();
  ASSERT_EQ(OrbiskForm, nullptr);
  ASSERT_EQ(Connection->Disconnect(), S_OK);
  // Cleared after the close and the Disconnect, so that the release is the only thing left that
  // could add a call.
  Host.Calls().ClearCalls();
  editor->Release();
  EXPECT_TRUE(Host.Calls().Calls().empty()) << "nothing reaches the host after Disconnect";
}

TEST_F(LifetimeTest, ALaterHostGetsTheEditorAndTheMarkers) {
  RunAndSelect();
  const size_t firstDrawings = Host.Drawings().size();
  ASSERT_EQ(Connection->Disconnect(), S_OK);

  THost later(Project());
  {
    // The same add-on object is handed to the second host. The inner block ends this connection
    // before the reference count of the later host is compared with 0.
    THostAddOn connection(later, TR7InterfaceRef<IR7AddOn>(Connection->AddOn()));
    ASSERT_EQ(connection.AddOn()->ExecuteMacro(0, 0), S_OK);
    AnswerRun({ssLayer, 1});
    Click(OrbiskForm->StartChecking);
    EXPECT_EQ(later.Editors().size(), 1u);
    Select(FindNode("Одинаковые точки", 1));
    EXPECT_FALSE(later.Drawings().empty()) << "the markers are drawn on the later host's view";
    EXPECT_EQ(Host.Drawings().size(), firstDrawings) << "and not on the first one's";
    OrbiskForm->Close();
    Application->ProcessMessages();
    EXPECT_TRUE(later.Editors().empty());
  }
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(later.RefCount(), 0);
}

TEST_F(LifetimeTest, ADisconnectInsideAHostCallEndsTheRunWithAMessage) {
  for (const char* during : {"IR7GISDatabase.GetStyle", "IR7MapObjects.GetShapes"}) {
    SCOPED_TRACE(during);
    // The first pass leaves the add-on disconnected, so the second connects it anew. The new
    // connection is built from the old one's add-on before the assignment destroys the old one.
    if (!Connection->Connected())
      Connection =
          std::make_unique<THostAddOn>(Host, TR7InterfaceRef<IR7AddOn>(Connection->AddOn()));
    Agent.Asked.clear();
    Open();
    AnswerRun({ssLayer, 1});
    bool gone = false;
    // The method can be called many times in one run, and the flag limits the Disconnect to the
    // first. The hook captures a local by reference, so it is taken off again before the pass
    // ends.
    Host.Calls().OnCall = [&](std::string_view method) {
      if (!gone && method == during) {
        gone = true;
        Connection->Disconnect();
      }
    };
    Click(OrbiskForm->StartChecking);
    Host.Calls().OnCall = nullptr;
    EXPECT_TRUE(gone);
    ASSERT_NE(OrbiskForm, nullptr);
    EXPECT_FALSE(OrbiskForm->Running());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Интерфейс ГИС недоступен."});
  }
}

TEST_F(LifetimeTest, ANotificationWithoutParametersIsAFailure) {
  RunAndSelect();
  // A null parameter block is answered with a failure code and an error text, and the tree keeps
  // its four lines.
  EXPECT_EQ(Connection->AddOn()->Notify(HostEventObjectDeleted, nullptr), E_FAIL);
  EXPECT_EQ(Connection->AddOn()->Notify(HostEventObjectChanged, nullptr), E_FAIL);
  EXPECT_EQ(Cp1251ToUtf8(Host.Calls().ErrorMessage()), "Интерфейс ГИС недоступен");
  EXPECT_EQ(Tree().size(), 4u);
}

} // namespace
