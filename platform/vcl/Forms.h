// The application object of the framework.
#pragma once

#include "platform/rtl/System.h"
#include "platform/winapi/Handles.h"

// In a module the application has no window of its own: it adopts one of the host's, and its
// title is whatever it was last given (it stays when the handle goes back to 0).
class TApplication : public TObject {
public:
  HWND Handle() const { return FHandle; }
  void SetHandle(HWND value) { FHandle = value; }
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }

private:
  HWND FHandle = 0;
  AnsiString FTitle;
};

// Set from the unit's initialisation to its finalisation.
extern TApplication* Application;
void FormsInitialization();
void FormsFinalization();
