/*
 * Keeps the record of host calls. Record, reached through Enter, logs the call, counts it against
 * the failures planned for that method name, and then answers S_OK, answers a planned result with
 * the host's error set, or throws. FailOnCall and RaiseOnCall fill the plan that Record uses up.
 * The HostArg overloads produce the log's argument texts, the larger ones built from the smaller.
 */
#include "host/HostCalls.h"

#include "platform/rtl/SysUtils.h"

#include <charconv>

HRESULT THostCalls::Record(std::string_view method, AnsiString args) {
  // Logging comes before the failures are looked at, so a call that is made to fail still shows in
  // FCalls.
  if (FLogging)
    FCalls.push_back({AnsiString(method), std::move(args), false});
  if (FFailures.empty())
    return S_OK;
  auto it = FFailures.find(method);
  if (it == FFailures.end())
    return S_OK;
  std::vector<TPlannedFailure>& planned = it->second;
  HRESULT result = S_OK;
  bool raise = false;
  AnsiString raised;
  // Every waiting failure counts the call; the first one due falls, and one due at the same
  // call as another falls at the next call.
  for (auto failure = planned.begin(); failure != planned.end();) {
    // The decrement stands first in the condition, so it runs for each waiting failure even after
    // one has fallen. With two planned for n = 1, the first call brings both to 0 and takes the
    // first; the second call brings the other to -1, which <= 0 still catches.
    if (--failure->CallsLeft <= 0 && result == S_OK && !raise) {
      if (failure->Raises) {
        raise = true;
        raised = failure->Message;
      } else {
        result = failure->Result;
        SetError(failure->Source.empty() ? AnsiString(method) : failure->Source, failure->Message);
      }
      failure = planned.erase(failure);
    } else {
      ++failure;
    }
  }
  // Removing the empty entry lets FFailures become empty again, and Enter then skips Record when
  // logging is off. The throw waits until after this, so a raised failure is already used up.
  if (planned.empty())
    FFailures.erase(it);
  if (raise)
    throw Exception(raised);
  return result;
}

void THostCalls::LogOutgoing(std::string_view method, AnsiString args) {
  if (FLogging)
    FCalls.push_back({AnsiString(method), std::move(args), true});
}

HRESULT THostCalls::Fail(HRESULT hr, std::string_view source, const AnsiString& message) {
  SetError(AnsiString(source), message);
  return hr;
}

void THostCalls::FailOnCall(std::string_view method, int32_t n, const AnsiString& message,
                            HRESULT hr, const AnsiString& source) {
  if (n < 1)
    throw Exception("a planned failure needs a call number from 1");
  FFailures[std::string(method)].push_back({n, message, hr, source});
}

void THostCalls::RaiseOnCall(std::string_view method, int32_t n, const AnsiString& message) {
  if (n < 1)
    throw Exception("a planned failure needs a call number from 1");
  FFailures[std::string(method)].push_back({n, message, S_OK, {}, true});
}

std::vector<AnsiString> THostCalls::CallTexts(std::string_view method) const {
  std::vector<AnsiString> texts;
  for (const THostCall& call : FCalls)
    if (method.empty() || call.Method == method)
      texts.push_back(call.Text());
  return texts;
}

// Unlike in CallTexts, an empty name is no wildcard here.
int32_t THostCalls::CallCount(std::string_view method) const {
  int32_t count = 0;
  for (const THostCall& call : FCalls)
    if (call.Method == method)
      ++count;
  return count;
}

void THostCalls::SetError(const AnsiString& source, const AnsiString& message) {
  FErrorSource = source;
  FErrorMessage = message;
}

AnsiString HostArg(double value) {
  char buffer[32];
  // to_chars writes no terminating zero, so the text is taken up to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return AnsiString(buffer, result.ptr);
}

AnsiString HostArg(int32_t value) {
  return std::to_string(value);
}

AnsiString HostArg(const TR7Rect& rect) {
  return HostArg(rect.X1) + "," + HostArg(rect.Y1) + "," + HostArg(rect.X2) + "," +
         HostArg(rect.Y2);
}

AnsiString HostArg(const TCommandData& cmd) {
  const AnsiString point = HostArg(cmd.X) + "," + HostArg(cmd.Y);
  switch (cmd.Kind) {
  case R7CmdMoveTo:
    return "move " + point;
  case R7CmdLineTo:
    return "line " + point;
  case R7CmdArcTo:
    return "arc " + point + " " + HostArg(cmd.Bulge);
  case R7CmdClose:
    return "close";
  case R7CmdArcClose:
    return "arcclose " + HostArg(cmd.Bulge);
  case R7CmdNone:
    return "none";
  default:
    return "kind " + HostArg(cmd.Kind);
  }
}

AnsiString HostArg(const std::vector<TCommandData>& commands) {
  AnsiString text;
  for (const TCommandData& cmd : commands) {
    if (!text.empty())
      text += ';';
    text += HostArg(cmd);
  }
  return text;
}
