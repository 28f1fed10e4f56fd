// Bitmaps: pictures the system holds under a handle. There is no device context; a bitmap is
// its size, its colour depth with the colour table, and its pixels.
#pragma once

#include "platform/winapi/WinDef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// BitCount 1, 4 or 8: every pixel is a colour of Palette (at most 2^BitCount entries), 24 or 32:
// any colour. Pixels run row by row from the top, Width * Height of them.
struct TBitmapData {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 24;
  std::vector<COLORREF> Palette;
  std::vector<COLORREF> Pixels;
};

// The palette colour nearest to Colour (the first of equally near ones); Colour itself for a
// bitmap without palette.
COLORREF NearestColour(const TBitmapData& data, COLORREF colour);

// A copy of Data under a new handle (never 0 and never reused); 0 for a size below 0, a depth
// other than 1, 4, 8, 24 and 32, a palette too large or a pixel count that does not match.
// Pixels of a palette depth are brought to their nearest palette colour.
HBITMAP CreateBitmapFromData(const TBitmapData& data);
BOOL GetBitmapData(HBITMAP bitmap, TBitmapData* data);
// Colour is brought to the nearest palette colour. FALSE outside the bitmap.
BOOL SetBitmapPixel(HBITMAP bitmap, int x, int y, COLORREF colour);
// CLR_INVALID outside the bitmap.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF GetBitmapPixel(HBITMAP bitmap, int x, int y);

// Frees a bitmap; FALSE when the handle is none.
BOOL DeleteObject(HBITMAP bitmap);

// The packed form of a device-independent bitmap, as bitmap resources and the BMP file format
// carry it: a 40-byte information header, the colour table, rows bottom-up, each padded to
// four bytes. Only uncompressed pictures are read; False for anything else or a short buffer.
bool ReadPackedDib(const uint8_t* bytes, size_t size, TBitmapData& data);
std::vector<uint8_t> WritePackedDib(const TBitmapData& data);

// The module's bitmap resource of that name, as a new bitmap; 0 when the module has none.
HBITMAP LoadBitmap(HMODULE module, const char* name);
