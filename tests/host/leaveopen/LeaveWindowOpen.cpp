// A host that opens the checker window and ends its process with the window open and the
// module loaded, as a GIS may when it is killed: the module's shut-down then runs at the end of
// the process, after the host's own statics are gone.
#include "host/HostModule.h"
#include "platform/winapi/RegistryStore.h"

#include <cstdio>

namespace {

// Reachable to the end, so that nothing counts as leaked: they are left, not lost.
THost* Host = nullptr;
THostModule* Module = nullptr;
THostAddOn* AddOn = nullptr;

} // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  try {
    Host = new THost;
    Module = new THostModule(argv[1]);
    SetRegistryFile("");
    Module->R7DllRegisterAddOn("", TRUE);
    HKEY key;
    char name[64];
    if (RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Brenvo\\GIS\\AddOns", &key) != ERROR_SUCCESS ||
        RegEnumKey(key, 0, name, sizeof name) != ERROR_SUCCESS)
      return 3;
    GUID id;
    if (!TryStringToGUID(name, id))
      return 4;
    AddOn = new THostAddOn(*Host, Module->CreateAddOn(id));
    if (FAILED(AddOn->AddOn()->ExecuteMacro(0, 0)))
      return 5;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message.c_str());
    return 6;
  }
  return 0;
}
