// Colours, pens, brushes, fonts and bitmaps of the framework.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/WinDef.h"

#include <cstdint>

// 0x00BBGGRR for a plain colour; with the top bit set, the system colour of that index.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

// A system colour becomes the plain colour this system gives it; a plain colour stays.
COLORREF ColorToRGB(TColor color);

enum TPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
  psUserStyle,
  psAlternate
};
enum TPenMode : uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// The graphic objects hold their settings only: nothing here draws.
class TGraphicsObject : public TPersistent {};

class TPen : public TGraphicsObject {
public:
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

class TBrush : public TGraphicsObject {
public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TFont : public TGraphicsObject {
public:
  AnsiString Name = "MS Sans Serif";
  int32_t Height = -11;
  TColor Color = clWindowText;
  TFontPitch Pitch = fpDefault;
};

class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

// A picture held under a bitmap handle of the system. An empty bitmap has no handle.
class TBitmap : public TPersistent {
public:
  TBitmap() = default;
  // Deletes the handle it holds.
  ~TBitmap() override;

  // 0 while empty.
  HBITMAP Handle() const { return FHandle; }
  // Takes the handle over (deleting the one held); 0 empties the bitmap.
  void SetHandle(HBITMAP value);
  // Gives the handle up without deleting it; the bitmap is empty afterwards.
  HBITMAP ReleaseHandle();

  int32_t Width() const;
  int32_t Height() const;
  // Changing the size keeps the pixels that stay inside and makes new ones white.
  void SetWidth(int32_t value) { SetSize(value, Height()); }
  void SetHeight(int32_t value) { SetSize(Width(), value); }
  void SetSize(int32_t width, int32_t height);
  bool Empty() const { return Width() == 0 || Height() == 0; }
  // pfDevice for an empty bitmap. A palette format gets the standard palette of its depth.
  TPixelFormat PixelFormat() const;
  void SetPixelFormat(TPixelFormat value);

  // clNone outside the picture.
  TColor Pixel(int32_t x, int32_t y) const;
  // A palette format keeps the nearest colour of its palette.
  void SetPixel(int32_t x, int32_t y, TColor color);

  // EResNotFound "Resource <name> not found" when the module has no such bitmap.
  void LoadFromResourceName(HMODULE instance, const AnsiString& name);
  // The BMP file format: a 14-byte file header ("BM", the file size, 0, the offset of the
  // pixels), then the packed device-independent bitmap. Reading refuses anything else with
  // EInvalidGraphic "Bitmap image is not valid".
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream);
  // EFOpenError when the file cannot be created or opened.
  void SaveToFile(const AnsiString& fileName) const;
  void LoadFromFile(const AnsiString& fileName);

  // The pixels and their format, empty for an empty bitmap.
  TBitmapData Data() const;
  void SetData(const TBitmapData& data);

  void Assign(TPersistent* source) override;

private:
  HBITMAP FHandle = 0;
  // The depth an empty bitmap takes with its first size.
  uint16_t FEmptyBitCount = 24;
};

class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
