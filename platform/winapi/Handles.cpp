/*
 * Keeps windows as plain records in one process-wide table. Creation checks the owner and parent,
 * stores the record and returns its key; functions that act on one window look its handle up anew
 * at each call and answer FALSE, 0 or an empty text when it is gone. Parent and owner are stored
 * as handles, not pointers, so destroying one leaves a number behind that simply finds nothing.
 * Message sending fetches the procedure registered here.
 */
#include "platform/winapi/Handles.h"

#include "platform/winapi/HandleTable.h"
#include "platform/winapi/Messages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct TWindow {
  std::string Text;
  HWND Owner = 0;
  std::string ClassName;
  DWORD Style = 0;
  HWND Parent = 0;
  // Held untyped: SetWindowProc casts a WNDPROC to it and SendMessage casts it back, so both must
  // agree on the type.
  void* Proc = nullptr;
  void* ProcData = nullptr;
  RECT Update;
  bool UpdateErase = false;
};

// Made once and never destroyed, as the system's own tables are: a module's shut-down at the
// end of the process may still destroy its windows after every static of this library is gone.
THandleTable<TWindow>& Table() {
  static auto* table = new THandleTable<TWindow>;
  return *table;
}

// The pointer holds until that window is erased, as the nodes of a std::map do not move when
// others come and go.
TWindow* Find(HWND wnd) {
  return Table().Find(wnd);
}

int CopyText(const std::string& text, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0)
    return 0;
  // One place is kept for the zero: "Button" with maxCount 4 copies "But" and returns 3.
  const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

} // namespace

HWND CreateWindow(const char* windowName, HWND owner) {
  return CreateWindowEx(nullptr, windowName, 0, 0, owner);
}

HWND CreateWindowEx(const char* className, const char* windowName, DWORD style, HWND parent,
                    HWND owner) {
  // 0 means none and passes. This is checked only at creation, so GetParent may later return a
  // window that has been destroyed.
  if ((owner != 0 && Find(owner) == nullptr) || (parent != 0 && Find(parent) == nullptr))
    return 0;
  TWindow window;
  window.Text = windowName ? windowName : "";
  window.Owner = owner;
  window.ClassName = className ? className : "";
  window.Style = style;
  window.Parent = parent;
  return Table().Add(std::move(window));
}

BOOL DestroyWindow(HWND wnd) {
  return Table().Erase(wnd) ? TRUE : FALSE;
}

BOOL IsWindow(HWND wnd) {
  return Find(wnd) != nullptr ? TRUE : FALSE;
}

BOOL SetWindowText(HWND wnd, const char* text) {
  TWindow* window = Find(wnd);
  if (window == nullptr)
    return FALSE;
  window->Text = text ? text : "";
  return TRUE;
}

int GetWindowText(HWND wnd, char* buffer, int maxCount) {
  const TWindow* window = Find(wnd);
  if (window == nullptr) {
    CopyText("", buffer, maxCount);
    return 0;
  }
  return CopyText(window->Text, buffer, maxCount);
}

int GetWindowTextLength(HWND wnd) {
  const TWindow* window = Find(wnd);
  return window == nullptr ? 0 : static_cast<int>(window->Text.size());
}

HWND GetWindow(HWND wnd, UINT cmd) {
  const TWindow* window = Find(wnd);
  if (window == nullptr || cmd != GW_OWNER)
    return 0;
  return window->Owner;
}

HWND GetParent(HWND wnd) {
  const TWindow* window = Find(wnd);
  return window == nullptr ? 0 : window->Parent;
}

int GetClassName(HWND wnd, char* buffer, int maxCount) {
  const TWindow* window = Find(wnd);
  return CopyText(window == nullptr ? std::string() : window->ClassName, buffer, maxCount);
}

LONG GetWindowLong(HWND wnd, int index) {
  const TWindow* window = Find(wnd);
  if (window == nullptr || index != GWL_STYLE)
    return 0;
  return static_cast<LONG>(window->Style);
}

HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName) {
  const auto& windows = Table().Items();
  // The search goes by number, so a ChildAfter destroyed meanwhile still marks its place: after 5
  // it goes on with the next live handle above 5.
  for (auto it = windows.upper_bound(childAfter); it != windows.end(); ++it) {
    const TWindow& w = it->second;
    if (w.Parent == parent && (className == nullptr || w.ClassName == className) &&
        (windowName == nullptr || w.Text == windowName))
      return it->first;
  }
  return 0;
}

BOOL SetWindowProc(HWND wnd, WNDPROC proc, void* data) {
  TWindow* window = Find(wnd);
  if (window == nullptr)
    return FALSE;
  window->Proc = reinterpret_cast<void*>(proc);
  window->ProcData = data;
  return TRUE;
}

BOOL GetWindowProc(HWND wnd, void** proc, void** data) {
  const TWindow* window = Find(wnd);
  if (window == nullptr)
    return FALSE;
  *proc = window->Proc;
  *data = window->ProcData;
  return TRUE;
}

BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
  TWindow* window = Find(wnd);
  if (window == nullptr)
    return FALSE;
  constexpr LONG kFar = 1 << 30;
  const RECT r = rect != nullptr ? *rect : RECT{-kFar, -kFar, kFar, kFar};
  // An empty rectangle adds nothing, and its erase flag is dropped with it.
  if (IsRectEmpty(r))
    return TRUE;
  RECT& u = window->Update;
  // An empty Update is replaced, since a union with its zero corners would stretch the area to the
  // origin. Otherwise the box grows: (10,10,20,20) and (30,5,40,15) give (10,5,40,20).
  if (IsRectEmpty(u))
    u = r;
  else
    u = RECT{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
             std::max(u.bottom, r.bottom)};
  // Once asked for, erasing stays asked for until ValidateRect.
  window->UpdateErase = window->UpdateErase || erase != FALSE;
  return TRUE;
}

BOOL GetUpdateRect(HWND wnd, RECT* rect, BOOL* erase) {
  const TWindow* window = Find(wnd);
  const bool waits = window != nullptr && !IsRectEmpty(window->Update);
  if (rect != nullptr)
    *rect = waits ? window->Update : RECT{};
  if (erase != nullptr)
    *erase = waits && window->UpdateErase ? TRUE : FALSE;
  return waits ? TRUE : FALSE;
}

BOOL ValidateRect(HWND wnd) {
  TWindow* window = Find(wnd);
  if (window == nullptr)
    return FALSE;
  window->Update = RECT{};
  window->UpdateErase = false;
  return TRUE;
}
