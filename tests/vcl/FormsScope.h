// The framework's start-up for one test: the application and the screen live as long as the
// scope, and a user agent installed through it is taken out again at its end.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/UserAgent.h"

class TFormsScope {
public:
  TFormsScope() { FormsInitialization(); }
  ~TFormsScope() {
    SetUserAgent(nullptr);
    FormsFinalization();
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  TFormsScope(const TFormsScope&) = delete;
  TFormsScope& operator=(const TFormsScope&) = delete;
};
