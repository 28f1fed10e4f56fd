// Building a form's controls in code from its layout: each control gets its name (so it can be
// found by it), its parent, its place and its caption.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

#include <cstdint>

// Caption is UTF-8; the control shows it in code page 1251.
template <class T>
T* MakeControl(TComponent* owner, TWinControl* parent, const char* name, int32_t left, int32_t top,
               int32_t width, int32_t height, const char* caption = "") {
  T* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  control->SetCaption(Cp1251(caption));
  return control;
}

// The frame of the module's dialogs: a fixed dialog border, centred on the screen, the dialog
// font, and the client size.
inline void LayOutDialog(TCustomForm& form, const char* name, const char* caption,
                         int32_t clientWidth, int32_t clientHeight) {
  form.SetName(name);
  form.SetCaption(Cp1251(caption));
  form.SetBorderStyle(bsDialog);
  form.SetClientWidth(clientWidth);
  form.SetClientHeight(clientHeight);
  form.SetPosition(poScreenCenter);
  form.Font()->Name = "MS Sans Serif";
  form.Font()->Height = -11;
}
