// Exceptions, formatting and text helpers of the run-time library.
#pragma once

#include "platform/rtl/System.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <variant>

// Root of every exception the module raises; the message is held in code page 1251.
class Exception : public std::exception {
public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
};

// The silent exception: unwinds without being reported to anybody.
class EAbort : public Exception {
public:
  using Exception::Exception;
};
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
class EListError : public Exception {
public:
  using Exception::Exception;
};
class EStringListError : public Exception {
public:
  using Exception::Exception;
};
class EIntfCastError : public Exception {
public:
  using Exception::Exception;
};
class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};

// Raises EAbort with the run-time library's text "Operation aborted".
[[noreturn]] void Abort();

// One argument of Format: an integer for %d or a string for %s.
class TFormatArg {
public:
  TFormatArg(int v) : Value(static_cast<int64_t>(v)) {}
  TFormatArg(long v) : Value(static_cast<int64_t>(v)) {}
  TFormatArg(long long v) : Value(static_cast<int64_t>(v)) {}
  TFormatArg(unsigned v) : Value(static_cast<int64_t>(v)) {}
  TFormatArg(const char* v) : Value(AnsiString(v)) {}
  TFormatArg(AnsiString v) : Value(std::move(v)) {}

  std::variant<int64_t, AnsiString> Value;
};

// Formats %d (integer) and %s (string) directives and %% in order. A directive whose argument
// is missing or of the other type raises EConvertError, as the run-time library does.
AnsiString Format(std::string_view format, std::initializer_list<TFormatArg> args);

// The fixed Russian texts are written in the sources as UTF-8; this turns them into code page
// 1251. A character that the code page lacks becomes '?'.
AnsiString Cp1251(std::string_view utf8);
// For programs and test output that print for people.
std::string Cp1251ToUtf8(std::string_view ansi);

// Fails an assertion when Condition is false: raises EAssertionFailed with the message
// "Assertion failure (Unit, line Line)".
void Assert(bool condition, const char* unit, int line);

// The decimal separator of float texts both ways; '.' until a program sets another.
extern char DecimalSeparator;
// The general format: the shortest form of at most 15 significant digits, fixed-point unless
// the exponent is below -4 or 15 and above ("1E-5", "1.5E20"), with DecimalSeparator;
// "NAN", "INF" and "-INF" for the values that are not finite.
AnsiString FloatToStr(double value);
// Blanks around, a sign, digits with at most one DecimalSeparator, an optional exponent
// (E or e, a sign, digits). Anything else, a value too large for a double included, raises
// EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const AnsiString& text);

// A point in time as days: the whole part the date, the fraction the time of day.
using TDateTime = double;
// The time of day of the system clock, as a fraction of a day.
TDateTime Time();
