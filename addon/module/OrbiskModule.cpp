// The module's start-up and shut-down: the units' initialisations in link order when the host
// loads the module, their finalisations in reverse order when it unloads it. One explicit list,
// so nothing depends on the order in which static initialisers of different files run.
#include "addon/R7AddonD.h"
#include "platform/com/ComObj.h"
#include "platform/com/ComServ.h"
#include "platform/vcl/Forms.h"

namespace {

[[gnu::constructor]] void ModuleStartUp() {
  ComObjInitialization();
  FormsInitialization();
  ComServInitialization();
  R7AddonDInitialization();
}

// Unloading frees the add-on list, then the COM server support frees the class factories.
[[gnu::destructor]] void ModuleShutDown() {
  R7AddonDFinalization();
  ComServFinalization();
  FormsFinalization();
  ComObjFinalization();
}

} // namespace
