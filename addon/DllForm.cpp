/*
 * Replaces the owner window after TForm has filled in its own parameters.
 */
#include "addon/DllForm.h"

#include "addon/R7AddonD.h"

void TDllForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  if (DllParentWindow != 0)
    params.WndParent = DllParentWindow;
}
