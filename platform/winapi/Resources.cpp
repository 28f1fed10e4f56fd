/*
 * Keeps one process-wide map from each module to the table it registered, and finds resources by
 * scanning that table. Nothing is copied: a found handle is the address of an entry in the
 * module's own table, and the size and data calls read it without consulting the map.
 */
#include "platform/winapi/Resources.h"

#include <map>
#include <strings.h>

namespace {

struct TModuleResources {
  const TResourceEntry* Entries;
  int Count;
};

// Never destroyed, like the window table: a module takes its resources out at its shut-down.
std::map<HMODULE, TModuleResources>& Modules() {
  static auto* modules = new std::map<HMODULE, TModuleResources>;
  return *modules;
}

// A null on either side matches nothing, not even another null, so strcasecmp never receives one.
bool SameName(const char* a, const char* b) {
  return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

} // namespace

BOOL RegisterModuleResources(HMODULE module, const TResourceEntry* entries, int count) {
  // A null table passes only with a count of 0, which keeps the loop in FindResource from touching
  // it.
  if (module == nullptr || (entries == nullptr && count != 0) || count < 0)
    return FALSE;
  Modules()[module] = TModuleResources{entries, count};
  return TRUE;
}

BOOL UnregisterModuleResources(HMODULE module) {
  return Modules().erase(module) != 0 ? TRUE : FALSE;
}

HRSRC FindResource(HMODULE module, const char* name, const char* type) {
  auto it = Modules().find(module);
  if (it == Modules().end())
    return nullptr;
  for (int i = 0; i < it->second.Count; ++i) {
    const TResourceEntry& entry = it->second.Entries[i];
    if (SameName(entry.Type, type) && SameName(entry.Name, name))
      return &entry;
  }
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource == nullptr ? 0 : resource->Size;
}

const void* LoadResource(HMODULE, HRSRC resource) {
  return resource == nullptr ? nullptr : resource->Data;
}
