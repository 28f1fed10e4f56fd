/*
 * Turns framework colours into plain ones and keeps a picture as a system bitmap handle that can
 * be resized, converted, loaded and saved. A change of size or depth copies the pixels out through
 * Data, alters the copy and hands it to SetData, which builds a new handle and lets SetHandle
 * delete the old one. A value obtained earlier from Handle is therefore stale after such a change.
 * Streams carry the pixels as a packed DIB behind a file header, and the file methods reach the
 * stream methods through a memory stream.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/Components.h"

#include <array>
#include <fstream>
#include <iterator>

namespace {

// This system's colours for the system-colour roles, in index order.
constexpr std::array<COLORREF, 25> kSystemColors = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
    RGB(255, 255, 225)};

// Serves as the whole 4-bit palette and as the first 16 entries of the 8-bit one.
constexpr std::array<COLORREF, 16> kVgaPalette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

std::vector<COLORREF> StandardPalette(uint16_t bitCount) {
  switch (bitCount) {
  case 1:
    return {RGB(0, 0, 0), RGB(255, 255, 255)};
  case 4:
    return {kVgaPalette.begin(), kVgaPalette.end()};
  case 8: {
    std::vector<COLORREF> palette(kVgaPalette.begin(), kVgaPalette.end());
    // Each channel takes the six steps 0, 51, 102, 153, 204 and 255, which adds 216 colours to the
    // 16 above and makes 232.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          palette.push_back(RGB(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                static_cast<uint8_t>(b * 51)));
    // Greys fill the 24 places left, from 8 up to 8 + 23 * 10 = 238, so no value leaves the byte
    // range.
    for (int i = 0; palette.size() < 256; ++i)
      palette.push_back(RGB(static_cast<uint8_t>(8 + i * 10), static_cast<uint8_t>(8 + i * 10),
                            static_cast<uint8_t>(8 + i * 10)));
    return palette;
  }
  // At 24 and 32 bits a pixel holds its colour itself, so there is no palette.
  default:
    return {};
  }
}

uint16_t BitCountOf(TPixelFormat format) {
  switch (format) {
  case pf1bit:
    return 1;
  case pf4bit:
    return 4;
  case pf8bit:
    return 8;
  case pf32bit:
    return 32;
  // pfDevice gets the same depth as pf24bit.
  default:
    return 24;
  }
}

constexpr uint32_t kFileHeaderSize = 14;

[[noreturn]] void InvalidBitmap() {
  throw EInvalidGraphic("Bitmap image is not valid");
}

} // namespace

COLORREF ColorToRGB(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  // The top bit marks a system colour and the low byte is its index: clWindow is 0x80000005, so
  // entry 5, white. An index past the table gives black.
  if (value & 0x80000000u) {
    const uint32_t index = value & 0xFF;
    return index < kSystemColors.size() ? kSystemColors[index] : RGB(0, 0, 0);
  }
  return value & 0x00FFFFFF;
}

TBitmap::~TBitmap() {
  if (FHandle != 0)
    DeleteObject(FHandle);
}

void TBitmap::SetHandle(HBITMAP value) {
  // Without this test, setting the handle already held would delete it and then keep the dead
  // value.
  if (value == FHandle)
    return;
  if (FHandle != 0)
    DeleteObject(FHandle);
  FHandle = value;
}

HBITMAP TBitmap::ReleaseHandle() {
  const HBITMAP handle = FHandle;
  FHandle = 0;
  return handle;
}

// Fetches the picture anew on each call, and Width and Height come through here too, so take one
// copy before looping over pixels.
TBitmapData TBitmap::Data() const {
  TBitmapData data;
  if (FHandle != 0)
    GetBitmapData(FHandle, &data);
  return data;
}

void TBitmap::SetData(const TBitmapData& data) {
  if (data.Width == 0 || data.Height == 0) {
    SetHandle(0);
    return;
  }
  // The new handle is made before the old one is given up, so a failure throws with the previous
  // picture still in place.
  const HBITMAP handle = CreateBitmapFromData(data);
  if (handle == 0)
    InvalidBitmap();
  SetHandle(handle);
}

int32_t TBitmap::Width() const {
  return Data().Width;
}

int32_t TBitmap::Height() const {
  return Data().Height;
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  TBitmapData old = Data();
  if (width == old.Width && height == old.Height)
    return;
  TBitmapData data;
  data.Width = width < 0 ? 0 : width;
  data.Height = height < 0 ? 0 : height;
  data.BitCount = FHandle != 0 ? old.BitCount : FEmptyBitCount;
  data.Palette = FHandle != 0 ? old.Palette : StandardPalette(FEmptyBitCount);
  // Starts all white, then copies the overlap from the top left corner. Going from 4x4 to 6x2
  // keeps the upper 4x2 pixels and leaves columns 4 and 5 white. The two row widths differ, so
  // each side computes its own index.
  data.Pixels.assign(static_cast<size_t>(data.Width) * data.Height, RGB(255, 255, 255));
  for (int32_t y = 0; y < data.Height && y < old.Height; ++y)
    for (int32_t x = 0; x < data.Width && x < old.Width; ++x)
      data.Pixels[static_cast<size_t>(y) * data.Width + x] =
          old.Pixels[static_cast<size_t>(y) * old.Width + x];
  SetData(data);
}

TPixelFormat TBitmap::PixelFormat() const {
  if (FHandle == 0)
    return pfDevice;
  switch (Data().BitCount) {
  case 1:
    return pf1bit;
  case 4:
    return pf4bit;
  case 8:
    return pf8bit;
  case 32:
    return pf32bit;
  default:
    return pf24bit;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  TBitmapData data = Data();
  data.BitCount = BitCountOf(value);
  data.Palette = StandardPalette(data.BitCount);
  if (data.Width == 0 || data.Height == 0) {
    FEmptyBitCount = data.BitCount; // taken with the first size
    return;
  }
  SetData(data); // pixels move to their nearest palette colours
}

TColor TBitmap::Pixel(int32_t x, int32_t y) const {
  const COLORREF colour = GetBitmapPixel(FHandle, x, y);
  return colour == CLR_INVALID ? clNone : static_cast<TColor>(colour);
}

void TBitmap::SetPixel(int32_t x, int32_t y, TColor color) {
  SetBitmapPixel(FHandle, x, y, ColorToRGB(color));
}

void TBitmap::LoadFromResourceName(HMODULE instance, const AnsiString& name) {
  const HBITMAP handle = LoadBitmap(instance, name.c_str());
  if (handle == 0)
    throw EResNotFound(Format("Resource %s not found", {name}));
  SetHandle(handle);
}

void TBitmap::SaveToStream(TStream& stream) const {
  const std::vector<uint8_t> dib = WritePackedDib(Data());
  const auto size = static_cast<uint32_t>(kFileHeaderSize + dib.size());
  // Bytes 32 and 33 are the low half of the colour count in the 40-byte info header. Palette
  // entries take four bytes, so 256 colours put the pixels at 14 + 40 + 1024 = 1078.
  const uint32_t colours = dib.size() >= 36 ? dib[32] | (dib[33] << 8) : 0;
  const uint32_t offset = kFileHeaderSize + 40 + colours * 4;
  std::vector<uint8_t> header = {'B', 'M'};
  // Written low byte first, as the format requires: 1078 (0x436) becomes 36 04 00 00.
  for (uint32_t v : {size, 0u, offset})
    for (int i = 0; i < 4; ++i)
      header.push_back(static_cast<uint8_t>(v >> (8 * i)));
  stream.WriteBuffer(header.data(), static_cast<int32_t>(header.size()));
  stream.WriteBuffer(dib.data(), static_cast<int32_t>(dib.size()));
}

void TBitmap::LoadFromStream(TStream& stream) {
  uint8_t header[kFileHeaderSize];
  if (stream.Read(header, kFileHeaderSize) != static_cast<int32_t>(kFileHeaderSize) ||
      header[0] != 'B' || header[1] != 'M')
    InvalidBitmap();
  const uint32_t size =
      header[2] | (header[3] << 8) | (header[4] << 16) | (static_cast<uint32_t>(header[5]) << 24);
  // Checked before the buffer is allocated: a smaller size would wrap around in the subtraction
  // below, and a larger one could ask for far too much memory.
  if (size < kFileHeaderSize || size > (1u << 28))
    InvalidBitmap();
  std::vector<uint8_t> dib(size - kFileHeaderSize);
  // The size in the header decides how much is read, so data behind the bitmap stays in the
  // stream. The current picture is replaced only after everything has been read and parsed.
  if (stream.Read(dib.data(), static_cast<int32_t>(dib.size())) != static_cast<int32_t>(dib.size()))
    InvalidBitmap();
  TBitmapData data;
  if (!ReadPackedDib(dib.data(), dib.size(), data))
    InvalidBitmap();
  SetData(data);
}

void TBitmap::SaveToFile(const AnsiString& fileName) const {
  // The image is built in memory first, so an exception while building it leaves an existing file
  // untouched; opening the file truncates it.
  TMemoryStream memory;
  SaveToStream(memory);
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file)
    throw EFOpenError(Format("Cannot create file \"%s\"", {fileName}));
  file.write(reinterpret_cast<const char*>(memory.Memory()), memory.Size());
  // Flushing here brings out errors of buffered writes, which the destructor of the file would
  // swallow.
  if (!file.flush())
    throw EWriteError("Stream write error");
}

void TBitmap::LoadFromFile(const AnsiString& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file)
    throw EFOpenError(Format("Cannot open file \"%s\"", {fileName}));
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  TMemoryStream memory;
  memory.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Writing left the position at the end, and loading reads from the current position.
  memory.SetPosition(0);
  LoadFromStream(memory);
}

void TBitmap::Assign(TPersistent* source) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    // Passing the pixels rather than the handle gives each bitmap a handle of its own to delete.
    SetData(bitmap->Data());
    return;
  }
  TPersistent::Assign(source);
}
