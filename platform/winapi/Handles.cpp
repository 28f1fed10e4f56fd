#include "platform/winapi/Handles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

struct TWindow {
  std::string Text;
  HWND Owner;
};

// Handles count up from 1 and are never reused, so a stale handle stays dead.
struct TWindowTable {
  std::map<HWND, TWindow> Windows;
  HWND LastHandle = 0;
};

TWindowTable& Table() {
  static TWindowTable table;
  return table;
}

TWindow* Find(HWND wnd) {
  auto& windows = Table().Windows;
  auto it = windows.find(wnd);
  return it == windows.end() ? nullptr : &it->second;
}

int CopyText(const std::string& text, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0)
    return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

} // namespace

HWND CreateWindow(const char* windowName, HWND owner) {
  if (owner != 0 && Find(owner) == nullptr)
    return 0;
  auto& table = Table();
  const HWND wnd = ++table.LastHandle;
  table.Windows[wnd] = TWindow{windowName ? windowName : "", owner};
  return wnd;
}

BOOL DestroyWindow(HWND wnd) {
  return Table().Windows.erase(wnd) != 0 ? TRUE : FALSE;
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
