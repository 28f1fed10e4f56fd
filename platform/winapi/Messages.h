// The thread's message queue and the window procedures that receive its messages.
#pragma once

#include "platform/winapi/WinDef.h"

struct MSG {
  HWND hwnd = 0; // 0: a message of the thread, not of a window
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The header of a WM_NOTIFY message, which a control sends to its parent.
struct NMHDR {
  HWND hwndFrom = 0;
  uintptr_t idFrom = 0;
  int32_t code = 0;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_USER = 0x0400;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_CLICK = 0x00F5;
// What BM_GETCHECK answers.
constexpr LRESULT BST_UNCHECKED = 0;
constexpr LRESULT BST_CHECKED = 1;
constexpr LRESULT BST_INDETERMINATE = 2;

// Mouse messages: the keys held in wParam, the client point in lParam (x low, y high word).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr LPARAM MAKELPARAM(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<uint32_t>(x & 0xFFFF));
}
constexpr int GET_X_LPARAM(LPARAM l) {
  return static_cast<int16_t>(l & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM l) {
  return static_cast<int16_t>((l >> 16) & 0xFFFF);
}

// Keys.
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
// WM_KEYDOWN: bit 30 of lParam is set when the key was already down (an auto-repeat).
constexpr LPARAM KF_REPEAT_BIT = LPARAM{1} << 30;

// A window procedure, with the data that was registered beside it.
using WNDPROC = LRESULT (*)(void* data, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The procedure that receives the window's messages; nil: the window takes messages and does
// nothing with them.
BOOL SetWindowProc(HWND wnd, WNDPROC proc, void* data);

// Calls the window's procedure at once; 0 for no window.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Appends to the queue of the calling thread. FALSE for a window handle that is no window;
// 0 posts a message of the thread.
BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// The first queued message for Wnd (0: any) whose number lies in [MsgFilterMin, MsgFilterMax]
// (both 0: any number), in the order posted. FALSE when there is none.
BOOL PeekMessage(MSG* msg, HWND wnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg);

// Hands the message to its window's procedure. A window destroyed since the message was posted
// gets nothing; a message of the thread goes nowhere (0).
LRESULT DispatchMessage(const MSG* msg);
