/*
 * Covers the message queue, direct sends, child window lookup and update areas. Posted messages
 * wait in one queue until PeekMessage takes them out and DispatchMessage passes them to the
 * window's procedure, while SendMessage calls the procedure at once. Record stands in as that
 * procedure and notes what arrives. The queue outlives a single test, so each test that posts must
 * leave it empty.
 */
#include "platform/winapi/Messages.h"
#include "platform/winapi/Handles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the window procedure saw, in order of arrival.
struct TReceived {
  HWND Wnd;
  UINT Msg;
  WPARAM WParam;
};

// The data pointer is the vector given to SetWindowProc, which must outlive the windows using it.
// Answering wParam + 1 gives a result that differs from the 0 of a call that reached no procedure.
LRESULT Record(void* data, HWND wnd, UINT msg, WPARAM wParam, LPARAM) {
  static_cast<std::vector<TReceived>*>(data)->push_back(TReceived{wnd, msg, wParam});
  return static_cast<LRESULT>(wParam) + 1;
}

// Removes what is still queued without dispatching it, so no message leaks into the next test.
void Drain() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
  }
}

TEST(Messages, PostedMessagesAreDispatchedInOrderToTheirWindows) {
  std::vector<TReceived> received;
  const HWND a = CreateWindow("a", 0);
  const HWND b = CreateWindow("b", 0);
  SetWindowProc(a, &Record, &received);
  SetWindowProc(b, &Record, &received);
  EXPECT_TRUE(PostMessage(a, WM_USER, 1, 0));
  EXPECT_TRUE(PostMessage(b, WM_USER, 2, 0));
  EXPECT_TRUE(PostMessage(a, WM_CLOSE, 3, 0));
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
    DispatchMessage(&msg);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].Wnd, a);
  EXPECT_EQ(received[1].Wnd, b);
  EXPECT_EQ(received[2].Msg, WM_CLOSE);
  EXPECT_EQ(SendMessage(a, WM_USER, 41, 0), 42); // at once, with the procedure's answer
  DestroyWindow(a);
  DestroyWindow(b);
}

// The queue holds 1 for a, then 2 and 3 for b. The WM_USER filter on b skips to 3 and leaves it
// there; a range of 0 to 0 means no range, so b's oldest, 2, comes next. With no window given, 1
// precedes 3, and 3 is left for Drain.
TEST(Messages, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  const HWND a = CreateWindow("a", 0);
  const HWND b = CreateWindow("b", 0);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_KEYDOWN, 2, 0);
  PostMessage(b, WM_USER, 3, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, b, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessage(&msg, a, 0, 0, PM_REMOVE));
  Drain();
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(Messages, AWindowDestroyedAfterThePostGetsNothing) {
  std::vector<TReceived> received;
  const HWND a = CreateWindow("a", 0);
  SetWindowProc(a, &Record, &received);
  PostMessage(a, WM_USER, 1, 0);
  DestroyWindow(a);
  EXPECT_FALSE(PostMessage(a, WM_USER, 2, 0)); // no window any more
  MSG msg;
  // The message posted before the destruction is still in the queue; it is dispatching that drops
  // it. Record would have answered 2 here, so 0 shows it was not called.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessage(&msg), 0);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
}

TEST(Messages, ChildWindowsAreFoundByClassAndText) {
  const HWND top = CreateWindowEx("TForm", "Dialog", 0, 0, 0);
  const HWND edit = CreateWindowEx("TEdit", "", 0, top, 0);
  const HWND ok = CreateWindowEx("TButton", "OK", 0, top, 0);
  const HWND cancel = CreateWindowEx("TButton", "Cancel", 0, top, 0);
  EXPECT_EQ(GetParent(ok), top);
  // The search starts after the given child, or at the first one for 0, and a null class or text
  // matches anything.
  EXPECT_EQ(FindWindowEx(top, 0, "TButton", nullptr), ok);
  EXPECT_EQ(FindWindowEx(top, ok, "TButton", nullptr), cancel);
  EXPECT_EQ(FindWindowEx(top, 0, nullptr, "Cancel"), cancel);
  EXPECT_EQ(FindWindowEx(top, cancel, nullptr, nullptr), 0u);
  // With no parent the search covers top-level windows, and this edit is a child.
  EXPECT_EQ(FindWindowEx(0, 0, "TEdit", nullptr), 0u);
  char name[16];
  EXPECT_EQ(GetClassName(edit, name, sizeof name), 5);
  EXPECT_STREQ(name, "TEdit");
  EXPECT_EQ(CreateWindowEx("TEdit", "", 0, 999999, 0), 0u); // a parent that is no window
  for (HWND wnd : {edit, ok, cancel, top})
    DestroyWindow(wnd);
}

TEST(Messages, InvalidatedPartsAddUpUntilValidated) {
  const HWND wnd = CreateWindow("w", 0);
  RECT update;
  // Starts as TRUE to show that the call clears it when there is nothing to update.
  BOOL erase = TRUE;
  EXPECT_FALSE(GetUpdateRect(wnd, &update, &erase));
  EXPECT_FALSE(erase);
  const RECT a{0, 0, 10, 10}, b{5, 20, 30, 25};
  InvalidateRect(wnd, &a, FALSE);
  InvalidateRect(wnd, &b, TRUE);
  ASSERT_TRUE(GetUpdateRect(wnd, &update, &erase));
  // The update area is the smallest rectangle around both parts, and one request to erase is
  // enough for the whole.
  EXPECT_EQ(update, (RECT{0, 0, 30, 25}));
  EXPECT_TRUE(erase);
  ValidateRect(wnd);
  EXPECT_FALSE(GetUpdateRect(wnd, &update, nullptr));
  DestroyWindow(wnd);
}

} // namespace
