// The program's arguments as the run-time library keeps them. The program (or the host that
// loads the module) hands them over once at start-up; until then there are none.
#pragma once

#include "platform/rtl/System.h"

#include <cstdint>

// Replaces the kept arguments by copies of argv[0..argc-1]; argv[0] is the program name.
void SetCommandLine(int argc, const char* const* argv);
// The number of arguments after the program name.
int32_t ParamCount();
// 0 is the program name, 1..ParamCount the arguments; any other index gives an empty text.
AnsiString ParamStr(int32_t index);
