// The registry: keys under two roots with string values, kept in a file.
//
// The file is named by the environment variable ORBISK_REGISTRY, read at first use, or by
// SetRegistryFile (the host's choice). Without either, the registry lives in memory only.
// Every change replaces the whole file through a temporary file that is flushed to the disk and
// renamed over it, so a reader never sees half a file; a change that cannot be written is not
// made.
#pragma once

#include "platform/winapi/WinTypes.h"

#include <string>

// Predefined roots and opened keys alike. An opened key names a path, not a node: once the key
// is deleted, the handle answers ERROR_KEY_DELETED.
using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

// The only value type: a zero-terminated single-byte string.
constexpr DWORD REG_SZ = 1;

// Key names compare without regard to the case of Latin and Cyrillic letters and keep the case
// they were created with. Paths are names joined by single backslashes; an empty name (a
// leading, trailing or doubled backslash) gives ERROR_BAD_PATHNAME. A nil or empty SubKey names
// the key itself. A value name of nil or "" is the key's default value.

// Opens SubKey for writing, creating it and the keys above it as needed. Refused with
// ERROR_ACCESS_DENIED while the registry is read-only, even when the key exists.
LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result);
// Opens an existing key for reading (and, unless read-only, writing).
LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
// Changes are on disk as soon as they are made; this only checks the handle.
LONG RegFlushKey(HKEY key);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some), with its values.
LONG RegDeleteKey(HKEY key, const char* subKey);
LONG RegDeleteValue(HKEY key, const char* valueName);

// Type must be REG_SZ; the value is Data up to its first zero or its Size bytes.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size);
// Size: in, the buffer's size; out, the size the value needs with its terminating zero
// (ERROR_MORE_DATA when the buffer is smaller; a nil Data only asks for the size).
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* size);

// Subkeys and values in the order of their names; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD nameSize);
// NameSize: in, the name buffer's size in characters; out, the name's length without the zero.
// Type, Data and DataSize as for RegQueryValueEx, each may be nil.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

// The file from now on ("" for memory only); what was read before is dropped and the file is
// read again at next use. A file that cannot be read as a registry makes every call answer
// ERROR_BADDB, and is never overwritten. Such a file is also one that names a key with a
// backslash or a zero byte in its name (an empty name, once read as a C string), a value with a
// zero byte in its name, or two keys, or two values of one key, whose names are equal but for
// case. A change is written only as a text that reads back to the same keys and values.
void SetRegistryFile(const std::string& path);
std::string GetRegistryFile();
// Why the file could not be used the last time that failed ("cannot be read: Permission
// denied", "is not a registry file", "cannot be written: No space left on device"); empty when
// nothing failed since the file was chosen.
std::string GetRegistryFileProblem();

// While on, nothing can be created, written or deleted: the caller has no right to.
void SetRegistryReadOnly(bool readOnly);
bool GetRegistryReadOnly();
