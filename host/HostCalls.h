// What the substitute host keeps about the calls it serves: a log, the failures that tests plan
// for a method's n-th call, and the host's last error as its error interface reports it. The
// host and every object it hands out share one of these, so the record stays whole whichever
// object the module calls.
#pragma once

#include "host/ProjectData.h"
#include "platform/com/Com.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One call that reached the host, or (Outgoing) one that the host made into an add-on.
struct THostCall {
  // Interface and method, "IR7MapObjects.GetShapes"; for an outgoing call the method alone.
  AnsiString Method;
  // The arguments as text, "O1" or "7,1,move 0,0;line 1,1".
  AnsiString Args;
  bool Outgoing = false;

  // "IR7MapObjects.GetShapes(O1)".
  AnsiString Text() const { return Method + "(" + Args + ")"; }
};

class THostCalls : public TObject {
public:
  // Logs the call and counts it for the planned failures. When one falls on it, the host's
  // error becomes that failure's text and its result is answered; otherwise S_OK.
  HRESULT Enter(std::string_view method, AnsiString args = {}) {
    return Enter(method, [&args] { return std::move(args); });
  }
  // The same for arguments whose text costs more than the call itself (a contour's commands):
  // MakeArgs runs only when the call is logged or a failure is planned.
  template <class MakeArgs>
  requires std::is_invocable_r_v<AnsiString, MakeArgs&> HRESULT Enter(std::string_view method,
                                                                      MakeArgs&& makeArgs) {
    if (OnCall)
      OnCall(method);
    // Inline up to here: a run without log and planned failures makes a call per command.
    if (!FLogging && FFailures.empty())
      return S_OK;
    return Record(method, makeArgs());
  }
  void LogOutgoing(std::string_view method, AnsiString args);
  // A failure of the host's own: sets the host's error (Source and Message) and answers HR.
  HRESULT Fail(HRESULT hr, std::string_view source, const AnsiString& message);

  // The N-th call of Method from now on (1: the next one) fails with HR before it does anything
  // else; the host's error then reads Message, with Source or, when that is empty, the method's
  // name. Several planned failures may wait on one method; of two due at the same call, the
  // one planned later falls at the next call.
  void FailOnCall(std::string_view method, int32_t n, const AnsiString& message,
                  HRESULT hr = E_FAIL, const AnsiString& source = {});
  // The N-th call of Method from now on raises Exception(Message) out of the host method, as a
  // host that lets an exception out would (a probe of the module's guards). It counts with the
  // planned failures and sets no error.
  void RaiseOnCall(std::string_view method, int32_t n, const AnsiString& message);
  // Drops the planned failures that have not fallen yet.
  void ClearFailures() { FFailures.clear(); }

  const std::vector<THostCall>& Calls() const { return FCalls; }
  // The texts of the logged calls, of one method only when Method is given.
  std::vector<AnsiString> CallTexts(std::string_view method = {}) const;
  int32_t CallCount(std::string_view method) const;
  void ClearCalls() { FCalls.clear(); }
  // With logging off nothing is logged; planned failures still count their calls.
  void SetLogging(bool logging) { FLogging = logging; }

  // Runs at every call that reaches the host, before anything else: a test acting between the
  // module's host calls.
  std::function<void(std::string_view method)> OnCall;

  void SetError(const AnsiString& source, const AnsiString& message);
  const AnsiString& ErrorSource() const { return FErrorSource; }
  const AnsiString& ErrorMessage() const { return FErrorMessage; }

private:
  // Enter's logging and planned failures.
  HRESULT Record(std::string_view method, AnsiString args);

  struct TPlannedFailure {
    int32_t CallsLeft;
    AnsiString Message;
    HRESULT Result;
    AnsiString Source;
    bool Raises = false;
  };

  std::vector<THostCall> FCalls;
  std::map<std::string, std::vector<TPlannedFailure>, std::less<>> FFailures;
  bool FLogging = true;
  AnsiString FErrorSource;
  AnsiString FErrorMessage;
};

// Argument texts of the log. Numbers in their shortest exact form.
AnsiString HostArg(double value);
AnsiString HostArg(int32_t value);
AnsiString HostArg(const TR7Rect& rect);
// "move 1,2", "line 3,4", "arc 5,6 0.5", "close", "arcclose -1", "none"; "kind 9" otherwise.
AnsiString HostArg(const TCommandData& cmd);
// The commands joined by ';'.
AnsiString HostArg(const std::vector<TCommandData>& commands);
