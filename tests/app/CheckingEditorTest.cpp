/*
 * Drives TCheckingEditor against a recording host and checks two things: the exact host calls it
 * makes and the drawings left on the view afterwards. Markers are host contours handed over
 * through AddMarker. A drawing pass works as a toggle, so the calls that show the markers also
 * take them off when repeated. That is why the tests look at Host.Drawings, the shapes still
 * showing, separately from the call log, which keeps both passes.
 */
#include "app/CheckingEditor.h"

#include "platform/rtl/SysUtils.h"
#include "tests/RaisedMessage.h"
#include "tests/walk/HostAddon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace walk;

// The text of a host failure as the module reads it back.
AnsiString HostFailure(const char* method) {
  // A host text X failing in method M is read back as "X. [M]", for example "Сбой ГИС.
  // [IR7MapView.GetPixelSize]".
  return Cp1251("Сбой ГИС. [") + method + "]";
}

class CheckingEditorTest : public HostAddonTest {
protected:
  void SetUp() override {
    HostAddonTest::SetUp();
    // d = 6 pixels = 0.5 map units.
    Host.SetPixelSize(0.5 / 6);
    Editor = new TCheckingEditor(AddOn);
  }
  void TearDown() override {
    // The editor goes before the host because its destruction still draws to take markers off. The
    // pointer is null when a test has already released it.
    if (Editor != nullptr)
      Editor->Imp()->Release();
    HostAddonTest::TearDown();
  }

  // A host contour of the given commands, handed to the editor as a marker.
  void AddMarker(const std::vector<TCommandData>& commands) {
    TR7Contour contour;
    AddOn->MapObjects().NewContour(contour);
    for (const TCommandData& c : commands) {
      TR7ContourCommand cmd{};
      cmd.Kind = c.Kind;
      cmd.SetPoint(TR7Point{c.X, c.Y});
      cmd.SetBulge(c.Bulge);
      contour.AddCommand(cmd);
    }
    // Building the contour leaves calls in the host's log. They are cleared after the hand-over so
    // that a test's log starts with the editor's own calls.
    Editor->AddContour(contour.Intf());
    Host.Calls().ClearCalls();
  }

  // Keeps the DrawContour calls alone, in order, so that tests about shapes do not depend on the
  // scale questions or on how contours are built.
  std::vector<std::string> DrawLog() {
    std::vector<std::string> log;
    for (const AnsiString& text : Host.Calls().CallTexts("IR7MapView.DrawContour"))
      log.push_back(text);
    return log;
  }

  TCheckingEditor* Editor = nullptr;
};

TEST_F(CheckingEditorTest, PenAndStyleRecordsCarryTheScaleAnswersOfThisDraw) {
  AddMarker({TCommandData::MoveTo(0, 0), TCommandData::LineTo(5, 5)});
  // Changed after the marker was added, to show that the scale is asked at draw time: 6 * 0.25
  // gives d = 1.5, not the 0.5 of SetUp.
  Host.SetPixelSize(0.25);
  Editor->Draw();
  ASSERT_EQ(Host.Drawings().size(), 1u);
  const THostDrawing& shown = Host.Drawings()[0];
  EXPECT_EQ(shown.Mode, 7);
  EXPECT_EQ(shown.Flag, 1);

  // The expected record is laid out by offset because it is packed: 4 + 8 + 8 + 4 + 8 = 32 bytes,
  // with doubles at 4, 12 and 24. Any padding would make the comparison fail.
  uint8_t pen[32] = {};
  const int32_t zero = 0, color = 0x00FFFF00;
  const double width = 1.0, pixel = 0.25, d = 1.5;
  std::memcpy(pen + 0, &zero, 4);
  std::memcpy(pen + 4, &width, 8);
  std::memcpy(pen + 12, &pixel, 8);
  std::memcpy(pen + 20, &color, 4);
  std::memcpy(pen + 24, &d, 8);
  EXPECT_EQ(std::memcmp(&shown.Pen, pen, sizeof pen), 0);

  const int32_t style[4] = {0, color, color, 0};
  EXPECT_EQ(std::memcmp(&shown.Style, style, sizeof style), 0);
  // Both questions, in order, before the drawing.
  EXPECT_EQ(HostLog(),
            (std::vector<std::string>{"IR7MapView.GetPixelSize()", "IR7MapView.PixelsToUnits(6)",
                                      "IR7Contour.GetCommandCount()",
                                      "IR7MapView.DrawContour(7,1,move 0,0;line 5,5)"}));
}

// A single point has nothing to show, so it becomes a circle of radius d: around (10,20) with d =
// 0.5 it runs from x = 9.5 to 10.5 and back. Empty and longer contours are passed on unchanged.
TEST_F(CheckingEditorTest, OneCommandMarkerIsDrawnAsACircleOfTwoHalfArcs) {
  AddMarker({TCommandData::MoveTo(10, 20)});
  AddMarker({});
  AddMarker({TCommandData::MoveTo(1, 1), TCommandData::LineTo(2, 2), TCommandData::Close()});
  Editor->Draw();
  EXPECT_EQ(DrawLog(), (std::vector<std::string>{
                           "IR7MapView.DrawContour(7,1,move 9.5,20;arc 10.5,20 1;arc 9.5,20 1)",
                           "IR7MapView.DrawContour(7,1,)",
                           "IR7MapView.DrawContour(7,1,move 1,1;line 2,2;close)"}));
  // The circle alone needs a new contour. Those made by AddMarker are not counted, since it clears
  // the log.
  EXPECT_EQ(HostCallCount("IR7MapObjects.NewContour"), 1);
}

TEST_F(CheckingEditorTest, DrawingTwiceTakesTheMarkersOffAgain) {
  AddMarker({TCommandData::MoveTo(10, 20)});
  AddMarker({TCommandData::MoveTo(0, 0), TCommandData::LineTo(5, 5)});
  Editor->Draw();
  const std::vector<std::string> first = DrawLog();
  EXPECT_EQ(Host.Drawings().size(), 2u);
  Host.Calls().ClearCalls();
  Editor->Draw();
  EXPECT_EQ(DrawLog(), first);
  EXPECT_TRUE(Host.Drawings().empty());
  // The host's repaint draws them onto the fresh view.
  Host.AddEditor(Editor->Imp());
  Host.Repaint();
  EXPECT_EQ(Host.Drawings().size(), 2u);
  // Unregistered here because TearDown releases the editor.
  Host.RemoveEditor(Editor->Imp());
}

TEST_F(CheckingEditorTest, ClearTakesTheMarkersOffAndForgetsThem) {
  AddMarker({TCommandData::MoveTo(10, 20)});
  Editor->Draw();
  ASSERT_EQ(Host.Drawings().size(), 1u);
  Editor->Clear();
  EXPECT_TRUE(Host.Drawings().empty());
  EXPECT_EQ(Editor->MarkerCount(), 0);

  // With no markers the two questions are still asked and nothing is drawn.
  Host.Calls().ClearCalls();
  Editor->Clear();
  EXPECT_EQ(HostLog(),
            (std::vector<std::string>{"IR7MapView.GetPixelSize()", "IR7MapView.PixelsToUnits(6)"}));
}

TEST_F(CheckingEditorTest, HostFailureStopsTheDrawAndClearKeepsTheMarkers) {
  AddMarker({TCommandData::MoveTo(10, 20)});
  AddMarker({TCommandData::MoveTo(0, 0), TCommandData::LineTo(5, 5)});
  // All four calls come before the first DrawContour: the first marker has one command, so its
  // circle needs NewContour. Clear may forget the markers only after a whole pass succeeds, hence
  // two are left each time.
  const char* const methods[] = {"IR7MapView.GetPixelSize", "IR7MapView.PixelsToUnits",
                                 "IR7Contour.GetCommandCount", "IR7MapObjects.NewContour"};
  for (const char* method : methods) {
    SCOPED_TRACE(method);
    Host.Calls().FailOnCall(method, 1, Cp1251("Сбой ГИС"));
    EXPECT_EQ(MessageOf<Exception>([&] { Editor->Clear(); }), HostFailure(method));
    EXPECT_EQ(Editor->MarkerCount(), 2);
    EXPECT_EQ(Host.Drawings().size(), 0u);
  }
  // The second drawing fails: the first marker is shown, the second is not.
  Host.Calls().FailOnCall("IR7MapView.DrawContour", 2, Cp1251("Сбой ГИС"));
  EXPECT_EQ(MessageOf<Exception>([&] { Editor->Draw(); }), HostFailure("IR7MapView.DrawContour"));
  EXPECT_EQ(Host.Drawings().size(), 1u);
}

TEST_F(CheckingEditorTest, HostPaintCallsDrawAndFailuresReachTheHost) {
  AddMarker({TCommandData::MoveTo(0, 0), TCommandData::LineTo(5, 5)});
  IR7Editor* editor = Editor->Imp();
  int32_t options = 0;
  EXPECT_EQ(editor->GetOptions(options), S_OK);
  EXPECT_EQ(options, 1028);
  // Each of the three host entry points runs one drawing pass over the single marker, which gives
  // three DrawContour calls.
  EXPECT_EQ(editor->Paint(), S_OK);
  EXPECT_EQ(editor->PaintArea(TR7EditorRecord{}), S_OK);
  EXPECT_EQ(editor->Refresh(), S_OK);
  EXPECT_EQ(HostCallCount("IR7MapView.DrawContour"), 3);
  Host.Calls().FailOnCall("IR7MapView.DrawContour", 1, Cp1251("Сбой ГИС"));
  // The exception does not leave the interface method: the host gets E_FAIL, with the source and
  // the text passed separately.
  EXPECT_EQ(editor->Refresh(), E_FAIL);
  EXPECT_EQ(Host.Calls().ErrorSource(), Cp1251("Редактор карты"));
  EXPECT_EQ(Host.Calls().ErrorMessage(), HostFailure("IR7MapView.DrawContour"));
}

TEST_F(CheckingEditorTest, DestructionTakesTheMarkersOff) {
  AddMarker({TCommandData::MoveTo(10, 20)});
  Editor->Draw();
  ASSERT_EQ(Host.Drawings().size(), 1u);
  Editor->Imp()->Release();
  // Keeps TearDown from releasing the editor a second time.
  Editor = nullptr;
  EXPECT_TRUE(Host.Drawings().empty());
}

} // namespace
