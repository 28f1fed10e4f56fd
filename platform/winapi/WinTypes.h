// The operating system's basic types beyond those of Windows.h.
#pragma once

#include "platform/winapi/Windows.h"

#include <cstdint>

using BOOL = int32_t;
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

using BYTE = uint8_t;
using LONG = int32_t;
using UINT = uint32_t;

// Window handles are 32-bit numbers handed out by this layer, so that the records which carry
// them keep their sizes on a 64-bit machine. 0 is no window.
using HWND = uint32_t;

// A loaded module (the program or a shared library). Never part of a record.
using HMODULE = void*;

// Bitmap handles are 32-bit numbers like window handles.
using HBITMAP = uint32_t;
