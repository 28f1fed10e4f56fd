/*
 * Runs the application's forms, its message loop, exception reports, hints and cursors. Closing
 * goes through CloseQuery and OnClose: Close applies the chosen action itself, but for a modal
 * form it only sets the result, and ShowModal's loop then calls CloseModal. Freeing is put off by
 * posting CM_RELEASE, which comes back through Dispatch and deletes the form. Application and
 * Screen are globals that exist between FormsInitialization and FormsFinalization.
 */
#include "platform/vcl/Forms.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/winapi/UserAgent.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

void FormsInitialization() {
  Screen = new TScreen;
  Application = new TApplication;
}

void FormsFinalization() {
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

void HandleApplicationException(TObject* sender) {
  // A bare throw passes on the exception being handled, so this function may only be called from
  // inside a catch block.
  if (Application == nullptr)
    throw;
  Application->HandleException(sender);
}

TCustomForm* GetParentForm(TControl* control) {
  while (control != nullptr && control->Parent() != nullptr)
    control = control->Parent();
  return dynamic_cast<TCustomForm*>(control);
}

// --- TCustomForm ---

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FFont(new TFont) {
  // Controls start visible, but a form stays hidden until Show, and ShowModal refuses a form that
  // is already visible.
  TControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  // The handler still finds the child controls and the window, which go later in ~TWinControl.
  if (OnDestroy)
    OnDestroy(this);
  delete FFont;
}

void TCustomForm::DoCreate() {
  if (OnCreate)
    OnCreate(this);
}

// The frame of each border style: left, top (with the title bar), right, bottom.
RECT TCustomForm::FrameSize() const {
  switch (FBorderStyle) {
  case bsNone:
    return RECT{0, 0, 0, 0};
  case bsSingle:
  case bsDialog:
    return RECT{3, 34, 3, 3};
  case bsToolWindow:
    return RECT{3, 21, 3, 3};
  case bsSizeToolWin:
    return RECT{4, 22, 4, 4};
  case bsSizeable:
  default:
    return RECT{4, 34, 4, 4};
  }
}

int32_t TCustomForm::ClientWidth() const {
  const RECT frame = FrameSize();
  // A sizeable form of 320 by 240 has a client area of 320 - 4 - 4 = 312 by 240 - 34 - 4 = 202.
  return Width() - frame.left - frame.right;
}

int32_t TCustomForm::ClientHeight() const {
  const RECT frame = FrameSize();
  return Height() - frame.top - frame.bottom;
}

void TCustomForm::SetClientWidth(int32_t value) {
  const RECT frame = FrameSize();
  SetWidth(value + frame.left + frame.right);
}

void TCustomForm::SetClientHeight(int32_t value) {
  const RECT frame = FrameSize();
  SetHeight(value + frame.top + frame.bottom);
}

// The form's own position is taken as a screen position, so no parent's origin is added.
POINT TCustomForm::ClientOrigin() const {
  const RECT frame = FrameSize();
  return POINT{Left() + frame.left, Top() + frame.top};
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  // The client size is read with the old frame and set again with the new one, so the outer size
  // changes instead. Going from bsSizeable to bsNone turns 320 by 240 into 312 by 202.
  const int32_t width = ClientWidth();
  const int32_t height = ClientHeight();
  FBorderStyle = value;
  SetClientWidth(width);
  SetClientHeight(height);
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // CreateWnd treats WndParent as the owner once WS_CHILD is gone, so the application's window
  // owns the form.
  params.Style &= ~WS_CHILD;
  params.Style |= WS_POPUP;
  params.WndParent = Application != nullptr ? Application->Handle() : 0;
}

void TCustomForm::Show() {
  // The form is centred only at its first showing, so a later position is kept. On a screen 1024
  // wide, a form of 320 starts at (1024 - 320) / 2 = 352.
  if (!FPlaced) {
    FPlaced = true;
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
        FPosition == poMainFormCenter || FPosition == poOwnerFormCenter)
      SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2,
                (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(), Height());
  }
  HandleNeeded();
  SetVisible(true);
}

void TCustomForm::VisibleChanged() {
  if (Visible()) {
    if (OnShow)
      OnShow(this);
  } else if (OnHide) {
    OnHide(this);
  }
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || FModal)
    throw EInvalidOperation("Cannot make a visible window modal");
  FModal = true;
  // Reset before Show, so that a result set by the OnShow handler counts and ends the loop on its
  // first round.
  FModalResult = mrNone;
  try {
    Show();
    for (;;) {
      Application->ProcessMessages();
      if (FModalResult != mrNone) {
        // CloseModal sets the result back to mrNone when the closing is refused, and the loop then
        // goes on.
        CloseModal();
        if (FModalResult != mrNone)
          break;
        continue;
      }
      // Nobody there, or nobody doing anything more: the window ends as cancelled, so that a
      // modal loop never waits for ever.
      UserAgent* agent = CurrentUserAgent();
      MSG msg;
      if (agent == nullptr || !agent->WaitModal(Handle()) ||
          !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
        // This way out skips CloseModal, so neither OnCloseQuery nor OnClose can hold the form
        // open.
        FModalResult = mrCancel;
        break;
      }
    }
  } catch (...) {
    FModal = false;
    Hide();
    throw;
  }
  FModal = false;
  Hide();
  return FModalResult;
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    if (OnClose)
      OnClose(this, action);
  }
  if (action == caNone)
    FModalResult = mrNone;
  else if (action == caFree)
    Release();
}

void TCustomForm::Close() {
  // The loop in ShowModal sees the result and asks the closing questions itself; asking here too
  // would run the handlers twice.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery())
    return;
  TCloseAction action = caHide;
  if (OnClose)
    OnClose(this, action);
  if (action == caHide || action == caMinimize)
    Hide();
  else if (action == caFree)
    Release();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery)
    OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Release() {
  if (FReleasing)
    return;
  // One CM_RELEASE is enough, since the first deletes the form. It is posted because the caller
  // may be one of the form's own handlers, and Handle() makes a window if there is none to receive
  // it.
  FReleasing = true;
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

bool TCustomForm::DialogKey(WPARAM key) {
  // The first visible and enabled button that the key presses, in the order of the controls.
  std::vector<TWinControl*> pending{this};
  while (!pending.empty()) {
    TWinControl* container = pending.back();
    pending.pop_back();
    for (int32_t i = container->ControlCount() - 1; i >= 0; --i) {
      auto* control = dynamic_cast<TWinControl*>(container->Controls(i));
      // A hidden container is not searched, so the buttons inside it cannot be pressed by a key.
      if (control == nullptr || !control->Visible())
        continue;
      auto* button = dynamic_cast<TButton*>(control);
      if (button != nullptr && button->Enabled() &&
          (key == VK_ESCAPE ? button->Cancel() : button->Default())) {
        button->Click();
        return true;
      }
      pending.push_back(control);
    }
  }
  return false;
}

void TCustomForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
  case WM_CLOSE:
    Close();
    return;
  case CM_RELEASE:
    // No member may be touched after this, hence the immediate return.
    delete this;
    return;
  case CM_DIALOGKEY:
    message.Result = DialogKey(message.WParam) ? 1 : 0;
    return;
  default:
    TWinControl::Dispatch(message);
  }
}

// --- TApplication ---

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
    DispatchMessage(&msg);
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
  return ::MessageBox(FHandle, text.c_str(), caption.empty() ? FTitle.c_str() : caption.c_str(),
                      flags);
}

void TApplication::HandleException(TObject* sender) {
  try {
    // Rethrown so that the catch clauses can sort it by type. EAbort ends silently, and a
    // std::exception is wrapped so that OnException receives an Exception in both cases.
    throw;
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException)
      OnException(sender, e);
    else
      ShowException(e);
  } catch (std::exception& e) {
    Exception wrapped(e.what());
    if (OnException)
      OnException(sender, wrapped);
    else
      ShowException(wrapped);
  }
}

void TApplication::ShowException(const Exception& e) {
  // The cast below makes bytes from 0x80 up compare as large values, so text ending in one also
  // gets the full stop.
  AnsiString text = e.Message;
  // The platform ends a message with a full stop unless it ends in punctuation already.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
    text += '.';
  MessageBox(text, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::ActivateHint(POINT cursorPos) {
  FHint.reset();
  TControl* control = Mouse.Control();
  if (control == nullptr)
    return;
  THintInfo info;
  info.HintControl = control;
  info.CursorPos = control->ScreenToClient(cursorPos);
  info.CursorRect = control->ClientRect();
  info.HintPos = POINT{cursorPos.x, cursorPos.y + GetSystemMetrics(SM_CYCURSOR) / 2};
  info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);
  const AnsiString& hint = control->Hint();
  // The hint shown is the part before the bar: "Save|Saves the file" gives "Save". Without a bar,
  // find returns npos and the whole text is taken.
  info.HintStr = hint.substr(0, hint.find('|'));
  // The control receives a pointer to info and may change it, so the text is tested after the
  // call.
  if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0 &&
      !info.HintStr.empty())
    FHint = info;
}

// --- TScreen ---

TScreen::TScreen() : TComponent(nullptr) {
  FDefaultCursor = LoadCursor(nullptr, IDC_ARROW);
  const std::pair<TCursor, const char*> standard[] = {
      {crArrow, IDC_ARROW},    {crCross, IDC_CROSS}, {crIBeam, IDC_IBEAM},
      {crHourGlass, IDC_WAIT}, {crNo, IDC_NO},       {crSizeAll, IDC_SIZEALL},
      {crHandPoint, IDC_HAND}};
  FCursors[crDefault] = FDefaultCursor;
  for (const auto& [index, name] : standard)
    FCursors[index] = LoadCursor(nullptr, name);
}

TScreen::~TScreen() {
  for (const auto& [index, cursor] : FCursors)
    DestroyCursor(cursor); // the system's own cursors refuse and stay
}

HCURSOR TScreen::Cursors(int32_t index) const {
  auto it = FCursors.find(index);
  return it == FCursors.end() ? FDefaultCursor : it->second;
}

// The table owns its cursors: a replaced one is destroyed, unless the same handle is being set
// again. Zero removes an entry, or brings the arrow back for crDefault, which Cursors returns for
// unknown indexes.
void TScreen::SetCursors(int32_t index, HCURSOR cursor) {
  auto it = FCursors.find(index);
  if (it != FCursors.end()) {
    if (it->second != cursor)
      DestroyCursor(it->second);
    FCursors.erase(it);
  }
  if (index == crDefault) {
    FDefaultCursor = cursor != 0 ? cursor : LoadCursor(nullptr, IDC_ARROW);
    FCursors[crDefault] = FDefaultCursor;
  } else if (cursor != 0) {
    FCursors[index] = cursor;
  }
}

void TScreen::SetCursor(TCursor value) {
  FCursor = value;
  if (value != crDefault)
    ::SetCursor(Cursors(value));
}
