/*
 * Chains the start-up of four units and undoes it in mirror order, so a unit ends before those
 * started ahead of it.
 */
#include "addon/FrameUnits.h"

#include "addon/R7AddonD.h"
#include "platform/com/ComObj.h"
#include "platform/com/ComServ.h"
#include "platform/vcl/Forms.h"

void FrameUnitsInitialization() {
  ComObjInitialization();
  FormsInitialization();
  ComServInitialization();
  R7AddonDInitialization();
}

void FrameUnitsFinalization() {
  R7AddonDFinalization();
  ComServFinalization();
  FormsFinalization();
  ComObjFinalization();
}
