// A module built from the add-on frame with a small add-on of its own, so that the host's
// loading can be tested before the module has its real add-on. Its operations reach the host
// through the services taken at connection, where the host's log shows them.
#include "addon/FrameUnits.h"
#include "addon/R7AddonD.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr GUID TestAddOnClassID = GUIDFromText("{5D0C8E21-7A3B-4C6F-9E14-2B8D6A0F3C57}");

class TTestAddOn : public TR7CustomAddon {
public:
  TTestAddOn() : TR7CustomAddon(TestAddOnClassID, "Test add-on", "Test add-on of the host", 384) {}

  void GetMacroAttrs(TR7MacroAttrsList& List) override {
    TR7CustomAddon::GetMacroAttrs(List);
    TR7MacroAttrs macro{};
    macro.Name.Assign("SelectLayer");
    macro.Caption.Assign("Select the current layer");
    List.Add(macro);
  }

  // Macro 0 selects every object of the current layer; macro 1 frees the add-on, as the
  // module's unloading does before the class factories go (a probe of the proxies that the
  // factory makes then); any other raises.
  void ExecuteMacro(int32_t Index, int32_t) override;

  // Looks the notified object up on the view, so the host's log shows which id arrived.
  void Notify(int32_t, IR7ParamsList* Params) override {
    TR7String255 item;
    TR7ParamsList(Params).GetItem(4, item);
    MapView().IsSelected(TR7ID::From(item.Text()));
  }
};

TTestAddOn* TestAddOn = nullptr;

void TTestAddOn::ExecuteMacro(int32_t Index, int32_t) {
  if (Index == 1) {
    delete TestAddOn;
    TestAddOn = nullptr;
    return;
  }
  if (Index != 0)
    throw Exception(Format("no macro %d", {Index}));
  TR7ID layer;
  MapProject().GetCurrentLayer(layer);
  TR7IDsEnum objects;
  MapObjects().EnumLayerObjects(layer, objects);
  TR7ID id;
  while (objects.Next(id))
    MapView().Select(id);
}

[[gnu::constructor]] void TestModuleStartUp() {
  FrameUnitsInitialization();
  TestAddOn = new TTestAddOn;
}

[[gnu::destructor]] void TestModuleShutDown() {
  delete TestAddOn;
  FrameUnitsFinalization();
}

} // namespace
