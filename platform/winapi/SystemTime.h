// The time of day. Tests set it: once set, the clock stands at that time until it is set again.
#pragma once

#include "platform/winapi/WinDef.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0; // 0 Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// The clock's time in the local time zone.
void GetLocalTime(SYSTEMTIME* time);
// Stops the clock at Time; nil lets it follow the real clock again. FALSE for a time out of
// range (the date is not checked beyond month 1-12 and day 1-31).
BOOL SetLocalTime(const SYSTEMTIME* time);
