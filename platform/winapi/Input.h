// The mouse pointer: its position on the screen and the cursors it can show; the screen's
// sizes.
#pragma once

#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/WinDef.h"

// The position is the system's, kept here: nobody moves it but SetCursorPos.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
// A screen of 1024 x 768 pixels and cursors of 32 x 32; 0 for other indexes.
int GetSystemMetrics(int index);

// The system's cursors, by their resource numbers in the "#n" form.
inline constexpr const char* IDC_ARROW = "#32512";
inline constexpr const char* IDC_IBEAM = "#32513";
inline constexpr const char* IDC_WAIT = "#32514";
inline constexpr const char* IDC_CROSS = "#32515";
inline constexpr const char* IDC_SIZEALL = "#32646";
inline constexpr const char* IDC_NO = "#32648";
inline constexpr const char* IDC_HAND = "#32649";

// Module nil: one of the system's cursors, the same handle every time. Otherwise a new handle of
// the module's cursor resource of that name. 0 when there is none.
HCURSOR LoadCursor(HMODULE module, const char* name);
// System cursors are shared and stay; FALSE for them and for no cursor.
BOOL DestroyCursor(HCURSOR cursor);

// The cursor the pointer shows; the answer of SetCursor is the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

struct ICONINFO {
  BOOL fIcon = FALSE;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = 0;  // one bit: 1 where the cursor lets the screen show through
  HBITMAP hbmColor = 0; // the picture; the caller deletes both bitmaps
};
BOOL GetIconInfo(HCURSOR cursor, ICONINFO* info);

// A cursor resource: its hot spot (two 16-bit values), the byte size of the picture (32 bits),
// the picture as a packed device-independent bitmap, then the mask in the same form.
std::vector<uint8_t> WriteCursorResource(POINT hotSpot, const TBitmapData& picture,
                                         const TBitmapData& mask);
