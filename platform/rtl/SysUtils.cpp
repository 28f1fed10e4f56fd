/*
 * Converts text between UTF-8 and code page 1251, fills in message templates, turns floating-point
 * numbers into text and back, and reads the time of day. Both text conversions share one table for
 * the upper 128 bytes, searched by value in one direction and indexed by byte in the other. Assert
 * and StrToFloat build their messages with Format, whose own failure text is concatenated directly
 * and so cannot recurse. FloatToStr and StrToFloat both depend on the global DecimalSeparator, so
 * text written under one setting may be refused under another.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/winapi/SystemTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Unicode code points of the bytes 0x80..0xFF of code page 1251; 0 where the byte is unassigned.
constexpr std::array<char32_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

char EncodeCp1251(char32_t c) {
  if (c < 0x80)
    return static_cast<char>(c);
  // А to я fill the upper half of the code page in order.
  if (c >= 0x0410 && c <= 0x044F)
    return static_cast<char>(0xC0 + (c - 0x0410));
  // The index is the byte's distance from 0x80: U+2116 sits at index 57 and gives 0xB9. The 0 of
  // the unassigned slot cannot match, since values below 0x80 have already returned.
  for (size_t i = 0; i < kCp1251High.size(); ++i)
    if (kCp1251High[i] == c)
      return static_cast<char>(0x80 + i);
  return '?';
}

// Three bytes are enough here, because every value in the table lies below 0x10000.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

[[noreturn]] void FormatError(std::string_view format) {
  throw EConvertError("Format '" + AnsiString(format) + "' invalid or incompatible with argument");
}

} // namespace

void Abort() {
  throw EAbort("Operation aborted");
}

// Arguments are consumed strictly from left to right, and "%%" takes none: "%d%%" with 5 gives
// "5%". Arguments left over at the end are ignored.
AnsiString Format(std::string_view format, std::initializer_list<TFormatArg> args) {
  AnsiString out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= format.size())
      FormatError(format);
    char directive = format[i];
    if (directive == '%') {
      out += '%';
      continue;
    }
    if (arg == args.end())
      FormatError(format);
    if (directive == 'd') {
      // get_if yields null when the variant holds the other type, which turns a mismatch into the
      // format error.
      const auto* value = std::get_if<int64_t>(&arg->Value);
      if (!value)
        FormatError(format);
      out += std::to_string(*value);
    } else if (directive == 's') {
      const auto* value = std::get_if<AnsiString>(&arg->Value);
      if (!value)
        FormatError(format);
      out += *value;
    } else {
      FormatError(format);
    }
    ++arg;
  }
  return out;
}

// Each lead byte supplies the top bits and the sequence length, then every continuation byte adds
// six bits. The bytes D0 96 give 0x10, then 0x416, which is encoded as 0xC6.
AnsiString Cp1251(std::string_view utf8) {
  AnsiString out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = lead;
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07;
      length = 4;
    } else if (lead >= 0x80) {
      length = 0; // a continuation byte or an invalid lead byte
    }
    for (size_t k = 1; k < length; ++k) {
      // The bounds test comes first, so a sequence cut off by the end of the text is treated as
      // broken and not read past.
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    // A broken sequence costs one '?' and its first byte only, so what follows survives.
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    out += EncodeCp1251(c);
    i += length;
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (char ch : ansi) {
    auto byte = static_cast<unsigned char>(ch);
    // Byte 0x98 has no character and maps to 0, which the next line turns into '?'.
    char32_t c = byte < 0x80 ? byte : kCp1251High[byte - 0x80];
    AppendUtf8(out, c ? c : U'?');
  }
  return out;
}

void Assert(bool condition, const char* unit, int line) {
  if (!condition)
    throw EAssertionFailed(Format("Assertion failure (%s, line %d)", {unit, line}));
}

char DecimalSeparator = '.';

AnsiString FloatToStr(double value) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  // The C exponent "E-05" / "E+20" is written "E-5" / "E20".
  std::string text = buffer;
  if (const size_t e = text.find('E'); e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, exponent[0] == '-' || exponent[0] == '+' ? 1 : 0);
    // Strips leading zeros but keeps the last digit: "05" becomes "5". For zeros only, the search
    // returns npos and the minimum falls back to size - 1.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    text = text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
  }
  if (const size_t point = text.find('.'); point != std::string::npos)
    text[point] = DecimalSeparator;
  return text;
}

double StrToFloat(const AnsiString& text) {
  // Quotes the text as passed in, with its surrounding blanks, and leaves the throwing to the
  // caller.
  const auto invalid = [&text]() {
    return EConvertError(Format("'%s' is not a valid floating point value", {text}));
  };
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ')
    ++begin;
  while (end > begin && text[end - 1] == ' ')
    --end;
  // Checked by hand, then read in the C form: the C reader knows no other separator and takes
  // forms ("0x1p3", "inf") that the run-time library refuses.
  std::string plain;
  size_t i = begin;
  const auto isDigit = [&](size_t at) { return at < end && text[at] >= '0' && text[at] <= '9'; };
  if (i < end && (text[i] == '+' || text[i] == '-'))
    plain += text[i++];
  // Counts digits on both sides of the separator, so "5." and ".5" are accepted while a lone
  // separator is not.
  size_t digits = 0;
  for (; isDigit(i); ++i, ++digits)
    plain += text[i];
  if (i < end && text[i] == DecimalSeparator) {
    // Whatever DecimalSeparator is, the copy for strtod gets a point.
    plain += '.';
    for (++i; isDigit(i); ++i, ++digits)
      plain += text[i];
  }
  if (digits == 0)
    throw invalid();
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    plain += 'E';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-'))
      plain += text[i++];
    if (!isDigit(i))
      throw invalid();
    for (; isDigit(i); ++i)
      plain += text[i];
  }
  // Anything unconsumed, such as a second separator or an inner blank, makes the whole text
  // invalid.
  if (i != end)
    throw invalid();
  const double value = std::strtod(plain.c_str(), nullptr);
  // The copy holds only signs, digits, a point and 'E', so infinity can only mean overflow, as
  // with "1E999".
  if (std::isinf(value))
    throw invalid();
  return value;
}

TDateTime Time() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Milliseconds since midnight divided by those in a day: 06:00 gives 21600000 / 86400000 = 0.25.
  // The 60.0 factors keep the arithmetic in double.
  return (((now.wHour * 60.0 + now.wMinute) * 60.0 + now.wSecond) * 1000.0 + now.wMilliseconds) /
         86400000.0;
}
