// The standard controls: buttons, check boxes, radio buttons, group boxes, labels and edits.
#pragma once

#include "platform/vcl/Controls.h"

// Clicked by BM_CLICK, by a left press and release, or by the dialog keys of its form.
class TButtonControl : public TWinControl {
public:
  using TWinControl::TWinControl;

  // What BM_GETCHECK answers: a push button is never checked.
  virtual LRESULT CheckState() const { return BST_UNCHECKED; }

protected:
  void Dispatch(TMessage& message) override;
};

class TButton : public TButtonControl {
public:
  explicit TButton(TComponent* AOwner);

  // Enter presses the default button of the form, Esc its cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }

  // The form takes the button's modal result first, then OnClick runs; a disabled button
  // does nothing.
  void Click() override;

private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
  explicit TCheckBox(TComponent* AOwner);

  bool Checked() const { return FState == cbChecked; }
  // Runs OnClick when the state changes.
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState value);
  bool AllowGrayed() const { return FAllowGrayed; }
  LRESULT CheckState() const override;
  void SetAllowGrayed(bool value) { FAllowGrayed = value; }

  // Toggles (through grayed when allowed); a disabled box does nothing.
  void Click() override;

private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

class TRadioButton : public TButtonControl {
public:
  explicit TRadioButton(TComponent* AOwner);

  bool Checked() const { return FChecked; }
  // Checking unchecks the other radio buttons of the same parent and runs OnClick.
  void SetChecked(bool value);
  LRESULT CheckState() const override;

  // Checks the button; a disabled button does nothing.
  void Click() override;

private:
  bool FChecked = false;
};

class TGroupBox : public TWinControl {
public:
  using TWinControl::TWinControl;
};

class TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value) { FAutoSize = value; }

private:
  bool FAutoSize = true;
};

class TEdit : public TWinControl {
public:
  explicit TEdit(TComponent* AOwner);

  // Typing (WM_SETTEXT or WM_CHAR) changes the text and runs OnChange.
  TNotifyEvent OnChange;

protected:
  void TextChanged() override;
  void KeyPress(char& key) override;
};
