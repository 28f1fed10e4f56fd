// The base form of every window of the module.
#pragma once

#include "platform/vcl/Forms.h"

// While the host is connected its main window (DllParentWindow) owns every window made from
// this form; otherwise the framework's default owner stands. The owner is fixed when the window
// is made: a later Connect or Disconnect does not move it.
class TDllForm : public TForm {
public:
  using TForm::TForm;

protected:
  void CreateParams(TCreateParams& params) override;
};
