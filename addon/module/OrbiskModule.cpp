// The module's start-up and shut-down: the units' initialisations in link order when the host
// loads the module, their finalisations in reverse order when it unloads it. One explicit list,
// so nothing depends on the order in which static initialisers of different files run.
#include "Libraries/DiZor/Cursors.h"
#include "Libraries/DiZor/GraphicUtils.h"
#include "addon/FrameUnits.h"
#include "resources/Resources.h"

namespace {

[[gnu::constructor]] void ModuleStartUp() {
  // The pictures are part of the module's image: there before any unit runs.
  ResourcesInitialization();
  FrameUnitsInitialization();
  CursorsInitialization();
  GraphicUtilsInitialization();
}

[[gnu::destructor]] void ModuleShutDown() {
  GraphicUtilsFinalization();
  CursorsFinalization();
  FrameUnitsFinalization();
  ResourcesFinalization();
}

} // namespace
