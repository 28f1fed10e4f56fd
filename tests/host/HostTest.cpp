// The substitute host's own behaviour, which the module's integration tests rely on: what the
// view shows, when notifications go out, planned failures with their error text, the call log,
// and the edit protocol of shape lists.
#include "host/Host.h"
#include "host/HostObjects.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using C = TCommandData;

TR7ID Id(const char* text) {
  return TR7ID::From(text);
}

// Two objects on one layer: a square and a half circle below the chord (20,0)-(30,0).
TProjectData SmallProject() {
  TProjectData p;
  p.AddStyle("area", 1, 3);
  p.AddMap("M1", "Map");
  p.AddLayer("M1", "L1", "Layer");
  p.AddObject("L1", "A").Shapes.push_back(
      {"area", {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10), C::Close()}});
  p.AddObject("L1", "B").Shapes.push_back({"area", {C::MoveTo(20, 0), C::ArcTo(30, 0, 1)}});
  p.CurrentMap = "M1";
  p.CurrentLayer = "L1";
  return p;
}

// Takes an interface out-parameter's reference.
template <class I> TR7InterfaceRef<I> Adopt(I* intf) {
  TR7InterfaceRef<I> ref;
  ref.Attach(intf);
  return ref;
}

TR7InterfaceRef<IR7Contour> NewContour(THost& host, const std::vector<TCommandData>& commands) {
  IR7Contour* contour = nullptr;
  EXPECT_EQ(host.NewContour(&contour), S_OK);
  for (const TCommandData& cmd : commands)
    EXPECT_EQ(contour->AddCommand(cmd.ToR7()), S_OK);
  return Adopt(contour);
}

TR7DrawPen Pen(double pixelSize) {
  TR7DrawPen pen{};
  pen.SetWidth(1);
  pen.SetPixelSize(pixelSize);
  pen.Color = 0x00FFFF00;
  pen.SetPointRadius(0.5);
  return pen;
}

// The notifications a handler received, as "event:id" with the id read from item 4.
struct TNotifications {
  std::vector<std::string> Received;

  THostNotifyHandler Handler() {
    return [this](int32_t event, IR7ParamsList* params) {
      TR7String255 id;
      EXPECT_EQ(params->GetItem(4, id), S_OK);
      Received.push_back(std::to_string(event) + ":" + id.Text());
      return S_OK;
    };
  }
};

class HostTest : public ::testing::Test {
protected:
  HostTest() : host(SmallProject()) {}
  ~HostTest() override { EXPECT_EQ(host.RefCount(), 0) << "a reference to the host was kept"; }

  THost host;
};

// A shape's commands come back as they went in, field for field, whether they are kept in the
// short records or in the full ones, and also once a change turns the one into the other.
TEST(CommandList, KeepsEveryFieldOfEveryCommand) {
  using C = TCommandData;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<C>> cases = {
      {C::MoveTo(1, 2), C::LineTo(-0.0, 1e300), C::Close()},
      {C::MoveTo(1, 2), C::ArcTo(3, 4, 0.5), C::ArcClose(-1)},
      {C::MoveTo(1, 2), C{R7CmdLineTo, 3, 4, -0.0}},
      {C::LineTo(nan, 2), C{1000, 5, 6, 0}, C{-1, 0, 0, 0}},
  };
  const auto sameBits = [](const C& a, const C& b) {
    return a.Kind == b.Kind && std::memcmp(&a.X, &b.X, sizeof a.X) == 0 &&
           std::memcmp(&a.Y, &b.Y, sizeof a.Y) == 0 &&
           std::memcmp(&a.Bulge, &b.Bulge, sizeof a.Bulge) == 0;
  };
  for (const std::vector<C>& commands : cases) {
    SCOPED_TRACE(testing::PrintToString(commands.size()));
    TCommandList list;
    for (const C& command : commands)
      list.push_back(command);
    ASSERT_EQ(list.size(), commands.size());
    const std::vector<C> back = list;
    for (size_t i = 0; i < commands.size(); ++i)
      EXPECT_TRUE(sameBits(back[i], commands[i])) << i;
    EXPECT_EQ(TCommandList(commands).size(), commands.size());
  }

  // Short records widened by a command put in place, then emptied one by one.
  TCommandList list = {C::MoveTo(1, 2), C::LineTo(3, 4), C::Close()};
  list.Set(1, C::ArcTo(5, 6, 0.25));
  EXPECT_EQ(list, (TCommandList{C::MoveTo(1, 2), C::ArcTo(5, 6, 0.25), C::Close()}));
  list.erase(0);
  EXPECT_EQ(static_cast<std::vector<C>>(list), (std::vector<C>{C::ArcTo(5, 6, 0.25), C::Close()}));
  list.erase(1);
  list.erase(0);
  EXPECT_TRUE(list.empty());
  list.push_back(C::MoveTo(7, 8));
  EXPECT_EQ(list.at(0), C::MoveTo(7, 8));
  EXPECT_THROW(list.at(1), std::out_of_range);
}

// The layer's objects as they were when the enumeration began, each id as a host record holds
// it (cut to 15 characters, a NUL kept).
TEST_F(HostTest, TheLayerEnumerationHandsOutTheIdsAsTheyWere) {
  const std::string withNul("n\0l", 3);
  host.Project().AddObject("L1", "ABCDEFGHIJKLMNOPQRST");
  host.Project().AddObject("L1", withNul);
  IR7IDsEnum* rawEnum = nullptr;
  ASSERT_EQ(host.EnumLayerObjects(Id("L1"), &rawEnum), S_OK);
  TR7InterfaceRef<IR7IDsEnum> objects = Adopt(rawEnum);
  ASSERT_TRUE(host.Project().DeleteObject("A"));
  host.Project().AddObject("L1", "C");
  auto id = std::make_unique<TR7ID>();
  std::vector<std::string> enumerated;
  while (objects.Intf()->Next(*id) == S_OK) {
    enumerated.push_back(id->Text());
    EXPECT_EQ(id->Length, enumerated.back().size());
  }
  EXPECT_EQ(enumerated, (std::vector<std::string>{"A", "B", "ABCDEFGHIJKLMNO", withNul}));
}

TEST_F(HostTest, DrawingTheSameContourAgainTakesItOff) {
  const TR7DrawStyle style{0, 0x00FFFF00, 0x00FFFF00, 0};
  const std::vector<TCommandData> segment = {C::MoveTo(0, 0), C::LineTo(1, 1)};
  const std::vector<TCommandData> circle = {C::MoveTo(9.5, 20), C::ArcTo(10.5, 20, 1),
                                            C::ArcTo(9.5, 20, 1)};
  TR7InterfaceRef<IR7Contour> a = NewContour(host, segment);
  TR7InterfaceRef<IR7Contour> b = NewContour(host, circle);

  ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, a.Intf()), S_OK);
  ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, b.Intf()), S_OK);
  ASSERT_EQ(host.Drawings().size(), 2u);
  EXPECT_EQ(host.Drawings()[0].Commands, segment);
  EXPECT_EQ(host.Drawings()[1].Pen.PixelSize(), 2);

  // Another contour object with the same commands is the same drawing (point markers are made
  // anew for every draw); the other drawing stays.
  ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, NewContour(host, circle).Intf()), S_OK);
  ASSERT_EQ(host.Drawings().size(), 1u);
  EXPECT_EQ(host.Drawings()[0].Commands, segment);

  // Other arguments make another drawing: a changed scale, another mode.
  ASSERT_EQ(host.DrawContour(7, 1, Pen(3), style, a.Intf()), S_OK);
  ASSERT_EQ(host.DrawContour(6, 1, Pen(2), style, a.Intf()), S_OK);
  EXPECT_EQ(host.Drawings().size(), 3u);
  ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, a.Intf()), S_OK);
  ASSERT_EQ(host.DrawContour(7, 1, Pen(3), style, a.Intf()), S_OK);
  ASSERT_EQ(host.Drawings().size(), 1u);
  EXPECT_EQ(host.Drawings()[0].Mode, 6);

  // A contour that is not the host's cannot be drawn.
  EXPECT_EQ(host.DrawContour(7, 1, Pen(2), style, nullptr), E_INVALIDARG);
  EXPECT_EQ(host.Drawings().size(), 1u);
}

TEST_F(HostTest, ManyDrawingsKeepTheirOrderAsSomeAreTakenOff) {
  // Markers of one error by the hundred, drawn, then mostly taken off and drawn again: what
  // stays is listed in drawing order, however the view keeps them. 0 and -0 are one point.
  const TR7DrawStyle style{0, 0x00FFFF00, 0x00FFFF00, 0};
  auto point = [&](int k, bool negativeZero = false) {
    return NewContour(host, {C::MoveTo(k, negativeZero ? -0.0 : 0.0), C::LineTo(k, 1)});
  };
  constexpr int count = 300;
  for (int k = 0; k < count; ++k)
    ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, point(k).Intf()), S_OK);
  for (int k = 0; k < count; ++k) {
    if (k % 10 != 3) {
      ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, point(k, true).Intf()), S_OK);
    }
  }
  ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, point(5).Intf()), S_OK);
  ASSERT_EQ(host.DrawContour(7, 1, Pen(2), style, point(13).Intf()), S_OK);

  std::vector<double> shown;
  for (const THostDrawing& drawing : host.Drawings())
    shown.push_back(drawing.Commands[0].X);
  std::vector<double> expected;
  for (int k = 3; k < count; k += 10)
    if (k != 13)
      expected.push_back(k);
  expected.push_back(5);
  EXPECT_EQ(shown, expected);
}

TEST_F(HostTest, NotificationsGoOutAtOnceEvenInsideABatch) {
  TNotifications seen;
  host.AddNotifyHandler(seen.Handler());
  std::vector<std::string> shapesSeenByHandler;
  // A handler that looks at the changed object sees its new shapes.
  host.AddNotifyHandler([&](int32_t event, IR7ParamsList*) {
    if (event == HostEventObjectChanged)
      shapesSeenByHandler.push_back(HostArg(host.Project().FindObject("A")->Shapes[0].Commands));
    return S_OK;
  });

  IR7ShapeList* shapes = nullptr;
  ASSERT_EQ(host.GetShapes(Id("A"), &shapes), S_OK);
  TR7InterfaceRef<IR7ShapeList> list = Adopt(shapes);
  ASSERT_EQ(host.BeginUpdate(), S_OK);
  IR7Contour* contour = nullptr;
  ASSERT_EQ(list.Intf()->GetContour(0, &contour), S_OK);
  ASSERT_EQ(contour->DeleteCommand(3), S_OK);
  contour->Release();
  ASSERT_EQ(host.SetShapes(Id("A"), list.Intf()), S_OK);
  EXPECT_EQ(seen.Received, std::vector<std::string>{"256:A"});
  ASSERT_EQ(host.DeleteObject(Id("B")), S_OK);
  EXPECT_EQ(seen.Received, (std::vector<std::string>{"256:A", "128:B"}));
  ASSERT_EQ(host.EndUpdate(), S_OK);

  EXPECT_EQ(seen.Received.size(), 2u);
  EXPECT_EQ(shapesSeenByHandler, std::vector<std::string>{"move 0,0;line 10,0;line 10,10"});
  EXPECT_EQ(host.Batches(), std::vector<int32_t>{2});
  EXPECT_EQ(host.Project().FindObject("B"), nullptr);
}

TEST_F(HostTest, NotificationsWaitForTheEndOfTheOutermostBatch) {
  host.SetNotifyMode(THostNotifyMode::AtEndUpdate);
  TNotifications seen;
  const int32_t handle = host.AddNotifyHandler(seen.Handler());

  ASSERT_EQ(host.BeginUpdate(), S_OK);
  ASSERT_EQ(host.DeleteObject(Id("A")), S_OK);
  ASSERT_EQ(host.BeginUpdate(), S_OK);
  ASSERT_EQ(host.DeleteObject(Id("B")), S_OK);
  ASSERT_EQ(host.EndUpdate(), S_OK);
  EXPECT_TRUE(seen.Received.empty()) << "sent before the outermost batch closed";
  // The edit has happened already; only its notification waits.
  EXPECT_EQ(host.Project().FindObject("A"), nullptr);
  ASSERT_EQ(host.EndUpdate(), S_OK);
  EXPECT_EQ(seen.Received, (std::vector<std::string>{"128:A", "128:B"}));
  EXPECT_EQ(host.Batches(), std::vector<int32_t>{2});

  // Outside a batch the notification goes out at once; a removed handler gets nothing.
  host.Project().AddObject("L1", "C");
  ASSERT_EQ(host.DeleteObject(Id("C")), S_OK);
  EXPECT_EQ(seen.Received.back(), "128:C");
  host.RemoveNotifyHandler(handle);
  host.Project().AddObject("L1", "D");
  ASSERT_EQ(host.DeleteObject(Id("D")), S_OK);
  EXPECT_EQ(seen.Received.size(), 3u);

  // A batch that is closed twice fails the second time; an empty batch counts no edit.
  ASSERT_EQ(host.BeginUpdate(), S_OK);
  ASSERT_EQ(host.EndUpdate(), S_OK);
  EXPECT_EQ(host.EndUpdate(), E_UNEXPECTED);
  EXPECT_EQ(host.Batches(), (std::vector<int32_t>{2, 0}));
}

TEST_F(HostTest, APlannedFailureFallsOnTheNthCallWithItsErrorText) {
  const AnsiString message = Cp1251("Нет связи с базой");
  host.Calls().FailOnCall("IR7MapObjects.GetShapes", 2, message);
  host.Calls().FailOnCall("IR7Contour.First", 1, "contour lost", E_OUTOFMEMORY, "Contours");

  IR7ShapeList* shapes = nullptr;
  ASSERT_EQ(host.GetShapes(Id("A"), &shapes), S_OK);
  TR7InterfaceRef<IR7ShapeList> first = Adopt(shapes);
  EXPECT_EQ(host.GetShapes(Id("A"), &shapes), E_FAIL);
  EXPECT_EQ(shapes, nullptr);
  TR7String255 source, msg;
  ASSERT_EQ(host.GetError(source, msg), S_OK);
  EXPECT_EQ(source.Text(), "IR7MapObjects.GetShapes");
  EXPECT_EQ(msg.Text(), message);
  ASSERT_EQ(host.GetShapes(Id("A"), &shapes), S_OK) << "only the second call fails";
  Adopt(shapes);

  // Objects the host hands out fail the same way, with the source given.
  IR7Contour* contour = nullptr;
  ASSERT_EQ(first.Intf()->GetContour(0, &contour), S_OK);
  TR7InterfaceRef<IR7Contour> c = Adopt(contour);
  TR7ContourCommand cmd;
  EXPECT_EQ(c.Intf()->First(cmd), E_OUTOFMEMORY);
  ASSERT_EQ(host.GetError(source, msg), S_OK);
  EXPECT_EQ(source.Text(), "Contours");
  EXPECT_EQ(msg.Text(), "contour lost");
  EXPECT_EQ(c.Intf()->First(cmd), S_OK);

  // Several failures wait on one method, each counting from when it was planned.
  host.Calls().FailOnCall("IR7MapView.ActionA", 1, "first");
  host.Calls().FailOnCall("IR7MapView.ActionA", 3, "third");
  std::vector<HRESULT> results;
  for (int i = 0; i < 4; ++i)
    results.push_back(host.ActionA());
  EXPECT_EQ(results, (std::vector<HRESULT>{E_FAIL, S_OK, E_FAIL, S_OK}));
  EXPECT_EQ(host.Calls().ErrorMessage(), "third");

  // The host's own failures set the error too; the add-on's SetError replaces it.
  EXPECT_EQ(host.GetShapes(Id("nobody"), &shapes), E_FAIL);
  ASSERT_EQ(host.GetError(source, msg), S_OK);
  EXPECT_EQ(msg.Text(), Cp1251("Объект \"nobody\" не найден"));
  ASSERT_EQ(host.SetError(TR7String255::From("AddOn"), TR7String255::From("broken")), S_OK);
  ASSERT_EQ(host.GetError(source, msg), S_OK);
  EXPECT_EQ(source.Text() + "|" + msg.Text(), "AddOn|broken");
}

TEST_F(HostTest, TheLogRecordsCallsInOrderWithTheNotificationsSent) {
  host.AddNotifyHandler([](int32_t, IR7ParamsList*) { return S_OK; });
  host.Calls().ClearCalls();

  IR7ShapeList* shapes = nullptr;
  ASSERT_EQ(host.GetShapes(Id("B"), &shapes), S_OK);
  TR7InterfaceRef<IR7ShapeList> list = Adopt(shapes);
  int32_t count = 0;
  ASSERT_EQ(list.Intf()->GetCount(count), S_OK);
  IR7Contour* contour = nullptr;
  ASSERT_EQ(list.Intf()->GetContour(0, &contour), S_OK);
  TR7ContourCommand cmd;
  ASSERT_EQ(contour->First(cmd), S_OK);
  ASSERT_EQ(contour->Next(cmd), S_OK);
  EXPECT_EQ(contour->Next(cmd), S_FALSE);
  contour->Release();
  ASSERT_EQ(host.SetShapes(Id("B"), list.Intf()), S_OK);
  TR7Rect rect;
  ASSERT_EQ(host.GetObjectBounds(Id("B"), rect), S_OK);

  EXPECT_EQ(host.Calls().CallTexts(), (std::vector<AnsiString>{
                                          "IR7MapObjects.GetShapes(B)",
                                          "IR7ShapeList.GetCount()",
                                          "IR7ShapeList.GetContour(0)",
                                          "IR7Contour.First()",
                                          "IR7Contour.Next()",
                                          "IR7Contour.Next()",
                                          "IR7MapObjects.SetShapes(B)",
                                          "Notify(256,B)",
                                          "IR7MapObjects.GetObjectBounds(B)",
                                      }));
  EXPECT_TRUE(host.Calls().Calls()[7].Outgoing);
  EXPECT_EQ(host.Calls().CallCount("IR7Contour.Next"), 2);
  EXPECT_EQ(host.Calls().CallTexts("IR7MapObjects.SetShapes"),
            std::vector<AnsiString>{"IR7MapObjects.SetShapes(B)"});
}

TEST_F(HostTest, ShapeEditsReachTheObjectOnlyThroughSetShapes) {
  IR7ShapeList* shapes = nullptr;
  ASSERT_EQ(host.GetShapes(Id("A"), &shapes), S_OK);
  TR7InterfaceRef<IR7ShapeList> list = Adopt(shapes);
  IR7Contour* contour = nullptr;
  ASSERT_EQ(list.Intf()->GetContour(0, &contour), S_OK);
  ASSERT_EQ(contour->SetCommand(1, C::ArcTo(10, 0, 0.5).ToR7()), S_OK);
  contour->Release();
  // The list hands out the same contour again, edit included; the object is as it was.
  ASSERT_EQ(list.Intf()->GetContour(0, &contour), S_OK);
  TR7ContourCommand cmd;
  ASSERT_EQ(contour->GetCommand(1, cmd), S_OK);
  EXPECT_EQ(cmd.Kind, R7CmdArcTo);
  EXPECT_EQ(cmd.Bulge(), 0.5);
  // A command of no known kind is refused, and a bad index too.
  TR7ContourCommand bad = C::Close().ToR7();
  bad.Kind = 9;
  EXPECT_EQ(contour->AddCommand(bad), E_INVALIDARG);
  EXPECT_EQ(contour->GetCommand(4, cmd), E_INVALIDARG);
  contour->Release();
  EXPECT_EQ(host.Project().FindObject("A")->Shapes[0].Commands[1], C::LineTo(10, 0));

  ASSERT_EQ(host.SetShapes(Id("A"), list.Intf()), S_OK);
  EXPECT_EQ(host.Project().FindObject("A")->Shapes[0].Commands[1], C::ArcTo(10, 0, 0.5));
  // Later edits of the list stay in the list.
  ASSERT_EQ(list.Intf()->Delete(0), S_OK);
  EXPECT_EQ(host.Project().FindObject("A")->Shapes.size(), 1u);

  // Only a list that the host handed out is taken.
  EXPECT_EQ(host.SetShapes(Id("A"), nullptr), E_INVALIDARG);
}

TEST_F(HostTest, BoundsFollowArcsAndSelectTheObjectsInARectangle) {
  TR7Rect r;
  ASSERT_EQ(host.GetObjectBounds(Id("B"), r), S_OK);
  EXPECT_EQ(HostArg(r), "20,-5,30,0") << "a positive bulge bows to the right of the chord";
  host.Project().FindObject("B")->Shapes[0].Commands = {C::MoveTo(0, -1), C::LineTo(0, -1),
                                                        C::ArcTo(0, 1, 1), C::ArcClose(-1)};
  ASSERT_EQ(host.GetObjectBounds(Id("B"), r), S_OK);
  EXPECT_EQ(HostArg(r), "0,-1,1,1") << "the closing arc back to the start lies inside";
  host.Project().FindObject("B")->Shapes[0].Commands = {C::MoveTo(20, 0), C::ArcTo(30, 0, -1)};
  host.Project().AddObject("L1", "E");

  IR7IDsList* list = nullptr;
  ASSERT_EQ(host.GetLayerObjectsInRect(Id("L1"), 0, TR7Rect{21, 4, 22, 6}, 0, &list), S_OK);
  TR7InterfaceRef<IR7IDsList> ids = Adopt(list);
  EXPECT_EQ(static_cast<THostIDsList*>(ids.Intf())->Ids(), std::vector<AnsiString>{"B"});
  // Touching counts; an object without a point is in no rectangle and has no bounds.
  ASSERT_EQ(host.GetLayerObjectsInRect(Id("L1"), 0, TR7Rect{10, 5, 20, 20}, 0, &list), S_OK);
  ids.Attach(list);
  EXPECT_EQ(static_cast<THostIDsList*>(ids.Intf())->Ids(), (std::vector<AnsiString>{"A", "B"}));
  EXPECT_EQ(host.GetObjectBounds(Id("E"), r), E_FAIL);
}

// A map editor that counts its references and paints.
class TCountingEditor : public IR7Editor {
public:
  HRESULT QueryInterface(const GUID&, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++Refs); }
  uint32_t Release() override { return static_cast<uint32_t>(--Refs); }
  HRESULT GetOptions(int32_t& Options) override {
    Options = 4;
    return S_OK;
  }
  HRESULT Paint() override {
    ++Paints;
    return S_OK;
  }
  HRESULT PaintArea(TR7EditorRecord) override { return S_OK; }
  HRESULT EventA(int32_t, int32_t, TR7EditorRecord) override { return S_OK; }
  HRESULT EventB(int32_t, TR7EditorRecord) override { return S_OK; }
  HRESULT EventC(int32_t, int32_t, TR7EditorRecord) override { return S_OK; }
  HRESULT EventD(uint16_t, int32_t) override { return S_OK; }
  HRESULT EventE(uint16_t, int32_t) override { return S_OK; }
  HRESULT EventF() override { return S_OK; }
  HRESULT EventG(int32_t) override { return S_OK; }
  HRESULT GetContextMacros(IR7ContextMacroAttrsList** List, TR7EditorRecord) override {
    *List = nullptr;
    return S_OK;
  }
  HRESULT ExecuteContextMacro(int32_t, int32_t) override { return S_OK; }
  HRESULT EventH() override { return S_OK; }
  HRESULT Refresh() override { return S_OK; }

  int32_t Refs = 0;
  int32_t Paints = 0;
};

TEST_F(HostTest, EditorsAreHeldUntilRemovedAndPaintedOnRepaint) {
  TCountingEditor editor;
  ASSERT_EQ(host.AddEditor(&editor), S_OK);
  EXPECT_EQ(editor.Refs, 1);
  EXPECT_EQ(host.AddEditor(&editor), E_INVALIDARG) << "attached twice";
  const TR7DrawStyle style{};
  ASSERT_EQ(host.DrawContour(7, 1, Pen(1), style, NewContour(host, {C::MoveTo(0, 0)}).Intf()),
            S_OK);

  host.Repaint();
  EXPECT_TRUE(host.Drawings().empty());
  EXPECT_EQ(editor.Paints, 1);
  EXPECT_EQ(host.Calls().CallTexts().back(), "IR7Editor.Paint()");

  ASSERT_EQ(host.RemoveEditor(&editor), S_OK);
  EXPECT_EQ(editor.Refs, 0);
  EXPECT_EQ(host.RemoveEditor(&editor), E_INVALIDARG);
  host.Repaint();
  EXPECT_EQ(editor.Paints, 1);

  // The host lets go of editors still attached when it ends.
  TCountingEditor kept;
  {
    THost other;
    ASSERT_EQ(other.AddEditor(&kept), S_OK);
  }
  EXPECT_EQ(kept.Refs, 0);
}

TEST_F(HostTest, AnAddOnFindsTheServicesAndNotTheHiddenOnes) {
  IUnknown* unknown = host.Unknown();
  void* obj = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IR7MapView, &obj), S_OK);
  IR7MapView* view = static_cast<IR7MapView*>(obj);
  HWND wnd = 0;
  ASSERT_EQ(unknown->QueryInterface(IID_IR7AddOnManager, &obj), S_OK);
  IR7AddOnManager* manager = static_cast<IR7AddOnManager*>(obj);
  ASSERT_EQ(manager->GetMainWindow(wnd), S_OK);
  EXPECT_EQ(wnd, host.MainWindow());
  manager->Release();
  // Every service answers the same IUnknown.
  ASSERT_EQ(view->QueryInterface(IID_IUnknown, &obj), S_OK);
  EXPECT_EQ(obj, static_cast<void*>(unknown));
  static_cast<IUnknown*>(obj)->Release();
  view->Release();

  host.HideInterface(IID_IR7MapView);
  EXPECT_EQ(unknown->QueryInterface(IID_IR7MapView, &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(unknown->QueryInterface(IID_IR7Preferences, &obj), S_OK);
  static_cast<IUnknown*>(obj)->Release();
}

// What the module relies on of every host: the ends of enumerations, ids of at most 15
// characters both ways, and records filled within their sizes (each in a buffer of exactly its
// size, so the sanitizer build sees a write or read past one).
TEST_F(HostTest, AnswersAsTheModuleReliesOn) {
  IR7Contour* raw = nullptr;
  ASSERT_EQ(host.NewContour(&raw), S_OK);
  TR7InterfaceRef<IR7Contour> contour = Adopt(raw);
  auto cmd = std::make_unique<TR7ContourCommand>();
  EXPECT_EQ(contour.Intf()->First(*cmd), S_FALSE) << "no command";
  EXPECT_EQ(contour.Intf()->Next(*cmd), S_FALSE);
  ASSERT_EQ(contour.Intf()->AddCommand(C::MoveTo(1, 2).ToR7()), S_OK);
  ASSERT_EQ(contour.Intf()->AddCommand(C::ArcClose(-1).ToR7()), S_OK);
  std::vector<HRESULT> answers;
  answers.push_back(contour.Intf()->First(*cmd));
  for (int i = 0; i < 3; ++i)
    answers.push_back(contour.Intf()->Next(*cmd));
  EXPECT_EQ(answers, (std::vector<HRESULT>{S_OK, S_OK, S_FALSE, S_FALSE}));
  ASSERT_EQ(contour.Intf()->First(*cmd), S_OK) << "First starts again";
  EXPECT_EQ(C::FromR7(*cmd), C::MoveTo(1, 2));

  IR7IDsEnum* rawEnum = nullptr;
  ASSERT_EQ(host.EnumLayerObjects(Id("L1"), &rawEnum), S_OK);
  TR7InterfaceRef<IR7IDsEnum> objects = Adopt(rawEnum);
  // The layer as it was when the enumeration began.
  host.Project().AddObject("L1", "C");
  auto id = std::make_unique<TR7ID>();
  std::vector<std::string> enumerated;
  while (objects.Intf()->Next(*id) == S_OK)
    enumerated.push_back(id->Text());
  EXPECT_EQ(enumerated, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(objects.Intf()->Next(*id), S_FALSE) << "the end stays the end";

  // An id longer than a host record holds goes out cut to 15 characters; one that comes in with
  // a length byte above 15 is read as its first 15.
  host.Project().AddObject("L1", "ABCDEFGHIJKLMNOPQRST");
  host.Project().Selection = {"ABCDEFGHIJKLMNOPQRST", "A"};
  IR7IDsList* rawList = nullptr;
  ASSERT_EQ(host.GetSelection(&rawList), S_OK);
  TR7InterfaceRef<IR7IDsList> selection = Adopt(rawList);
  ASSERT_EQ(selection.Intf()->Item(0, *id), S_OK);
  EXPECT_EQ(id->Length, 15);
  EXPECT_EQ(id->Text(), "ABCDEFGHIJKLMNO");
  host.Project().AddObject("L1", "ABCDEFGHIJKLMNO");
  host.Project().Selection = {"ABCDEFGHIJKLMNO"};
  id->Length = 200;
  int32_t selected = 0;
  ASSERT_EQ(host.IsSelected(*id, selected), S_OK);
  EXPECT_EQ(selected, 1);

  // Names cut to what their records hold after offset 16; nothing else of the record is the
  // module's to read.
  host.Project().Maps[0].Name = std::string(100, 'm');
  host.Project().Maps[0].Layers[0].Name = std::string(200, 'l');
  auto map = std::make_unique<TR7MapInfo>();
  ASSERT_EQ(host.GetMapInfo(Id("M1"), *map), S_OK);
  EXPECT_EQ(map->Name.Text(), std::string(83, 'm'));
  auto layer = std::make_unique<TR7LayerInfo>();
  ASSERT_EQ(host.GetLayerInfo(Id("L1"), *layer), S_OK);
  EXPECT_EQ(layer->Name.Text(), std::string(143, 'l'));

  IR7Style* rawStyle = nullptr;
  ASSERT_EQ(host.GetStyle(Id("area"), &rawStyle), S_OK);
  TR7InterfaceRef<IR7Style> style = Adopt(rawStyle);
  auto info = std::make_unique<TR7StyleInfo>();
  ASSERT_EQ(style.Intf()->GetInfo(*info), S_OK);
  EXPECT_EQ(info->Flags, 1);
  EXPECT_EQ(info->MinVertices, 3);
  EXPECT_EQ(info->MaxVertices, 0);

  // Error texts of up to 255 characters, both ways.
  ASSERT_EQ(host.SetError(TR7String255::From("S"), TR7String255::From(std::string(300, 'e'))),
            S_OK);
  auto source = std::make_unique<TR7String255>();
  auto message = std::make_unique<TR7String255>();
  ASSERT_EQ(host.GetError(*source, *message), S_OK);
  EXPECT_EQ(message->Text(), std::string(255, 'e'));
  host.Calls().SetError("S", std::string(300, 'f'));
  ASSERT_EQ(host.GetError(*source, *message), S_OK);
  EXPECT_EQ(message->Text(), std::string(255, 'f'));
}

TEST_F(HostTest, TheMemoryStreamKeepsWhatIsWritten) {
  TR7InterfaceRef<THostMemoryStream> stream(new THostMemoryStream(host.SharedCalls()));
  const uint32_t size = 3;
  ASSERT_EQ(stream.Intf()->Write(&size, 4, nullptr), S_OK);
  ASSERT_EQ(stream.Intf()->Write("BMx", 3, nullptr), S_OK);
  EXPECT_EQ(stream.Intf()->Data(), (std::vector<uint8_t>{3, 0, 0, 0, 'B', 'M', 'x'}));

  host.Calls().FailOnCall("IStream.Write", 1, "disk full");
  EXPECT_EQ(stream.Intf()->Write("y", 1, nullptr), E_FAIL);
  EXPECT_EQ(stream.Intf()->Data().size(), 7u);

  uint64_t position = 0;
  ASSERT_EQ(stream.Intf()->Seek(4, STREAM_SEEK_SET, &position), S_OK);
  char text[8] = {};
  uint32_t read = 0;
  ASSERT_EQ(stream.Intf()->Read(text, sizeof text, &read), S_OK);
  EXPECT_EQ(std::string(text, read), "BMx");

  // Positions and sizes past what a stream can hold fail, and change nothing.
  EXPECT_EQ(stream.Intf()->Seek(std::numeric_limits<int64_t>::max(), STREAM_SEEK_END, &position),
            E_INVALIDARG);
  EXPECT_EQ(stream.Intf()->Seek(-8, STREAM_SEEK_END, &position), E_INVALIDARG);
  EXPECT_EQ(stream.Intf()->SetSize(std::numeric_limits<uint64_t>::max()), E_OUTOFMEMORY);
  ASSERT_EQ(stream.Intf()->Seek(std::numeric_limits<int64_t>::max(), STREAM_SEEK_SET, &position),
            S_OK);
  EXPECT_EQ(stream.Intf()->Write("z", 1, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(stream.Intf()->Data().size(), 7u);
}

} // namespace
