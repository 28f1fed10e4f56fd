// The module that holds the running code: the program, or the shared library that the framework
// is linked into. Its resources are the ones "of the module".
#pragma once

#include "platform/winapi/WinTypes.h"

HMODULE HInstance();
