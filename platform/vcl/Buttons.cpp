/*
 * Owns its glyph from construction to destruction and forwards clicks only while enabled.
 */
#include "platform/vcl/Buttons.h"

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(new TBitmap) {
  SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() {
  delete FGlyph;
}

void TSpeedButton::Click() {
  if (Enabled())
    TGraphicControl::Click();
}
