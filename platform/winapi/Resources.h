// Each module's resources, found by type and name. A module carries its resources as a table
// in its own data and enters it here when it is loaded (and takes it out before it is unloaded),
// as the loader of the real system maps a module's resource section.
#pragma once

#include "platform/winapi/WinTypes.h"

#include <cstdint>

struct TResourceEntry {
  const char* Type;
  const char* Name;
  const uint8_t* Data;
  uint32_t Size;
};

// Resource types.
inline constexpr const char* RT_BITMAP = "BITMAP";
inline constexpr const char* RT_CURSOR = "CURSOR";

// The table must outlive its registration. A second registration of a module replaces the first.
BOOL RegisterModuleResources(HMODULE module, const TResourceEntry* entries, int count);
BOOL UnregisterModuleResources(HMODULE module);

using HRSRC = const TResourceEntry*;
// Names and types compare without regard to the case of Latin letters, as resource names do.
// Nil when the module has no such resource (or registered none).
HRSRC FindResource(HMODULE module, const char* name, const char* type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The resource's bytes, valid while the module stays registered.
const void* LoadResource(HMODULE module, HRSRC resource);
