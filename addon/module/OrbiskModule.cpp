// The module's start-up and shut-down: the units' initialisations in link order when the host
// loads the module, their finalisations in reverse order when it unloads it. One explicit list,
// so nothing depends on the order in which static initialisers of different files run.
#include "Libraries/DiZor/Contours.h"
#include "Libraries/DiZor/Cursors.h"
#include "Libraries/DiZor/GraphicUtils.h"
#include "addon/R7AddonD.h"
#include "app/CheckingProgressFrm.h"
#include "app/OrbiskAddOn.h"
#include "app/OrbiskParamFrm.h"
#include "platform/com/ComObj.h"
#include "platform/com/ComServ.h"
#include "platform/vcl/Forms.h"
#include "resources/Resources.h"

#include <iterator>

namespace {

struct TUnitStep {
  void (*Initialization)();
  void (*Finalization)();
};

void Nothing() {}

// The framework first, then the library, the add-on frame and the checker; the add-on entry
// last, so its finalisation runs first.
const TUnitStep Units[] = {
    {ComObjInitialization, ComObjFinalization},
    {FormsInitialization, FormsFinalization},
    {ComServInitialization, ComServFinalization},
    {CursorsInitialization, CursorsFinalization},
    {GraphicUtilsInitialization, GraphicUtilsFinalization},
    {R7AddonDInitialization, R7AddonDFinalization},
    {ContoursInitialization, ContoursFinalization},
    {CheckingProgressFrmInitialization, Nothing},
    {OrbiskParamFrmInitialization, Nothing},
    {OrbiskAddOnInitialization, OrbiskAddOnFinalization},
};

[[gnu::constructor]] void ModuleStartUp() {
  // The pictures are part of the module's image: there before any unit runs.
  ResourcesInitialization();
  for (const TUnitStep& unit : Units)
    unit.Initialization();
}

[[gnu::destructor]] void ModuleShutDown() {
  for (auto unit = std::rbegin(Units); unit != std::rend(Units); ++unit)
    unit->Finalization();
  ResourcesFinalization();
}

} // namespace
