// The operating system's calls that the module and the host use.
#pragma once

#include <cstdint>

using LCID = uint32_t;
using DWORD = uint32_t;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD NORM_IGNORECASE = 0x00000001;

constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Compares two code-page-1251 texts in the user's (Russian) collation: punctuation first, then
// digits, Latin letters and Cyrillic letters in alphabetical order (Ё right after Е). With
// NORM_IGNORECASE, Latin and Cyrillic letters of both cases are equal; otherwise texts that
// differ only in case put the lower-case one first. A length of -1 means "up to the NUL".
// The result is CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN.
int CompareString(LCID locale, DWORD flags, const char* string1, int count1, const char* string2,
                  int count2);
