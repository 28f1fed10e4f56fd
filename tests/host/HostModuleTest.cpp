// Loading a module as the GIS does, on the test module: the exports, the class factory, an
// add-on connected to the host, its macros, its notifications and its unloading.
#include "host/HostModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr GUID TestAddOnClassID = GUIDFromText("{5D0C8E21-7A3B-4C6F-9E14-2B8D6A0F3C57}");

using C = TCommandData;

TProjectData LayerOfThree() {
  TProjectData p;
  p.AddStyle("area", 1);
  p.AddMap("M1");
  p.AddLayer("M1", "L1");
  for (const char* id : {"a", "b", "c"})
    p.AddObject("L1", id).Shapes.push_back({"area", {C::MoveTo(0, 0), C::LineTo(1, 1)}});
  p.CurrentMap = "M1";
  p.CurrentLayer = "L1";
  return p;
}

// The log entries from the first one of Method on.
std::vector<AnsiString> CallsFrom(THost& host, const AnsiString& first) {
  std::vector<AnsiString> texts = host.Calls().CallTexts();
  auto it = std::find(texts.begin(), texts.end(), first);
  return std::vector<AnsiString>(it, texts.end());
}

TEST(HostModuleTest, ConnectsAnAddOnAndPassesItTheNotificationsItAsksFor) {
  THost host(LayerOfThree());
  THostModule module(ORBISK_TEST_MODULE);
  {
    THostAddOn addOn(host, module.CreateAddOn(TestAddOnClassID));
    EXPECT_EQ(addOn.Info().Name.Text(), "Test add-on");
    EXPECT_EQ(addOn.Info().Events, 384);
    EXPECT_EQ(addOn.Info().Version, 260);
    EXPECT_GT(host.RefCount(), 0) << "the add-on holds the host's services";
    EXPECT_FALSE(module.Unloadable()) << "an add-on object is alive";

    const std::vector<TR7MacroAttrs> macros = addOn.MacroAttrs();
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].Name.Text(), "SelectLayer");

    // The add-on reaches the project through the services it took at connection.
    ASSERT_EQ(addOn.AddOn()->ExecuteMacro(0, 0), S_OK);
    EXPECT_EQ(host.Project().Selection, (std::vector<AnsiString>{"a", "b", "c"}));
    // A failure inside the add-on comes back as E_FAIL with its text in the host's error.
    EXPECT_EQ(addOn.AddOn()->ExecuteMacro(7, 0), E_FAIL);
    EXPECT_EQ(host.Calls().ErrorMessage(), "no macro 7");
    EXPECT_EQ(host.Calls().ErrorSource(), "Test add-on of the host");

    // Deleting and changing objects reaches the add-on, at the end of the batch when so set.
    host.SetNotifyMode(THostNotifyMode::AtEndUpdate);
    ASSERT_EQ(host.BeginUpdate(), S_OK);
    ASSERT_EQ(host.DeleteObject(TR7ID::From("b")), S_OK);
    IR7ShapeList* shapes = nullptr;
    ASSERT_EQ(host.GetShapes(TR7ID::From("c"), &shapes), S_OK);
    ASSERT_EQ(host.SetShapes(TR7ID::From("c"), shapes), S_OK);
    shapes->Release();
    EXPECT_TRUE(CallsFrom(host, "Notify(128,b)").empty());
    ASSERT_EQ(host.EndUpdate(), S_OK);
    EXPECT_EQ(CallsFrom(host, "Notify(128,b)"),
              (std::vector<AnsiString>{"Notify(128,b)", "IR7ParamsList.GetItem(4)",
                                       "IR7MapView.IsSelected(b)", "Notify(256,c)",
                                       "IR7ParamsList.GetItem(4)", "IR7MapView.IsSelected(c)"}));

    ASSERT_EQ(addOn.Disconnect(), S_OK);
    EXPECT_EQ(host.RefCount(), 0) << "Disconnect released every service";
    host.Calls().ClearCalls();
    ASSERT_EQ(host.DeleteObject(TR7ID::From("a")), S_OK);
    EXPECT_EQ(host.Calls().CallTexts(),
              (std::vector<AnsiString>{"IR7MapObjects.DeleteObject(a)", "Notify(128,a)"}))
        << "a disconnected add-on is not notified";
  }
  EXPECT_TRUE(module.Unloadable()) << "the add-on object was released";
  EXPECT_EQ(module.R7DllRegisterAddOn(nullptr, TRUE), S_OK);
}

TEST(HostModuleTest, AConnectionThatFailsIsRefusedWithTheAddOnsText) {
  THost host(LayerOfThree());
  host.HideInterface(IID_IR7MapView);
  THostModule module(ORBISK_TEST_MODULE);
  try {
    THostAddOn addOn(host, module.CreateAddOn(TestAddOnClassID));
    ADD_FAILURE() << "connected";
  } catch (const EHostModule& e) {
    EXPECT_EQ(e.Message, "the add-on's Connect failed (0x80004005): Interface not supported. "
                         "[Test add-on of the host]");
  }
  // The add-on keeps what it took before the failure until it is disconnected.
  TR7InterfaceRef<IR7AddOn> addOn = module.CreateAddOn(TestAddOnClassID);
  EXPECT_EQ(addOn.Intf()->Disconnect(), S_OK);
  EXPECT_EQ(host.RefCount(), 0);
}

TEST(HostModuleTest, AModuleOrClassThatIsNotThereIsRefused) {
  try {
    THostModule module("/nonexistent/orbisk.so");
    ADD_FAILURE() << "loaded";
  } catch (const EHostModule& e) {
    EXPECT_EQ(e.Message.rfind("/nonexistent/orbisk.so: cannot be loaded: ", 0), 0u) << e.Message;
  }
  THostModule module(ORBISK_TEST_MODULE);
  try {
    module.CreateAddOn(IID_IR7AddOn);
    ADD_FAILURE() << "made";
  } catch (const EHostModule& e) {
    EXPECT_EQ(e.Message, std::string(ORBISK_TEST_MODULE) +
                             ": class {C8F844A1-1878-11D0-9DF1-444553540000} is not available "
                             "(0x80040111)");
  }
}

} // namespace
