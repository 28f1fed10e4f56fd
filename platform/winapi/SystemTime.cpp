/*
 * Gives the local time from a fixed setting or from the system clock. SetLocalTime fills or
 * empties one shared optional, and GetLocalTime looks there first.
 */
#include "platform/winapi/SystemTime.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace {

std::optional<SYSTEMTIME>& Fixed() {
  static std::optional<SYSTEMTIME> fixed;
  return fixed;
}

} // namespace

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr)
    return;
  if (Fixed()) {
    *time = *Fixed();
    return;
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // time_t carries whole seconds here, so the milliseconds come from the same clock reading: 12345
  // ms since the epoch gives 345.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(millis);
}

BOOL SetLocalTime(const SYSTEMTIME* time) {
  if (time == nullptr) {
    Fixed().reset();
    return TRUE;
  }
  // A refused time leaves the earlier setting in place.
  if (time->wMonth < 1 || time->wMonth > 12 || time->wDay < 1 || time->wDay > 31 ||
      time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59 || time->wMilliseconds > 999)
    return FALSE;
  Fixed() = *time;
  return TRUE;
}
