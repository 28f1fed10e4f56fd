// The message of the exception of class E that an action raises, for comparing texts in tests.
#pragma once

#include "platform/rtl/SysUtils.h"

// "<no exception>" when the action raises nothing, so a comparison with the expected text fails.
template <class E> AnsiString MessageOf(auto&& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message;
  }
  return "<no exception>";
}
