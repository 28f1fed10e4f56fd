// Panels and radio groups.
#pragma once

#include "platform/vcl/StdCtrls.h"

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut value) { FBevelOuter = value; }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut value) { FBevelInner = value; }

private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
};

// A group box with one radio button per item, laid out from the top in one column.
class TRadioGroup : public TWinControl {
public:
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;

  // Changing the items makes the buttons anew (SetItems); the choice is then none.
  const TStringList& Items() const { return FItems; }
  void SetItems(const std::vector<AnsiString>& items);
  // -1: none chosen. Out of range: none.
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t value);
  // The button of an item, nil out of range.
  TRadioButton* Buttons(int32_t index) const;
  // The buttons follow.
  void SetEnabled(bool value) override;
  // OnClick (TControl) runs when a button changes the choice.

private:
  void ButtonClick(TObject* sender);

  TStringList FItems;
  std::vector<TRadioButton*> FButtons;
  int32_t FItemIndex = -1;
  bool FUpdating = false;
};
