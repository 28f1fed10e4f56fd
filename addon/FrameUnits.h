// The start-up and shut-down of the units under the add-on frame, in link order: the module runs
// them when it is loaded and unloaded, before and after its own units.
#pragma once

// ComObj, Forms, ComServ, R7AddonD.
void FrameUnitsInitialization();
// The reverse: the add-on list is freed before the COM server frees the class factories.
void FrameUnitsFinalization();
