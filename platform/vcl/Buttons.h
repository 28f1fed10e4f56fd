// Speed buttons: tool-bar buttons without a window, with a glyph and a hint.
#pragma once

#include "platform/vcl/Controls.h"

class TSpeedButton : public TGraphicControl {
public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  bool Flat() const { return FFlat; }
  void SetFlat(bool value) { FFlat = value; }
  // Owned by the button.
  TBitmap* Glyph() const { return FGlyph; }

  // A disabled button does nothing.
  void Click() override;

private:
  bool FFlat = false;
  TBitmap* FGlyph;
};
