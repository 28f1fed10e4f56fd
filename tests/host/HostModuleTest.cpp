// Loading a module as the GIS does, on the test module: the exports, the class factory, an
// add-on connected to the host, its macros, its notifications and its unloading.
#include "host/HostModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
  THostModule module(ORBISK_TEST_MODULE);
  // Each host refuses the add-on at another step of its connection, and each refusal gives the
  // host back every reference the add-on took before it failed.
  for (const GUID& hidden : {IID_IR7MapView, IID_IR7AddOnManager, IID_IR7Preferences}) {
    auto host = std::make_unique<THost>(LayerOfThree());
    host->HideInterface(hidden);
    try {
      THostAddOn addOn(*host, module.CreateAddOn(TestAddOnClassID));
      ADD_FAILURE() << "connected";
    } catch (const EHostModule& e) {
      EXPECT_EQ(e.Message, "the add-on's Connect failed (0x80004005): Interface not supported. "
                           "[Test add-on of the host]");
    }
    EXPECT_EQ(host->RefCount(), 0) << "the refused add-on still holds the host";
    // The host goes; the next connection must not release anything of it (the sanitizer build
    // shows a use after free).
  }
  THost host(LayerOfThree());
  {
    THostAddOn addOn(host, module.CreateAddOn(TestAddOnClassID));
    EXPECT_GT(host.RefCount(), 0);
  }
  EXPECT_EQ(host.RefCount(), 0);
  EXPECT_TRUE(module.Unloadable());
}

// A host whose error interface raises: the add-on's failure still comes back as E_FAIL, and no
// exception leaves the module, neither from the add-on nor from the lists it hands out.
TEST(HostModuleTest, AHostWhoseSetErrorRaisesGetsEFailAndNoException) {
  THost host(LayerOfThree());
  THostModule module(ORBISK_TEST_MODULE);
  THostAddOn addOn(host, module.CreateAddOn(TestAddOnClassID));
  host.Calls().RaiseOnCall("IR7ErrorInfo.SetError", 1, "the error channel is down");
  HRESULT hr = S_OK;
  EXPECT_NO_THROW(hr = addOn.AddOn()->ExecuteMacro(7, 0));
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(host.Calls().CallCount("IR7ErrorInfo.SetError"), 1);

  // One that answers a failure instead is no different.
  host.Calls().FailOnCall("IR7ErrorInfo.SetError", 1, "refused");
  EXPECT_EQ(addOn.AddOn()->ExecuteMacro(7, 0), E_FAIL);

  IR7MacroAttrsList* list = nullptr;
  ASSERT_EQ(addOn.AddOn()->GetMacroAttrs(&list), S_OK);
  host.Calls().RaiseOnCall("IR7ErrorInfo.SetError", 1, "the error channel is down");
  TR7MacroAttrs macro{};
  EXPECT_NO_THROW(hr = list->Get(5, macro));
  EXPECT_EQ(hr, E_FAIL);
  list->Release();

  // The channel works again: the next failure reaches the host.
  EXPECT_EQ(addOn.AddOn()->ExecuteMacro(8, 0), E_FAIL);
  EXPECT_EQ(host.Calls().ErrorMessage(), "no macro 8");
}

// The class factory stays listed while the module unloads, after the add-on is gone: a proxy
// asked for then is refused, and one made before answers E_UNEXPECTED instead of reaching the
// freed add-on.
TEST(HostModuleTest, AProxyAskedForAfterTheAddOnIsFreedIsRefused) {
  THostModule module(ORBISK_TEST_MODULE);
  TR7InterfaceRef<IR7AddOn> first = module.CreateAddOn(TestAddOnClassID);
  ASSERT_EQ(first.Intf()->ExecuteMacro(1, 0), S_OK) << "the test add-on frees itself";
  try {
    module.CreateAddOn(TestAddOnClassID);
    ADD_FAILURE() << "made";
  } catch (const EHostModule& e) {
    EXPECT_EQ(e.Message, std::string(ORBISK_TEST_MODULE) +
                             ": the factory of {5D0C8E21-7A3B-4C6F-9E14-2B8D6A0F3C57} makes no "
                             "add-on (0x8000FFFF)");
  }
  TR7AddOnInfo info{};
  EXPECT_EQ(first.Intf()->GetInfo(info), E_UNEXPECTED);
  EXPECT_EQ(first.Intf()->ExecuteMacro(0, 0), E_UNEXPECTED);
  first.Clear();
  EXPECT_TRUE(module.Unloadable());
}

// Every object that the module hands out keeps it loaded, not only the add-on objects.
TEST(HostModuleTest, AnUnloadAskedWhileAListIsAliveIsRefused) {
  THostModule module(ORBISK_TEST_MODULE);
  IR7MacroAttrsList* list = nullptr;
  {
    TR7InterfaceRef<IR7AddOn> addOn = module.CreateAddOn(TestAddOnClassID);
    ASSERT_EQ(addOn.Intf()->GetMacroAttrs(&list), S_OK);
    ASSERT_NE(list, nullptr);
  }
  EXPECT_FALSE(module.Unloadable()) << "the host holds the macro list";
  int32_t count = 0;
  EXPECT_EQ(list->GetCount(count), S_OK);
  EXPECT_EQ(count, 1);
  list->Release();
  EXPECT_TRUE(module.Unloadable());
}

// The module's path is UTF-8 in the file system and the message 1251 throughout: a Cyrillic
// path prints right once the message is turned into UTF-8.
TEST(HostModuleTest, AMessageWithACyrillicPathIsInOneEncoding) {
  const std::string path = "/nonexistent/модуль.so";
  try {
    THostModule module(path);
    ADD_FAILURE() << "loaded";
  } catch (const EHostModule& e) {
    EXPECT_EQ(Cp1251ToUtf8(e.Message).rfind(path + ": cannot be loaded: " + path + ": ", 0), 0u)
        << Cp1251ToUtf8(e.Message);
  }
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
