// A shared pen and brush, the nine halftone pattern bitmaps and the name tables of pen styles,
// pen modes, brush styles, font pitches and named colours.
#pragma once

#include "platform/vcl/Graphics.h"

#include <array>
#include <cstdint>

// Made at load with the platform's defaults, owned by the unit.
extern TPen* DefaultPen;
extern TBrush* DefaultBrush;
// Element n - 2 holds the 8 x 8 one-bit pattern "HOLLOW_n", n = 2 to 10.
extern std::array<TBitmap*, 9> HollowBitmaps;
// Bitmaps made by CreateBitmap and not yet given back to FreeBitmap.
extern int32_t BitmapCount;
// A graphic object lent out with an in-use flag; nothing in the module sets them.
extern TObject* SharedGraphicObject;
extern bool SharedGraphicObjectInUse;

TBitmap* CreateBitmap();
void FreeBitmap(TBitmap* bitmap);
// A missing pattern resource raises EResNotFound.
void LoadHollowBitmaps();
void FreeHollowBitmaps();
// The shared object only stops being in use; any other object is freed.
void ReleaseGraphicObject(TObject* obj);

// Indexed by the platform enumeration's ordinal value.
extern const std::array<const char*, 9> PenStyleNames;
extern const std::array<const char*, 16> PenModeNames;
extern const std::array<const char*, 8> BrushStyleNames;
extern const std::array<const char*, 3> FontPitchNames;

// A lower-case name and its colour: for the 140 web colours 0xRRGGBB (red in bits 16 to 23),
// for the 28 system-colour keywords the platform's system colour of the same role.
struct TNamedColor {
  const char* Name;
  int32_t Color;
};
extern const std::array<TNamedColor, 168> ColorNames;

void GraphicUtilsInitialization();
void GraphicUtilsFinalization();
