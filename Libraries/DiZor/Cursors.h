// The library's own mouse cursors, entered into the screen's cursor table when the module is
// loaded.
#pragma once

#include <cstdint>
#include <span>

// The next free custom cursor index of Screen's table: 1 at load, 24 after the initialisation.
extern int32_t NextCursor;

// Loads each named cursor from the module's resources into the screen's table at NextCursor + i
// (a name the module lacks leaves that index to the default cursor), moves NextCursor on by the
// number of names and answers the first index used.
int32_t AddCursors(std::span<const char* const> names);

// Indexes 1 to 23 get the library's cursors; crCross gets "CR_CROSS"; index 3 and crHandPoint
// the system's hand.
void CursorsInitialization();
void CursorsFinalization();
