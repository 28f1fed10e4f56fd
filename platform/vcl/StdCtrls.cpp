/*
 * Turns window messages into clicks, check states and text for the standard controls.
 * TButtonControl routes mouse, space and BM_CLICK messages to the virtual Click, which the button
 * classes override. The state setters call TButtonControl::Click directly, since the virtual one
 * would toggle a check box again.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"

void TButtonControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
  case BM_CLICK:
    Click();
    return;
  case BM_GETCHECK:
    message.Result = CheckState();
    return;
  case WM_LBUTTONUP: {
    // The base handles the release first; a release outside the client area then counts as no
    // click.
    TWinControl::Dispatch(message);
    const POINT point{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    if (PtInRect(ClientRect(), point))
      Click();
    return;
  }
  case WM_CHAR:
    if (message.WParam == VK_SPACE) {
      Click();
      return;
    }
    break;
  default:
    break;
  }
  TWinControl::Dispatch(message);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

void TButton::Click() {
  if (!Enabled())
    return;
  if (TCustomForm* form = GetParentForm(this))
    form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

LRESULT TCheckBox::CheckState() const {
  return FState == cbChecked ? BST_CHECKED : FState == cbGrayed ? BST_INDETERMINATE : BST_UNCHECKED;
}

void TCheckBox::SetState(TCheckBoxState value) {
  if (value == FState)
    return;
  FState = value;
  TButtonControl::Click();
}

void TCheckBox::Click() {
  if (!Enabled())
    return;
  // With grayed allowed the cycle is unchecked, grayed, checked, unchecked; without it grayed is
  // skipped.
  switch (FState) {
  case cbUnchecked:
    SetState(FAllowGrayed ? cbGrayed : cbChecked);
    break;
  case cbGrayed:
    SetState(cbChecked);
    break;
  case cbChecked:
    SetState(cbUnchecked);
    break;
  }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool value) {
  if (value == FChecked)
    return;
  FChecked = value;
  SetTabStop(value);
  // An unchecked button stops here, so the buttons turned off by the loop below neither run
  // OnClick nor start loops of their own.
  if (!value)
    return;
  if (Parent() != nullptr)
    for (int32_t i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
        other->SetChecked(false);
  TButtonControl::Click();
}

LRESULT TRadioButton::CheckState() const {
  return FChecked ? BST_CHECKED : BST_UNCHECKED;
}

void TRadioButton::Click() {
  if (Enabled())
    SetChecked(true);
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

void TEdit::TextChanged() {
  TWinControl::TextChanged();
  if (OnChange)
    OnChange(this);
}

void TEdit::KeyPress(char& key) {
  // The key goes by reference, so the tests below see what the base left in it.
  TWinControl::KeyPress(key);
  if (key == '\b') {
    if (!Text().empty())
      SetText(Text().substr(0, Text().size() - 1));
  } else if (static_cast<unsigned char>(key) >= 0x20) {
    // The unsigned cast lets in characters from 0x80 up, which a signed char would hold as
    // negative; those below 0x20 are dropped.
    SetText(Text() + key);
  }
}
