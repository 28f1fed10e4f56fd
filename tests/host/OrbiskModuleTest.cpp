// The checker module as the GIS loads it from orbisk.so: its add-on's identity and macro, the
// checker window that the macro opens, driven through the windows a person sees, the
// notifications, and the macro picture written into a host stream.
#include "host/HostModule.h"
#include "host/HostObjects.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/Handles.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/UserAgent.h"
#include "tests/winapi/RegistryDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using C = TCommandData;

constexpr GUID OrbiskClassID = GUIDFromText("{E5CD1C11-453B-11D1-B5E9-00C058207692}");

const std::vector<C> Repeat = {C::MoveTo(0, 0),   C::LineTo(10, 0), C::LineTo(10, 0),
                               C::LineTo(10, 10), C::LineTo(0, 10), C::Close()};
const std::vector<C> Square = {C::MoveTo(0, 0), C::LineTo(10, 0), C::LineTo(10, 10),
                               C::LineTo(0, 10), C::Close()};

// The person: answers the parameter dialog with OK, keeps the message boxes' texts.
class TPerson : public UserAgent {
public:
  std::vector<std::string> Shown;
  int32_t Dialogs = 0;

  bool WaitModal(HWND window) override {
    ++Dialogs;
    HWND ok = FindWindowEx(window, 0, nullptr, "OK");
    if (ok == 0 || Dialogs > 1)
      return false;
    PostMessage(ok, BM_CLICK, 0, 0);
    return true;
  }
  int MessageBox(HWND, const char* text, const char*, UINT type) override {
    Shown.push_back(Cp1251ToUtf8(text));
    return DefaultMessageBoxButton(type);
  }
};

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
    DispatchMessage(&msg);
}

class OrbiskModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host.Project().AddStyle("area", 1);
    Host.Project().AddMap("M1", "Map one");
    Host.Project().AddLayer("M1", "L1", "Layer one");
    Host.Project().AddObject("L1", "abcdefghijklmno").Shapes.push_back({"area", Repeat});
    Host.Project().AddObject("L1", "b").Shapes.push_back({"area", Square});
    Host.Project().CurrentMap = "M1";
    Host.Project().CurrentLayer = "L1";
    Host.Project().VisibleRect = TR7Rect{-100, -100, 100, 100};
    SetUserAgent(&Person);
    Module = std::make_unique<THostModule>(ORBISK_MODULE);
    AddOn = std::make_unique<THostAddOn>(Host, Module->CreateAddOn(OrbiskClassID));
  }
  void TearDown() override {
    // The person closes the window before the host goes.
    if (HWND window = CheckerWindow())
      PostMessage(window, WM_CLOSE, 0, 0);
    Pump();
    AddOn.reset();
    Pump();
    SetUserAgent(nullptr);
    EXPECT_TRUE(Module->Unloadable());
    Module.reset();
    EXPECT_EQ(Host.RefCount(), 0);
  }

  HWND CheckerWindow() { return FindWindowEx(0, 0, nullptr, Cp1251("Проверка объектов").c_str()); }
  // A left click at a point of a window's client area.
  static void ClickAt(HWND window, int x, int y) {
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  HWND ToolBar() { return FindWindowEx(CheckerWindow(), 0, "TPanel", nullptr); }
  HWND TreeWindow() { return FindWindowEx(CheckerWindow(), 0, "SysTreeView32", nullptr); }

  HRESULT Notify(int32_t event, const AnsiString& id) {
    auto* params = new THostParamsList(Host.SharedCalls(), {"", "", "", "", id});
    params->AddRef();
    const HRESULT hr = AddOn->AddOn()->Notify(event, params);
    params->Release();
    return hr;
  }

  TScopedRegistryFile Registry{"orbisk-module"};
  THost Host;
  TPerson Person;
  std::unique_ptr<THostModule> Module;
  std::unique_ptr<THostAddOn> AddOn;
};

TEST_F(OrbiskModuleTest, IdentityAndTheOneMacro) {
  EXPECT_EQ(Cp1251ToUtf8(AddOn->Info().Name.Text()), "Проверка объекта");
  EXPECT_EQ(Cp1251ToUtf8(AddOn->Info().Description.Text()), "ГИС Расширение Проверка объекта");
  EXPECT_EQ(AddOn->Info().Events, 384);
  EXPECT_EQ(AddOn->Info().Version, 260);
  for (int call = 0; call < 2; ++call) {
    const std::vector<TR7MacroAttrs> macros = AddOn->MacroAttrs();
    ASSERT_EQ(macros.size(), 1u);
    TR7MacroAttrs expected{};
    expected.Name.Assign("Orbisk");
    expected.Caption.Assign(Cp1251("Проверка объекта"));
    expected.MenuPath.Assign(Cp1251("С&ервис\\Проверка объекта"));
    expected.Group.Assign(Cp1251("Сервис"));
    expected.Category.Assign(Cp1251("Сервис"));
    expected.Bitmap = macros[0].Bitmap;
    EXPECT_EQ(std::memcmp(&macros[0], &expected, sizeof expected), 0);
    TBitmapData picture;
    ASSERT_TRUE(GetBitmapData(macros[0].Bitmap, &picture)) << "the loaded picture";
    EXPECT_EQ(picture.Width, 16);
    EXPECT_EQ(picture.Height, 16);
  }
}

TEST_F(OrbiskModuleTest, TheMacroOpensOneWindowAndACheckRunsThroughIt) {
  EXPECT_EQ(AddOn->AddOn()->ExecuteMacro(1, 0), S_OK);
  EXPECT_EQ(CheckerWindow(), 0) << "macro 1 does nothing";
  // No window: notifications read nothing.
  Host.Calls().ClearCalls();
  EXPECT_EQ(Notify(256, "b"), S_OK);
  EXPECT_EQ(Host.Calls().CallCount("IR7ParamsList.GetItem"), 0);

  ASSERT_EQ(AddOn->AddOn()->ExecuteMacro(0, 7), S_OK);
  const HWND window = CheckerWindow();
  ASSERT_NE(window, 0);
  ASSERT_EQ(AddOn->AddOn()->ExecuteMacro(0, 0), S_OK);
  EXPECT_EQ(CheckerWindow(), window) << "shown again";
  EXPECT_EQ(Host.Editors().size(), 1u);

  // Start: the parameter dialog answered with OK checks the current layer's visible area.
  ClickAt(ToolBar(), 12, 12);
  EXPECT_EQ(Person.Dialogs, 1);
  EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.GetLayerObjectsInRect"), 1);
  // The object's button opens it; its second row is its error: the marker is drawn and the
  // object selected.
  ClickAt(TreeWindow(), 5, 8);
  ClickAt(TreeWindow(), 60, 16 + 8);
  EXPECT_EQ(Host.Drawings().size(), 1u);
  EXPECT_EQ(Host.Project().Selection, (std::vector<AnsiString>{"abcdefghijklmno"}));
  // An id of 20 characters: its first 15 find the node, and the object is checked again.
  Host.Calls().ClearCalls();
  EXPECT_EQ(Notify(256, "abcdefghijklmnoPQRST"), S_OK);
  EXPECT_EQ(Host.Calls().CallCount("IR7MapObjects.GetShapes"), 1);
  EXPECT_EQ(Notify(512, "b"), S_OK);
  // Fix: the repeated point goes, the host's notification takes the node off.
  ClickAt(TreeWindow(), 60, 16 + 8);
  ClickAt(ToolBar(), 54 + 11, 12);
  EXPECT_EQ(Host.Project().FindObject("abcdefghijklmno")->Shapes[0].Commands, Square);
  EXPECT_TRUE(Host.Drawings().empty());
  EXPECT_TRUE(Person.Shown.empty());

  // Closed, the window goes with its editor; the macro makes a new one.
  PostMessage(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(CheckerWindow(), 0);
  EXPECT_TRUE(Host.Editors().empty());
  ASSERT_EQ(AddOn->AddOn()->ExecuteMacro(0, 0), S_OK);
  EXPECT_NE(CheckerWindow(), 0);
  EXPECT_EQ(Host.Editors().size(), 1u);
}

TEST_F(OrbiskModuleTest, TheMacroPictureGoesIntoAHostStream) {
  TBitmapData data;
  data.Width = 16;
  data.Height = 16;
  data.BitCount = 4;
  data.Palette = {0x000000, 0xFFFFFF};
  data.Pixels.assign(256, 0xFFFFFF);
  const HBITMAP bitmap = CreateBitmapFromData(data);
  auto* stream = new THostMemoryStream(Host.SharedCalls());
  stream->AddRef();

  EXPECT_EQ(AddOn->AddOn()->SaveBitmap(stream, 0), S_FALSE);
  EXPECT_TRUE(stream->Data().empty());

  ASSERT_EQ(AddOn->AddOn()->SaveBitmap(stream, bitmap), S_OK);
  const std::vector<uint8_t>& bytes = stream->Data();
  ASSERT_GT(bytes.size(), 4u + 14u);
  uint32_t n = 0, fileSize = 0;
  std::memcpy(&n, bytes.data(), 4);
  EXPECT_EQ(bytes.size(), 4u + n);
  EXPECT_EQ(bytes[4], 'B');
  EXPECT_EQ(bytes[5], 'M');
  std::memcpy(&fileSize, bytes.data() + 6, 4);
  EXPECT_EQ(fileSize, n);
  EXPECT_TRUE(GetBitmapData(bitmap, &data)) << "the handle stays the host's";

  Host.Calls().FailOnCall("IStream.Write", 2, "disk full");
  EXPECT_EQ(AddOn->AddOn()->SaveBitmap(stream, bitmap), E_FAIL);
  EXPECT_EQ(Cp1251ToUtf8(Host.Calls().ErrorMessage()), "Ошибка при записи в OLE-поток");
  stream->Release();
  DeleteObject(bitmap);
}

} // namespace
