// Windows: handles with a text and an owner. There is no drawing; a window is what the module
// and the host can name, own and label.
#pragma once

#include "platform/winapi/WinTypes.h"

// Answers a new handle, never 0 and never one handed out before; 0 when Owner is given but is
// no window. A nil text is an empty one.
HWND CreateWindow(const char* windowName, HWND owner);
// Only the window itself goes; windows it owns keep their handles.
BOOL DestroyWindow(HWND wnd);
BOOL IsWindow(HWND wnd);

BOOL SetWindowText(HWND wnd, const char* text);
// Copies at most MaxCount - 1 characters and a terminating zero; answers the number copied,
// 0 for no window or a buffer of no size.
int GetWindowText(HWND wnd, char* buffer, int maxCount);
int GetWindowTextLength(HWND wnd);

constexpr UINT GW_OWNER = 4;
// GW_OWNER: the owner given at creation, 0 for none. Other commands answer 0.
HWND GetWindow(HWND wnd, UINT cmd);
