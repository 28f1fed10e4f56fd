/*
 * Keeps a tree of controls, opens windows for the ones that need them, and turns window messages
 * into the controls' events. A message enters at MainWndProc and passes through WndProc to
 * Dispatch, which hands it to a windowless child under the pointer, to a key or notification
 * method, or to the shared mouse and drag handling. SetParent links and unlinks controls through
 * InsertControl and RemoveControl, which keep FControls, FTabList and FParent in agreement. A
 * window is made on demand, with those of its windowed children after it, and the children's
 * windows are destroyed first.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Menus.h"
#include "platform/winapi/Input.h"

#include <algorithm>

// Dispatch stores a plain pointer here for the mouse messages it handles, and ~TControl clears it
// when that control goes, so that it does not dangle.
TMouse Mouse;

// Translates just the five flags tested here, so ssAlt and ssDouble are not reported. MK_LBUTTON
// with MK_CONTROL gives 0x08 | 0x04 = 0x0C.
TShiftState MouseShiftState(WPARAM keys) {
  TShiftState shift = 0;
  if (keys & MK_SHIFT)
    shift |= ssShift;
  if (keys & MK_CONTROL)
    shift |= ssCtrl;
  if (keys & MK_LBUTTON)
    shift |= ssLeft;
  if (keys & MK_RBUTTON)
    shift |= ssRight;
  if (keys & MK_MBUTTON)
    shift |= ssMiddle;
  return shift;
}

POINT TMouse::CursorPos() const {
  POINT point;
  GetCursorPos(&point);
  return point;
}

void TMouse::SetCursorPos(POINT value) {
  ::SetCursorPos(value.x, value.y);
}

// CreateWnd registers the control as a TWinControl pointer, so the cast back from void* must name
// that same type. A zero handle, or a window without a procedure, gives null.
TWinControl* FindControl(HWND wnd) {
  void* proc = nullptr;
  void* data = nullptr;
  if (wnd == 0 || !GetWindowProc(wnd, &proc, &data))
    return nullptr;
  return proc != nullptr ? static_cast<TWinControl*>(data) : nullptr;
}

// --- TControl ---

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  BeginDestroy();
  if (Mouse.FControl == this)
    Mouse.FControl = nullptr;
  // A drag may still be running. An object supplied by OnStartDrag is not the control's to free.
  if (FOwnDragObject)
    delete FDragObject;
  SetParent(nullptr);
}

// RemoveControl and InsertControl set FParent themselves. The old parent lets go first, so the
// control is not in two lists at once.
void TControl::SetParent(TWinControl* value) {
  if (value == FParent)
    return;
  if (FParent != nullptr)
    FParent->RemoveControl(this);
  if (value != nullptr)
    value->InsertControl(this);
}

// The setters for a single side or size all come through here. The new values are stored before
// the parent aligns, since AlignControls reads them back, and that pass may call SetBounds on this
// control again.
void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
    return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FParent != nullptr && FAlign != alNone)
    FParent->AlignControls();
  Resized();
}

void TControl::SetAlign(TAlign value) {
  if (value == FAlign)
    return;
  FAlign = value;
  if (FParent != nullptr)
    FParent->AlignControls();
}

// BoundsRect is in the parent's client coordinates, so it can be used directly on the parent's
// window when the control has none of its own.
void TControl::Invalidate() {
  if (auto* windowed = dynamic_cast<TWinControl*>(this); windowed && windowed->HandleAllocated()) {
    ::InvalidateRect(windowed->Handle(), nullptr, TRUE);
  } else if (FParent != nullptr && FParent->HandleAllocated()) {
    const RECT bounds = BoundsRect();
    ::InvalidateRect(FParent->Handle(), &bounds, TRUE);
  }
}

void TControl::Repaint() {
  Invalidate();
  ++FPaintCount;
  if (auto* windowed = dynamic_cast<TWinControl*>(this); windowed && windowed->HandleAllocated())
    ValidateRect(windowed->Handle());
}

// Adds up the offsets towards the top; an override such as the form's ends the climb. For a
// control at (10, 20) in a panel at (5, 5) on a form whose client area starts at (104, 134), the
// result is (119, 159).
POINT TControl::ClientOrigin() const {
  POINT origin{FLeft, FTop};
  if (FParent != nullptr) {
    const POINT parent = FParent->ClientOrigin();
    origin.x += parent.x;
    origin.y += parent.y;
  }
  return origin;
}

POINT TControl::ClientToScreen(POINT point) const {
  const POINT origin = ClientOrigin();
  return POINT{point.x + origin.x, point.y + origin.y};
}

POINT TControl::ScreenToClient(POINT point) const {
  const POINT origin = ClientOrigin();
  return POINT{point.x - origin.x, point.y - origin.y};
}

void TControl::SetText(const AnsiString& value) {
  // Equal text stops here, which also ends the round trip when SetWindowText sends WM_SETTEXT back
  // to the control.
  if (value == FText)
    return;
  FText = value;
  TextChanged();
}

void TControl::SetVisible(bool value) {
  if (value == FVisible)
    return;
  FVisible = value;
  // AlignControls passes over hidden children, so hiding an aligned control gives its room to the
  // others and showing it takes the room back.
  if (FParent != nullptr && FAlign != alNone)
    FParent->AlignControls();
  VisibleChanged();
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
}

void TControl::WndProc(TMessage& message) {
  Dispatch(message);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::Dispatch(TMessage& message) {
  // These three are worked out for every message but mean something only for the mouse cases
  // below. The macros keep the sign, so a position left of or above the control comes out
  // negative.
  const int32_t x = GET_X_LPARAM(message.LParam);
  const int32_t y = GET_Y_LPARAM(message.LParam);
  const TShiftState shift = MouseShiftState(message.WParam);
  switch (message.Msg) {
  case WM_LBUTTONDOWN:
    Mouse.FControl = this;
    FLeftPressed = true;
    if (FDragMode == dmAutomatic)
      BeginDrag();
    MouseDown(mbLeft, shift, x, y);
    break;
  case WM_LBUTTONUP: {
    Mouse.FControl = this;
    // The flag is copied and cleared before any handler runs, so a handler that throws cannot
    // leave the control looking pressed.
    const bool pressed = FLeftPressed;
    FLeftPressed = false;
    if (FDragging)
      EndDrag(nullptr, x, y);
    MouseUp(mbLeft, shift, x, y);
    // A control without a window of its own is clicked by a press and release inside it.
    if (pressed && dynamic_cast<TWinControl*>(this) == nullptr && FEnabled &&
        PtInRect(ClientRect(), POINT{x, y}))
      Click();
    break;
  }
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    Mouse.FControl = this;
    MouseDown(message.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle, shift, x, y);
    break;
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    Mouse.FControl = this;
    MouseUp(message.Msg == WM_RBUTTONUP ? mbRight : mbMiddle, shift, x, y);
    break;
  case WM_MOUSEMOVE:
    Mouse.FControl = this;
    MouseMove(shift, x, y);
    break;
  case WM_CONTEXTMENU:
    if (FPopupMenu != nullptr) {
      FPopupMenu->SetPopupComponent(this);
      FPopupMenu->Popup(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
      message.Result = 1;
    }
    break;
  default:
    break;
  }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp)
    OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove)
    OnMouseMove(this, shift, x, y);
}

// The start handler may put its own object into dragObject. When it leaves null, a
// TDragControlObject is made, and FOwnDragObject records that EndDrag or the destructor has to
// delete it.
void TControl::BeginDrag() {
  if (FDragging)
    return;
  TDragObject* dragObject = nullptr;
  DoStartDrag(dragObject);
  FOwnDragObject = dragObject == nullptr;
  FDragObject = dragObject != nullptr ? dragObject : new TDragControlObject(this);
  FDragging = true;
}

void TControl::EndDrag(TObject* target, int32_t x, int32_t y) {
  if (!FDragging)
    return;
  // Cleared before the handler runs, so an EndDrag called from OnEndDrag returns at once. The drag
  // object itself lives until the handler is done.
  FDragging = false;
  DoEndDrag(target, x, y);
  if (FOwnDragObject)
    delete FDragObject;
  FDragObject = nullptr;
  FOwnDragObject = false;
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag)
    OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int32_t x, int32_t y) {
  if (OnEndDrag)
    OnEndDrag(this, target, x, y);
}

// --- TWinControl ---

TWinControl::~TWinControl() {
  // The order matters: RemoveControl tells a windowed control by dynamic_cast, which no longer
  // succeeds in ~TControl. The children go next, each taking itself out of FControls, without
  // which the loop would not end. The window goes last.
  BeginDestroy();
  // While this is still a windowed control, so the parent's tab list lets it go as well.
  if (Parent() != nullptr)
    Parent()->RemoveControl(this);
  while (!FControls.empty())
    delete FControls.back(); // leaves the list itself
  DestroyWnd();
}

void TWinControl::SetParent(TWinControl* value) {
  if (value == Parent())
    return;
  // A window cannot move between parents here: it is made again inside the new one.
  const bool hadHandle = HandleAllocated();
  if (hadHandle)
    DestroyWnd();
  TControl::SetParent(value);
  if (hadHandle && value != nullptr && value->HandleAllocated())
    HandleNeeded();
}

// FParent is set before the child's window is made, because CreateParams reads Parent() to choose
// the style and the parent window. A new windowed child comes last in the tab order.
void TWinControl::InsertControl(TControl* control) {
  control->FParent = this;
  FControls.push_back(control);
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    FTabList.push_back(windowed);
    if (HandleAllocated())
      windowed->HandleNeeded();
  }
  if (control->Align() != alNone)
    AlignControls();
}

// Each side takes a strip off rest, and the client-aligned children all get the same remainder. In
// a 200 by 100 area, a top child 20 high gets (0, 0, 200, 20), a left child 50 wide gets (0, 20,
// 50, 80), and a client child gets (50, 20, 150, 80). alCustom is not in the list of sides, so
// such children stay where they are.
void TWinControl::AlignControls() {
  // SetBounds on an aligned child calls back into this method; the flag stops that from starting
  // another layout inside this one.
  if (FAligning)
    return;
  FAligning = true;
  RECT rest = ClientRect();
  for (TAlign side : {alTop, alBottom, alLeft, alRight, alClient})
    for (TControl* control : FControls) {
      if (control->Align() != side || !control->Visible())
        continue;
      const int32_t width = rest.right - rest.left;
      const int32_t height = rest.bottom - rest.top;
      switch (side) {
      case alTop:
        control->SetBounds(rest.left, rest.top, width, control->Height());
        // The height is read again after SetBounds, which is virtual, so a size adjusted by an
        // override is the one taken off.
        rest.top += control->Height();
        break;
      case alBottom:
        control->SetBounds(rest.left, rest.bottom - control->Height(), width, control->Height());
        rest.bottom -= control->Height();
        break;
      case alLeft:
        control->SetBounds(rest.left, rest.top, control->Width(), height);
        rest.left += control->Width();
        break;
      case alRight:
        control->SetBounds(rest.right - control->Width(), rest.top, control->Width(), height);
        rest.right -= control->Width();
        break;
      default:
        control->SetBounds(rest.left, rest.top, std::max(width, 0), std::max(height, 0));
        break;
      }
    }
  FAligning = false;
}

void TWinControl::RemoveControl(TControl* control) {
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    windowed->DestroyWnd();
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), windowed), FTabList.end());
  }
  // The search runs from the back because the destructor frees the last child first.
  // std::next(it).base() turns the reverse iterator into a forward one to the same element.
  auto it = std::find(FControls.rbegin(), FControls.rend(), control);
  if (it != FControls.rend())
    FControls.erase(std::next(it).base());
  control->FParent = nullptr;
}

HWND TWinControl::Handle() {
  if (FHandle == 0)
    CreateWnd();
  return FHandle;
}

// The windows of windowed children are destroyed and made again too, so handles fetched earlier,
// theirs included, are no longer valid.
void TWinControl::RecreateWnd() {
  if (!HandleAllocated())
    return;
  DestroyWnd();
  CreateWnd();
}

// An override calls this first and then changes the result, as TCustomForm does to turn a child
// style into a popup.
void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = Caption();
  params.WinClassName = ClassNameOf(*this);
  params.Style = Parent() != nullptr ? WS_CHILD : WS_POPUP;
  if (Visible())
    params.Style |= WS_VISIBLE;
  params.WndParent = Parent() != nullptr ? Parent()->Handle() : 0;
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // WndParent has two meanings: with WS_CHILD it is the window that contains this one, without it
  // the owner.
  const bool child = (params.Style & WS_CHILD) != 0;
  const HWND parent = child ? params.WndParent : 0;
  const HWND owner = child ? 0 : params.WndParent;
  HWND wnd = CreateWindowEx(params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                            parent, owner);
  if (wnd == 0) // an owner that is gone: the window stands alone
    wnd = CreateWindowEx(params.WinClassName.c_str(), params.Caption.c_str(), params.Style, parent,
                         0);
  if (wnd == 0)
    throw EInvalidOperation("Error creating window");
  // FHandle must be set before the children follow: their CreateParams calls Handle() on this
  // control, which would start CreateWnd again while it is zero.
  FHandle = wnd;
  SetWindowProc(wnd, &TWinControl::MainWndProc, this);
  for (TWinControl* child : FTabList)
    child->HandleNeeded();
}

void TWinControl::DestroyWnd() {
  if (FHandle == 0)
    return;
  for (TWinControl* child : FTabList)
    child->DestroyWnd();
  // The procedure is taken off first, so messages caused by the destruction do not reach a control
  // that may be in its destructor.
  SetWindowProc(FHandle, nullptr, nullptr);
  DestroyWindow(FHandle);
  FHandle = 0;
}

// Like the platform's main window procedure: an exception that a handler raises goes to the
// application's handler, so that none leaves through the queue.
LRESULT TWinControl::MainWndProc(void* data, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = static_cast<TWinControl*>(data);
  TMessage message{msg, wParam, lParam, 0};
  try {
    control->WndProc(message);
  } catch (...) {
    // This has to be called inside the catch block, since the handler rethrows the current
    // exception to learn its type.
    HandleApplicationException(control);
  }
  // The control may be gone by now, as after CM_RELEASE, so the result is read from the local
  // message.
  return message.Result;
}

// Without a window there is nothing to pass on; CreateParams takes the caption when one is made.
void TWinControl::TextChanged() {
  if (HandleAllocated())
    SetWindowText(FHandle, Caption().c_str());
}

// Goes from the last child to the first, so of two that overlap the one added later is found.
// Windowed children are passed over because their own windows receive the mouse.
TControl* TWinControl::ControlAtPos(POINT point) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* control = *it;
    if (dynamic_cast<TWinControl*>(control) == nullptr && control->Visible() &&
        control->Enabled() && PtInRect(control->BoundsRect(), point))
      return control;
  }
  return nullptr;
}

int32_t TWinControl::TabOrder() const {
  if (Parent() == nullptr)
    return -1;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

void TWinControl::SetTabOrder(int32_t value) {
  if (Parent() == nullptr)
    return;
  auto& list = Parent()->FTabList;
  // The control is taken out before clamping, so the limit is the length of the shortened list.
  // With three children, 5 becomes 2, the last place, and -1 becomes 0.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  const auto index = static_cast<size_t>(std::clamp<int32_t>(value, 0, int32_t(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void TWinControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
  case WM_SETTEXT:
    SetText(message.LParam != 0 ? reinterpret_cast<const char*>(message.LParam) : "");
    message.Result = 1;
    return;
  case WM_KEYDOWN: {
    // The shortcuts of the control's context menu come before the control's own keys.
    if (PopupMenu() != nullptr && message.WParam < 0x100 &&
        PopupMenu()->IsShortCut(static_cast<TShortCut>(message.WParam)))
      return;
    // KeyDown gets the key by reference. A handler that sets it to 0 has used it up, and the test
    // below then keeps Esc or Enter from the form.
    WPARAM key = message.WParam;
    KeyDown(key, 0);
    // Keys a dialog takes (Esc, Enter) go to the form when the control left them.
    if (key == VK_ESCAPE || key == VK_RETURN) {
      TWinControl* top = this;
      while (top->Parent() != nullptr)
        top = top->Parent();
      top->Perform(CM_DIALOGKEY, key, 0);
    }
    return;
  }
  case WM_KEYUP: {
    WPARAM key = message.WParam;
    KeyUp(key, 0);
    return;
  }
  case WM_CHAR: {
    char key = static_cast<char>(message.WParam);
    KeyPress(key);
    return;
  }
  case WM_NOTIFY:
    NotifyMessage(message);
    return;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_MOUSEMOVE: {
    // A control without a window takes the mouse messages of its part of the parent's window.
    const POINT point{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    if (TControl* control = ControlAtPos(point)) {
      // The child expects its own client coordinates: for a child at (30, 10), the point (35, 12)
      // becomes (5, 2).
      const POINT local{point.x - control->Left(), point.y - control->Top()};
      message.Result = control->Perform(message.Msg, message.WParam, MAKELPARAM(local.x, local.y));
      return;
    }
    break;
  }
  default:
    break;
  }
  TControl::Dispatch(message);
}

// The parent reflects a child's notification back to it, as the platform does.
void TWinControl::NotifyMessage(TMessage& message) {
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header == nullptr)
    return;
  // Only direct windowed children are searched. The HandleAllocated test keeps a zero hwndFrom
  // from matching a child that has no window yet.
  for (TWinControl* child : FTabList)
    if (child->HandleAllocated() && child->FHandle == header->hwndFrom) {
      message.Result = child->Perform(CN_NOTIFY, message.WParam, message.LParam);
      return;
    }
}

void TWinControl::KeyDown(WPARAM& key, TShiftState shift) {
  if (OnKeyDown)
    OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WPARAM& key, TShiftState shift) {
  if (OnKeyUp)
    OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress)
    OnKeyPress(this, key);
}
