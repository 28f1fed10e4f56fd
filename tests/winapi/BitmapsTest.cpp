/*
 * Exercises packed bitmaps, bitmap handles, module resources, cursors, message boxes and the
 * settable clock of the winapi layer. Picture builds the pixel data that the bitmap and resource
 * tests share: it is written out as packed DIB or cursor bytes, then read back directly or through
 * a registered resource table. Handles made on the way are deleted by the test that made them. The
 * message box and clock tests change settings that outlast a single call, so each sets the state
 * it depends on first, and the clock test hands the real time back.
 */
#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/FileNames.h"
#include "platform/winapi/Input.h"
#include "platform/winapi/Resources.h"
#include "platform/winapi/SystemTime.h"
#include "platform/winapi/UserAgent.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// With no palette the pixels cycle through three fixed colours; otherwise they come from the
// palette, so an indexed depth can hold them exactly. The term i / width shifts the pattern from
// row to row: with two colours and width 8, row 0 starts at index 0 and row 1 at (56 + 1) % 2 = 1.
// Rows read back in the wrong order therefore show up.
TBitmapData Picture(int width, int height, uint16_t bitCount, std::vector<COLORREF> palette) {
  TBitmapData data;
  data.Width = width;
  data.Height = height;
  data.BitCount = bitCount;
  data.Palette = palette;
  const std::vector<COLORREF> colours =
      palette.empty() ? std::vector<COLORREF>{RGB(1, 2, 3), RGB(200, 100, 50), RGB(0, 255, 0)}
                      : palette;
  for (int i = 0; i < width * height; ++i)
    data.Pixels.push_back(colours[(i * 7 + i / width) % colours.size()]);
  return data;
}

// The parameters are width, height and bits per pixel.
class PackedDibs : public testing::TestWithParam<std::tuple<int, int, uint16_t>> {};

TEST_P(PackedDibs, ReadBackTheSamePixels) {
  const auto [width, height, bitCount] = GetParam();
  std::vector<COLORREF> palette;
  // Depths up to 8 bits need a colour table. It is capped at 16 entries, so 1 bit gets 2 colours,
  // 4 bits get 16, and 8 bits also get 16 rather than a full 256. Red differs in each entry, which
  // keeps the colours distinct.
  if (bitCount <= 8)
    for (int i = 0; i < (1 << bitCount) && i < 16; ++i)
      palette.push_back(RGB(static_cast<uint8_t>(i * 16), 0, static_cast<uint8_t>(255 - i)));
  const TBitmapData data = Picture(width, height, bitCount, palette);
  const std::vector<uint8_t> bytes = WritePackedDib(data);
  TBitmapData back;
  ASSERT_TRUE(ReadPackedDib(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.Width, width);
  EXPECT_EQ(back.Height, height);
  EXPECT_EQ(back.BitCount, bitCount);
  EXPECT_EQ(back.Pixels, data.Pixels);
  // Every row is padded to four bytes.
  const size_t rowBytes = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  // Header of 40 bytes, 4 bytes per palette entry, then the rows. For 13 x 3 at 1 bit a row takes
  // (13 + 31) / 32 * 4 = 4 bytes, giving 40 + 8 + 12 = 60.
  EXPECT_EQ(bytes.size(), 40 + palette.size() * 4 + rowBytes * height);
  EXPECT_FALSE(ReadPackedDib(bytes.data(), bytes.size() - 1, back)); // one byte short
}

// Widths such as 13 at 1 bit, 5 at 4 bits and 3 at 24 bits don't fill their last four bytes, so
// row padding is covered as well as exact fits.
INSTANTIATE_TEST_SUITE_P(
    Depths, PackedDibs,
    testing::Values(std::make_tuple(8, 8, uint16_t{1}), std::make_tuple(13, 3, uint16_t{1}),
                    std::make_tuple(16, 16, uint16_t{4}), std::make_tuple(5, 2, uint16_t{4}),
                    std::make_tuple(7, 3, uint16_t{8}), std::make_tuple(3, 5, uint16_t{24}),
                    std::make_tuple(2, 2, uint16_t{32})));

// Neither source pixel is in the black and white palette: the dark one comes back black and the
// light one white. A pixel set later is matched in the same way, so RGB(1, 1, 1) reads as black.
// Column 2 lies outside the two-pixel row, and a handle can be deleted just once.
TEST(Bitmaps, HandlesHoldCopiesAndBringPixelsToTheirPalette) {
  TBitmapData data = Picture(2, 1, 1, {RGB(0, 0, 0), RGB(255, 255, 255)});
  data.Pixels = {RGB(10, 10, 10), RGB(250, 240, 230)};
  const HBITMAP bitmap = CreateBitmapFromData(data);
  ASSERT_NE(bitmap, 0u);
  EXPECT_EQ(GetBitmapPixel(bitmap, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetBitmapPixel(bitmap, 1, 0), RGB(255, 255, 255));
  EXPECT_TRUE(SetBitmapPixel(bitmap, 1, 0, RGB(1, 1, 1)));
  EXPECT_EQ(GetBitmapPixel(bitmap, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetBitmapPixel(bitmap, 2, 0), CLR_INVALID);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  data.Pixels.pop_back();
  EXPECT_EQ(CreateBitmapFromData(data), 0u); // a pixel count that does not match
}

// A module of its own for these tests: the address of a local table stands for its image.
const uint8_t kNotABitmap[] = {1, 2, 3};

TEST(Resources, AreFoundByNameAndTypeWhileTheModuleIsRegistered) {
  // The entries hold bare pointers into these vectors, so the data must stay alive and unmoved
  // while the module is registered; static storage sees to that.
  static std::vector<uint8_t> dib = WritePackedDib(Picture(4, 2, 24, {}));
  static std::vector<uint8_t> cursor =
      WriteCursorResource(POINT{3, 5}, Picture(32, 32, 1, {RGB(0, 0, 0), RGB(255, 255, 255)}),
                          Picture(32, 32, 1, {RGB(0, 0, 0), RGB(255, 255, 255)}));
  static const TResourceEntry entries[] = {
      {RT_BITMAP, "PICTURE", dib.data(), static_cast<uint32_t>(dib.size())},
      {RT_BITMAP, "BROKEN", kNotABitmap, sizeof kNotABitmap},
      {RT_CURSOR, "POINTER", cursor.data(), static_cast<uint32_t>(cursor.size())}};
  const HMODULE module = GetModuleFromAddress(entries);
  // The count passed here must match the number of entries.
  ASSERT_TRUE(RegisterModuleResources(module, entries, 3));
  EXPECT_NE(FindResource(module, "picture", RT_BITMAP), nullptr); // case of letters ignored
  EXPECT_EQ(FindResource(module, "PICTURE", RT_CURSOR), nullptr);
  EXPECT_EQ(SizeofResource(module, FindResource(module, "BROKEN", RT_BITMAP)), 3u);
  const HBITMAP bitmap = LoadBitmap(module, "PICTURE");
  TBitmapData loaded;
  ASSERT_TRUE(GetBitmapData(bitmap, &loaded));
  EXPECT_EQ(loaded.Width, 4);
  // The entry is found, as its size of 3 above shows, but its bytes are no bitmap, so loading
  // answers 0 just as for a missing name.
  EXPECT_EQ(LoadBitmap(module, "BROKEN"), 0u);
  EXPECT_EQ(LoadBitmap(module, "MISSING"), 0u);
  const HCURSOR pointer = LoadCursor(module, "POINTER");
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(pointer, &info));
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  // GetIconInfo hands out bitmaps that belong to the caller, so both are deleted apart from the
  // cursor itself.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyCursor(pointer));
  DeleteObject(bitmap);
  EXPECT_TRUE(UnregisterModuleResources(module));
  EXPECT_EQ(FindResource(module, "PICTURE", RT_BITMAP), nullptr);
}

// Asking twice for the same system cursor gives the same handle, which is why DestroyCursor
// refuses it: another holder may still be using it.
TEST(Cursors, SystemCursorsAreSharedAndStay) {
  const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  EXPECT_NE(hand, 0u);
  EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), hand);
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), hand);
  EXPECT_EQ(LoadCursor(nullptr, "#1"), 0u);
  EXPECT_FALSE(DestroyCursor(hand));
  EXPECT_EQ(GetSystemMetrics(SM_CXCURSOR), 32);
  SetCursorPos(12, 34);
  POINT pos;
  GetCursorPos(&pos);
  EXPECT_EQ(pos, (POINT{12, 34}));
}

// A message box type and the button it must answer.
struct TBoxCase {
  UINT Type;
  int Default;
};

class MessageBoxes : public testing::TestWithParam<TBoxCase> {};

TEST_P(MessageBoxes, AnswerTheirDefaultButtonWithNobodyThere) {
  // Without a user agent nobody can choose a button, so the call has to answer by itself.
  SetUserAgent(nullptr);
  EXPECT_EQ(MessageBox(0, "text", "caption", GetParam().Type), GetParam().Default);
}

// MB_DEFBUTTON2 and MB_DEFBUTTON3 pick the second and third button of the set. When the set has no
// such button, as with MB_YESNO and MB_DEFBUTTON3, the first one answers, here IDYES.
INSTANTIATE_TEST_SUITE_P(Types, MessageBoxes,
                         testing::Values(TBoxCase{MB_OK, IDOK}, TBoxCase{MB_OKCANCEL, IDOK},
                                         TBoxCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                         TBoxCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
                                         TBoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                         TBoxCase{MB_YESNO | MB_DEFBUTTON3, IDYES},
                                         TBoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY}));

TEST(SystemTime, ASetTimeStandsUntilTheClockIsGivenBack) {
  SYSTEMTIME midnight;
  midnight.wYear = 2026;
  midnight.wMonth = 12;
  midnight.wDay = 19;
  midnight.wHour = 23;
  midnight.wMinute = 59;
  midnight.wSecond = 59;
  midnight.wMilliseconds = 900;
  ASSERT_TRUE(SetLocalTime(&midnight));
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(now.wHour, 23);
  EXPECT_EQ(now.wMilliseconds, 900);
  // Hours run from 0 to 23, so 24 is refused; a null pointer then returns to the running clock.
  midnight.wHour = 24;
  EXPECT_FALSE(SetLocalTime(&midnight));
  EXPECT_TRUE(SetLocalTime(nullptr));
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
}

} // namespace
