/*
 * Finds the module containing this code by looking up its own function's address.
 */
#include "platform/rtl/ModuleInstance.h"

#include "platform/winapi/FileNames.h"

HMODULE HInstance() {
  return GetModuleFromAddress(reinterpret_cast<const void*>(&HInstance));
}
