// File names of paths and of loaded modules.
#pragma once

#include "platform/winapi/WinTypes.h"

// This system has no short (8.3) form of a path: the answer is LongPath unchanged. Like the
// Windows call it answers the length copied, or, when the buffer is too small, the size needed
// with the terminating zero (the buffer is then untouched); 0 for a nil path.
DWORD GetShortPathName(const char* longPath, char* shortPath, DWORD size);

// The module (the program or a shared library) that holds the code or data at Address; nil
// when none does. Modules are not counted: the handle is valid while the module is loaded.
HMODULE GetModuleFromAddress(const void* address);

// The full path of the module's file, nil for the program itself. Copies at most Size - 1
// characters and a zero; answers the length copied, or Size when the path was cut, 0 for an
// unknown module.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);
