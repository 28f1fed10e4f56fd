/*
 * Stores posted messages in a queue of the calling thread and hands messages to window procedures.
 * PostMessage only stores; PeekMessage copies a match out, and DispatchMessage passes it to
 * SendMessage, which calls the procedure before it returns.
 */
#include "platform/winapi/Messages.h"

#include "platform/winapi/Handles.h"

#include <deque>

namespace {

// Each thread has a queue of its own, as on the real system.
std::deque<MSG>& Queue() {
  thread_local std::deque<MSG> queue;
  return queue;
}

bool Matches(const MSG& msg, HWND wnd, UINT msgFilterMin, UINT msgFilterMax) {
  if (wnd != 0 && msg.hwnd != wnd)
    return false;
  if (msgFilterMin == 0 && msgFilterMax == 0)
    return true;
  return msg.message >= msgFilterMin && msg.message <= msgFilterMax;
}

} // namespace

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  void* proc = nullptr;
  void* data = nullptr;
  // The procedure is looked up at delivery, so a posted message reaches the one registered by
  // then.
  if (!GetWindowProc(wnd, &proc, &data) || proc == nullptr)
    return 0;
  return reinterpret_cast<WNDPROC>(proc)(data, wnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (wnd != 0 && !IsWindow(wnd))
    return FALSE;
  Queue().push_back(MSG{wnd, msg, wParam, lParam});
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND wnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeMsg) {
  auto& queue = Queue();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, wnd, msgFilterMin, msgFilterMax))
      continue;
    *msg = *it;
    // Without PM_REMOVE the next call finds the same message again. Erasing invalidates the
    // iterator, so the loop must end here.
    if (removeMsg & PM_REMOVE)
      queue.erase(it);
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0)
    return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
