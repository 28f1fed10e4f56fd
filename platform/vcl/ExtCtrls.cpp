/*
 * Gives panels their starting size and keeps a radio group's buttons in step with its items and
 * chosen index. Clicks on the buttons come back through ButtonClick, which updates the index and
 * runs the group's own Click.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
}

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
}

TRadioGroup::~TRadioGroup() {
  FButtons.clear(); // the buttons are child controls and go with them
}

void TRadioGroup::SetItems(const std::vector<AnsiString>& items) {
  // Deleting a button also takes it out of the group's child controls.
  for (TRadioButton* button : FButtons)
    delete button;
  FButtons.clear();
  FItems.Clear();
  FItemIndex = -1;
  const int32_t count = static_cast<int32_t>(items.size());
  // At height 105, three items give (105 - 20) / 3 = 28, with tops at 16, 44 and 72; six would
  // give 14, so 17 is used.
  const int32_t rowHeight = count > 0 ? std::max(17, (Height() - 20) / count) : 0;
  for (int32_t i = 0; i < count; ++i) {
    FItems.Add(items[i]);
    auto* button = new TRadioButton(nullptr);
    button->SetCaption(items[i]);
    button->SetBounds(8, 16 + i * rowHeight, Width() - 16, 17);
    button->SetEnabled(Enabled());
    button->OnClick = [this](TObject* sender) { ButtonClick(sender); };
    button->SetParent(this);
    FButtons.push_back(button);
  }
}

void TRadioGroup::SetItemIndex(int32_t value) {
  if (value < -1 || value >= static_cast<int32_t>(FButtons.size()))
    value = -1;
  // While this is set, ButtonClick ignores clicks raised by SetChecked, so choosing from code does
  // not run OnClick.
  FUpdating = true;
  if (value >= 0)
    FButtons[value]->SetChecked(true);
  else if (FItemIndex >= 0)
    FButtons[FItemIndex]->SetChecked(false);
  FUpdating = false;
  FItemIndex = value;
}

TRadioButton* TRadioGroup::Buttons(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(FButtons.size()))
    return nullptr;
  return FButtons[index];
}

void TRadioGroup::SetEnabled(bool value) {
  TWinControl::SetEnabled(value);
  for (TRadioButton* button : FButtons)
    button->SetEnabled(value);
}

void TRadioGroup::ButtonClick(TObject* sender) {
  if (FUpdating)
    return;
  auto it = std::find(FButtons.begin(), FButtons.end(), sender);
  if (it == FButtons.end() || !(*it)->Checked())
    return;
  FItemIndex = static_cast<int32_t>(it - FButtons.begin());
  Click();
}
