// Forms, the application object and the screen.
#pragma once

#include "platform/rtl/System.h"
#include "platform/vcl/Controls.h"
#include "platform/winapi/Handles.h"
#include "platform/winapi/Input.h"

#include <map>
#include <optional>

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormBorderStyle : uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. A form is built in code by its class: the constructor of the class lays
// the controls out and then calls DoCreate, which runs OnCreate.
class TCustomForm : public TWinControl {
public:
  explicit TCustomForm(TComponent* AOwner);
  // Runs OnDestroy.
  ~TCustomForm() override;

  // The outer size holds the frame of the border style around the client area.
  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  void SetClientWidth(int32_t value);
  void SetClientHeight(int32_t value);
  POINT ClientOrigin() const override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  // Keeps the client size.
  void SetBorderStyle(TFormBorderStyle value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  TFont* Font() const { return FFont; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool value) { FKeyPreview = value; }

  // Makes the window (placed by Position the first time) and shows it; OnShow runs when the
  // form becomes visible.
  void Show();
  // Shows the form and serves the queue until its modal result is set. With no user agent, or
  // when the agent does nothing more, the form ends as mrCancel without asking its handlers.
  // EInvalidOperation "Cannot make a visible window modal" for a visible form.
  TModalResult ShowModal();
  // A modal form: ModalResult := mrCancel (the modal loop then asks OnCloseQuery and OnClose).
  // Otherwise OnCloseQuery, then OnClose with caHide: caHide hides, caFree releases, caNone
  // keeps the form as it is.
  void Close();
  // OnCloseQuery's answer, True when it is not assigned.
  virtual bool CloseQuery();
  // Frees the form from the queue, once its handlers have returned.
  void Release();
  bool Modal() const { return FModal; }

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }

  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* value) { FActiveControl = value; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

protected:
  // Runs OnCreate: the last step of a form class's constructor.
  void DoCreate();
  // The owner window of a form is the application's window.
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void VisibleChanged() override;

private:
  RECT FrameSize() const;
  void CloseModal();
  bool DialogKey(WPARAM key);

  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TFont* FFont;
  bool FKeyPreview = false;
  bool FModal = false;
  bool FPlaced = false;
  bool FReleasing = false;
  TModalResult FModalResult = mrNone;
  TWinControl* FActiveControl = nullptr;
};

class TForm : public TCustomForm {
public:
  using TCustomForm::TCustomForm;
};

// The form the control lies on, or nil.
TCustomForm* GetParentForm(TControl* control);

using TExceptionEvent = std::function<void(TObject* Sender, Exception& E)>;

// In a module the application has no window of its own: it adopts one of the host's, and its
// title is whatever it was last given (it stays when the handle goes back to 0).
class TApplication : public TComponent {
public:
  TApplication() : TComponent(nullptr) {}

  HWND Handle() const { return FHandle; }
  void SetHandle(HWND value) { FHandle = value; }
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }

  // Dispatches every message waiting in the thread's queue, those posted meanwhile included.
  void ProcessMessages();
  // The system's message box over the application window, with the title as default caption.
  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);
  // The framework's handling of the exception being caught (call it inside a catch block):
  // nothing for EAbort; OnException when assigned; otherwise the message in a message box.
  void HandleException(TObject* sender);
  void ShowException(const Exception& e);

  // Asks the control that took the last mouse message for its hint at the screen point; when
  // the control agrees (CM_HINTSHOW answers 0) and there is a text, the hint is shown.
  void ActivateHint(POINT cursorPos);
  void CancelHint() { FHint.reset(); }
  // The hint shown, if any.
  const std::optional<THintInfo>& ShownHint() const { return FHint; }

  TExceptionEvent OnException;

private:
  HWND FHandle = 0;
  AnsiString FTitle;
  std::optional<THintInfo> FHint;
};

// The screen: its size and the cursors of the framework, by index.
class TScreen : public TComponent {
public:
  // Loads the system's standard cursors.
  TScreen();
  // Destroys the cursors it holds.
  ~TScreen() override;

  int32_t Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  int32_t Height() const { return GetSystemMetrics(SM_CYSCREEN); }

  // The cursor at Index; the default cursor for an index that holds none.
  HCURSOR Cursors(int32_t index) const;
  // Takes the cursor over and destroys the one held at Index; 0 removes the entry, so the index
  // shows the default cursor (for crDefault itself, 0 puts the system arrow back).
  void SetCursors(int32_t index, HCURSOR cursor);
  // The cursor the whole application shows; crDefault: each control's own.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);

private:
  std::map<int32_t, HCURSOR> FCursors;
  HCURSOR FDefaultCursor = 0;
  TCursor FCursor = crDefault;
};

// Set from the unit's initialisation to its finalisation.
extern TApplication* Application;
extern TScreen* Screen;
void FormsInitialization();
// Frees the application (and the forms it owns), then the screen.
void FormsFinalization();
