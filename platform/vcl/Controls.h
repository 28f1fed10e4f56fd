// Controls: the framework's windows and the pieces drawn inside them. Nothing is drawn; a
// control keeps its place, its texts and its state, and takes the messages of its window.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/Components.h"
#include "platform/vcl/Graphics.h"
#include "platform/winapi/Handles.h"
#include "platform/winapi/Messages.h"

#include <cstdint>
#include <functional>
#include <vector>

// Messages of the framework itself (above every system message).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_DIALOGKEY = CM_BASE + 1; // wParam: the key; Result 1 when taken
constexpr UINT CM_RELEASE = CM_BASE + 2;   // frees the form that receives it
constexpr UINT CM_HINTSHOW = CM_BASE + 3;  // lParam: THintInfo*; Result 0 shows the hint
// A notification reflected from the parent back to the control that sent it.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// The notifications of the common controls.
constexpr int32_t NM_RCLICK = -5;
constexpr int32_t TTN_NEEDTEXTW = -530;
constexpr int32_t TVN_GETINFOTIPA = -413;

// A message as a control's handlers see it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// A set of the keys and buttons held.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;
// The shift state of a mouse message's wParam.
TShiftState MouseShiftState(WPARAM keys);

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAnchors = uint8_t;
constexpr TAnchors akLeft = 0x01;
constexpr TAnchors akTop = 0x02;
constexpr TAnchors akRight = 0x04;
constexpr TAnchors akBottom = 0x08;
enum TDragMode : uint8_t { dmManual, dmAutomatic };

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

struct TMargins {
  int32_t Left = 3;
  int32_t Top = 3;
  int32_t Right = 3;
  int32_t Bottom = 3;
};

class TControl;
class TWinControl;
class TPopupMenu;

// What the application asks of a control before it shows a hint (CM_HINTSHOW).
struct THintInfo {
  TControl* HintControl = nullptr;
  POINT HintPos; // screen
  int32_t HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  RECT CursorRect; // client of the control: the hint goes when the pointer leaves it
  POINT CursorPos; // client of the control
  AnsiString HintStr;
};

class TDragObject : public TObject {};
class TDragControlObject : public TDragObject {
public:
  explicit TDragControlObject(TControl* control) : FControl(control) {}
  TControl* Control() const { return FControl; }

private:
  TControl* FControl;
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WPARAM& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  // Leaves its parent.
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* value);

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int32_t value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int32_t value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int32_t value) { SetBounds(FLeft, FTop, FWidth, value); }
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  // The client area: the whole control, except where a frame takes room (forms).
  virtual int32_t ClientWidth() const { return FWidth; }
  virtual int32_t ClientHeight() const { return FHeight; }
  RECT ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }
  // Client coordinates of this control and screen coordinates.
  POINT ClientToScreen(POINT point) const;
  POINT ScreenToClient(POINT point) const;
  // The origin of the client area on the screen.
  virtual POINT ClientOrigin() const;

  // Caption and Text are one value, as in the platform.
  const AnsiString& Caption() const { return FText; }
  void SetCaption(const AnsiString& value) { SetText(value); }
  const AnsiString& Text() const { return FText; }
  virtual void SetText(const AnsiString& value);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool value) { FEnabled = value; }

  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value) { FHint = value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value) { FCursor = value; }
  TAlign Align() const { return FAlign; }
  // An aligned control takes its side (or the rest) of the parent's client area: the parent
  // lays its aligned children out again whenever one of them or its own size changes.
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors value) { FAnchors = value; }
  TMargins& Margins() { return FMargins; }
  const TMargins& Margins() const { return FMargins; }
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* value) { FPopupMenu = value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode value) { FDragMode = value; }

  // Runs OnClick.
  virtual void Click();

  // Marks the control for painting again. Nothing is drawn: Repaint paints at once, which
  // here only counts the paintings, so tests can see that a control was brought up to date.
  void Invalidate();
  void Repaint();
  int32_t PaintCount() const { return FPaintCount; }

  // Messages: WndProc is the window procedure of the control, Dispatch the place where a
  // control handles the messages it knows; what nobody handles leaves Result 0.
  virtual void WndProc(TMessage& message);
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

  // Drags: begun by a left press of an automatic control or by BeginDrag, ended by EndDrag.
  void BeginDrag();
  void EndDrag(TObject* target, int32_t x, int32_t y);
  bool Dragging() const { return FDragging; }

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

protected:
  friend class TWinControl;

  virtual void Dispatch(TMessage& message);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
  // Runs OnStartDrag, which may supply a drag object.
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DoEndDrag(TObject* target, int32_t x, int32_t y);
  // Changes that a windowed control passes on to its window.
  virtual void TextChanged() {}
  virtual void VisibleChanged() {}
  // The size or place has changed.
  virtual void Resized() {}

private:
  TWinControl* FParent = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  AnsiString FText;
  bool FVisible = true;
  bool FEnabled = true;
  AnsiString FHint;
  bool FShowHint = false;
  TCursor FCursor = crDefault;
  TAlign FAlign = alNone;
  TAnchors FAnchors = akLeft | akTop;
  TMargins FMargins;
  TPopupMenu* FPopupMenu = nullptr;
  TDragMode FDragMode = dmManual;
  bool FDragging = false;
  TDragObject* FDragObject = nullptr;
  bool FOwnDragObject = false;
  bool FLeftPressed = false;
  int32_t FPaintCount = 0;
};

// The parameters a windowed control is created with.
struct TCreateParams {
  AnsiString Caption;
  AnsiString WinClassName;
  DWORD Style = 0;
  // A child control: its parent's window; a form: the window that owns it.
  HWND WndParent = 0;
};

// A control with a window of its own. The window is made when it is first needed (for a child,
// inside its parent's) and goes with the control.
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
  // Frees the child controls, then the window.
  ~TWinControl() override;

  void SetParent(TWinControl* value) override;

  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded() { Handle(); }
  // Destroys the window, when there is one, and makes it again.
  void RecreateWnd();

  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  TControl* Controls(int32_t index) const { return FControls.at(index); }
  // The visible and enabled child that is not windowed and lies under the point (client
  // coordinates), or nil.
  TControl* ControlAtPos(POINT point) const;
  // The windowed children in tab order.
  int32_t TabOrder() const;
  void SetTabOrder(int32_t value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }
  const std::vector<TWinControl*>& TabList() const { return FTabList; }

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

protected:
  friend class TControl;

  virtual void CreateParams(TCreateParams& params);
  // Makes the window from the parameters; the handles of windowed children follow.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  void Dispatch(TMessage& message) override;
  virtual void KeyDown(WPARAM& key, TShiftState shift);
  virtual void KeyUp(WPARAM& key, TShiftState shift);
  virtual void KeyPress(char& key);
  void TextChanged() override;
  void Resized() override { AlignControls(); }
  // Lays the aligned children out: top, bottom, left and right ones in the order of the
  // children, each taking its side of what is left, then the client-aligned ones the rest.
  void AlignControls();

private:
  static LRESULT MainWndProc(void* data, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void NotifyMessage(TMessage& message);

  HWND FHandle = 0;
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  bool FAligning = false;
};

// A control without a window, drawn on its parent's (labels, speed buttons).
class TGraphicControl : public TControl {
public:
  using TControl::TControl;
};

// A windowed control that draws itself.
class TCustomControl : public TWinControl {
public:
  using TWinControl::TWinControl;
};

// The mouse pointer, and the control that took the last mouse message (where a hint shows).
class TMouse {
public:
  POINT CursorPos() const;
  void SetCursorPos(POINT value);
  TControl* Control() const { return FControl; }

private:
  friend class TControl;
  TControl* FControl = nullptr;
};
extern TMouse Mouse;

// The application's handling of the exception being caught (Forms): called from inside a
// catch block.
void HandleApplicationException(TObject* sender);

// The control of a posted or sent message's window, or nil.
TWinControl* FindControl(HWND wnd);
