// The module's start-up and shut-down: the units' initialisations in link order when the host
// loads the module, their finalisations in reverse order when it unloads it. One explicit list,
// so nothing depends on the order in which static initialisers of different files run.
#include "addon/FrameUnits.h"

namespace {

[[gnu::constructor]] void ModuleStartUp() {
  FrameUnitsInitialization();
}

[[gnu::destructor]] void ModuleShutDown() {
  FrameUnitsFinalization();
}

} // namespace
