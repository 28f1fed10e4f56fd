#include "platform/vcl/Forms.h"

TApplication* Application = nullptr;

void FormsInitialization() {
  Application = new TApplication;
}

void FormsFinalization() {
  delete Application;
  Application = nullptr;
}
