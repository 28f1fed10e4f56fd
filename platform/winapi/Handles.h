// Windows: handles with a text and an owner. There is no drawing; a window is what the module
// and the host can name, own and label.
#pragma once

#include "platform/winapi/WinDef.h"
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

// A window with a class name, a style and a parent (a child window lies inside its parent; an
// owner only keeps its owned windows on top). Parent and owner must be windows when given.
HWND CreateWindowEx(const char* className, const char* windowName, DWORD style, HWND parent,
                    HWND owner);
// The parent given at creation, 0 for a top-level window.
HWND GetParent(HWND wnd);
// Copies like GetWindowText; an empty name for a window made by CreateWindow.
int GetClassName(HWND wnd, char* buffer, int maxCount);
// Window styles.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_POPUP = 0x80000000;

constexpr int GWL_STYLE = -16;
// GWL_STYLE: the style given at creation. Other indexes answer 0.
LONG GetWindowLong(HWND wnd, int index);
// The next child of Parent after ChildAfter (0: the first), in creation order, whose class and
// text are those given (nil matches any); 0 when none is left.
HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName);

// The procedure of the window and its data; FALSE for no window.
BOOL GetWindowProc(HWND wnd, void** proc, void** data);

// Nothing is drawn: a window only collects the part of it that waits to be painted again.
// A nil rectangle is the whole window (a very large rectangle here).
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
// The bounding rectangle of what waits to be painted, and whether the background is to be
// erased; FALSE (and an empty rectangle) when nothing waits.
BOOL GetUpdateRect(HWND wnd, RECT* rect, BOOL* erase);
// Nothing waits any more.
BOOL ValidateRect(HWND wnd);
