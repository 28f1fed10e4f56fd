/*
 * Holds bitmaps as plain pixel data in a handle table and converts them to and from packed DIB
 * bytes. Pixels are stored as full colours even at palette depths, so creation and SetBitmapPixel
 * bring a colour to the palette first, and only WritePackedDib turns colours back into indices.
 * LoadBitmap runs the whole path in: it finds the resource, decodes it and registers the result
 * under a new handle.
 */
#include "platform/winapi/Bitmaps.h"

#include "platform/winapi/HandleTable.h"
#include "platform/winapi/Resources.h"

#include <cstring>

namespace {

// Never destroyed, like the window table: modules free their bitmaps at their own shut-down.
THandleTable<TBitmapData>& Table() {
  static auto* table = new THandleTable<TBitmapData>;
  return *table;
}

TBitmapData* Find(HBITMAP bitmap) {
  return Table().Find(bitmap);
}

bool HasPalette(uint16_t bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8;
}

bool ValidDepth(uint16_t bitCount) {
  return HasPalette(bitCount) || bitCount == 24 || bitCount == 32;
}

// Checked before data enters the table, so that the pixel calls can index Pixels from Width and
// Height alone. A palette may be shorter than its depth allows but not longer, at most 16 colours
// at 4 bits; at 24 and 32 bits it has to be empty.
bool Valid(const TBitmapData& data) {
  if (data.Width < 0 || data.Height < 0 || !ValidDepth(data.BitCount))
    return false;
  if (HasPalette(data.BitCount) ? data.Palette.size() > (size_t{1} << data.BitCount)
                                : !data.Palette.empty())
    return false;
  return data.Pixels.size() == static_cast<size_t>(data.Width) * static_cast<size_t>(data.Height);
}

// Compares squared distances over red, green and blue; only a strictly smaller one replaces the
// best, so the first of equals wins. An empty palette gives 0, which is no valid index then.
int PaletteIndex(const TBitmapData& data, COLORREF colour) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < data.Palette.size(); ++i) {
    const COLORREF p = data.Palette[i];
    const long dr = long{GetRValue(p)} - GetRValue(colour);
    const long dg = long{GetGValue(p)} - GetGValue(colour);
    const long db = long{GetBValue(p)} - GetBValue(colour);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// Bits are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
size_t RowBytes(int32_t width, uint16_t bitCount) {
  return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
}

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

COLORREF Quad(const uint8_t* p) { // blue, green, red, reserved
  return RGB(p[2], p[1], p[0]);
}

constexpr uint32_t kInfoHeaderSize = 40;

} // namespace

COLORREF NearestColour(const TBitmapData& data, COLORREF colour) {
  if (!HasPalette(data.BitCount) || data.Palette.empty())
    return colour;
  return data.Palette[PaletteIndex(data, colour)];
}

HBITMAP CreateBitmapFromData(const TBitmapData& data) {
  if (!Valid(data))
    return 0;
  TBitmapData copy = data;
  if (HasPalette(copy.BitCount)) {
    // Gives an empty palette one entry, so each pixel has a colour to go to: all become black.
    if (copy.Palette.empty())
      copy.Palette.push_back(RGB(0, 0, 0));
    for (COLORREF& pixel : copy.Pixels)
      pixel = NearestColour(copy, pixel);
  }
  return Table().Add(std::move(copy));
}

BOOL GetBitmapData(HBITMAP bitmap, TBitmapData* data) {
  const TBitmapData* found = Find(bitmap);
  if (found == nullptr || data == nullptr)
    return FALSE;
  *data = *found;
  return TRUE;
}

BOOL SetBitmapPixel(HBITMAP bitmap, int x, int y, COLORREF colour) {
  TBitmapData* data = Find(bitmap);
  if (data == nullptr || x < 0 || y < 0 || x >= data->Width || y >= data->Height)
    return FALSE;
  data->Pixels[static_cast<size_t>(y) * data->Width + x] = NearestColour(*data, colour);
  return TRUE;
}

COLORREF GetBitmapPixel(HBITMAP bitmap, int x, int y) {
  const TBitmapData* data = Find(bitmap);
  if (data == nullptr || x < 0 || y < 0 || x >= data->Width || y >= data->Height)
    return CLR_INVALID;
  return data->Pixels[static_cast<size_t>(y) * data->Width + x];
}

BOOL DeleteObject(HBITMAP bitmap) {
  return Table().Erase(bitmap) ? TRUE : FALSE;
}

bool ReadPackedDib(const uint8_t* bytes, size_t size, TBitmapData& data) {
  // The length is tested before the first read, since the header size is itself in the buffer.
  // Headers longer than 40 bytes pass; their extra bytes are skipped by starting the palette at
  // headerSize.
  if (bytes == nullptr || size < kInfoHeaderSize || ReadU32(bytes) < kInfoHeaderSize)
    return false;
  const uint32_t headerSize = ReadU32(bytes);
  const int32_t width = static_cast<int32_t>(ReadU32(bytes + 4));
  const int32_t rawHeight = static_cast<int32_t>(ReadU32(bytes + 8));
  const uint16_t bitCount = ReadU16(bytes + 14);
  const uint32_t compression = ReadU32(bytes + 16);
  uint32_t colours = ReadU32(bytes + 32);
  // Sides of 2^15 pixels and more are refused, which keeps every size product small.
  constexpr int32_t kLimit = 1 << 15;
  // Refusing large negative heights here also keeps the negation below from overflowing.
  if (width < 0 || width > kLimit || rawHeight <= -kLimit || rawHeight > kLimit ||
      compression != 0 || !ValidDepth(bitCount) || headerSize > size)
    return false;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // A count of 0 stands for the full table, 256 colours at 8 bits. Depths without a palette have
  // their count ignored, so their pixels follow the header directly.
  if (!HasPalette(bitCount))
    colours = 0;
  else if (colours == 0)
    colours = 1u << bitCount;
  else if (colours > (1u << bitCount))
    return false;
  const size_t paletteOffset = headerSize;
  const size_t pixelOffset = paletteOffset + size_t{colours} * 4;
  const size_t rowBytes = RowBytes(width, bitCount);
  // The offset is compared first, because size - pixelOffset would wrap round for a buffer ending
  // within the palette.
  if (pixelOffset > size || size - pixelOffset < rowBytes * static_cast<size_t>(height))
    return false;

  // Filled apart from data, which therefore stays untouched when a bad palette index ends the
  // decoding.
  TBitmapData result;
  result.Width = width;
  result.Height = height;
  result.BitCount = bitCount;
  for (uint32_t i = 0; i < colours; ++i)
    result.Palette.push_back(Quad(bytes + paletteOffset + 4 * i));
  result.Pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* line = bytes + pixelOffset + rowBytes * (topDown ? row : height - 1 - row);
    for (int32_t x = 0; x < width; ++x) {
      COLORREF colour;
      if (HasPalette(bitCount)) {
        const size_t bit = static_cast<size_t>(x) * bitCount;
        // The leftmost pixel is in the highest bits: at 4 bits, pixel 0 has shift 4 and pixel 1
        // has shift 0, both in byte 0.
        const int shift = 8 - bitCount - static_cast<int>(bit % 8);
        const unsigned index = (line[bit / 8] >> shift) & ((1u << bitCount) - 1);
        // The table may be shorter than the depth allows, so an index can point past it.
        if (index >= result.Palette.size())
          return false;
        colour = result.Palette[index];
      } else {
        colour = Quad(line + static_cast<size_t>(x) * (bitCount / 8));
      }
      result.Pixels[static_cast<size_t>(row) * width + x] = colour;
    }
  }
  data = std::move(result);
  return true;
}

std::vector<uint8_t> WritePackedDib(const TBitmapData& data) {
  const bool palette = HasPalette(data.BitCount);
  const size_t rowBytes = RowBytes(data.Width, data.BitCount);
  const uint32_t colours = palette ? static_cast<uint32_t>(data.Palette.size()) : 0;
  std::vector<uint8_t> out;
  out.reserve(kInfoHeaderSize + colours * 4 + rowBytes * data.Height);
  PutU32(out, kInfoHeaderSize);
  PutU32(out, static_cast<uint32_t>(data.Width));
  PutU32(out, static_cast<uint32_t>(data.Height)); // bottom-up
  PutU16(out, 1);                                  // planes
  PutU16(out, data.BitCount);
  PutU32(out, 0); // no compression
  PutU32(out, static_cast<uint32_t>(rowBytes * data.Height));
  PutU32(out, 3780); // 96 pixels per inch, in pixels per metre
  PutU32(out, 3780);
  PutU32(out, colours);
  PutU32(out, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    const COLORREF c = data.Palette[i];
    out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  }
  for (int32_t row = data.Height - 1; row >= 0; --row) {
    // Starts as zeros, which fills the padding and lets palette pixels be or-ed into shared bytes.
    // At 32 bits the fourth byte of a pixel stays 0.
    std::vector<uint8_t> line(rowBytes, 0);
    for (int32_t x = 0; x < data.Width; ++x) {
      const COLORREF c = data.Pixels[static_cast<size_t>(row) * data.Width + x];
      if (palette) {
        const size_t bit = static_cast<size_t>(x) * data.BitCount;
        const int shift = 8 - data.BitCount - static_cast<int>(bit % 8);
        line[bit / 8] |= static_cast<uint8_t>(PaletteIndex(data, c) << shift);
      } else {
        uint8_t* p = line.data() + static_cast<size_t>(x) * (data.BitCount / 8);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

HBITMAP LoadBitmap(HMODULE module, const char* name) {
  HRSRC resource = FindResource(module, name, RT_BITMAP);
  TBitmapData data;
  // ReadPackedDib refuses null bytes, so a null from LoadResource ends here too.
  if (resource == nullptr ||
      !ReadPackedDib(static_cast<const uint8_t*>(LoadResource(module, resource)),
                     SizeofResource(module, resource), data))
    return 0;
  return CreateBitmapFromData(data);
}
