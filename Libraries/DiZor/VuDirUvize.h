// Small routines of the library: raw bytes of fixed-size records, freeing the objects a list
// owns, registry paths and command-line switches.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <vector>

// The first differing byte decides, compared as unsigned: -1 when P1's is smaller, 1 when it
// is greater; equal buffers and any Len <= 0 give 0 (nothing is read then).
int32_t CompareBytes(const void* p1, const void* p2, int32_t len);
// Exchanges the first Len bytes of two buffers that do not overlap; Len is at least 1.
void SwapBytes(void* p1, void* p2, int32_t len);

// Frees the list's items (TObject pointers, nil items skipped) from the last to the first, each
// one taken out of the list before it is freed. The list stays, empty. A nil list is nothing.
void FreeListObjects(TList* list);
void FreeListAndObjects(TList* list);
// Frees the object of each line from the last line to the first, the line deleted first. The
// count is read again after every step, so a destructor may remove further lines.
void FreeStringsObjects(TStrings* list);
void FreeStringsAndObjects(TStrings* list);

// Joins the parts with exactly one backslash at each seam; empty parts are skipped and the
// first part is taken as it is (a leading backslash stays).
void JoinRegistryPath(const std::vector<AnsiString>& parts, AnsiString& path);

// Looks through the program's arguments for the first "-Name:Value" or "/Name:Value", the
// name compared without regard to letter case; Value is everything after the colon.
bool FindCmdLineSwitchValue(const AnsiString& name, AnsiString& value);
