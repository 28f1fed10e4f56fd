/*
 * Checks bitmaps, image lists and the defaults of pens, brushes and colours by looking at pixels,
 * headers and handles. Paint draws a repeatable pattern, which is saved and read back, and U32
 * picks numbers out of the saved bytes so that the layout is checked apart from the loader. The
 * rest follows who owns a handle and how a mask colour turns into transparency.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "tests/RaisedMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Bitmap headers store the low byte first. The top byte is made unsigned before the shift, since
// 0x80 or more moved up by 24 would not fit a signed int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Paint(TBitmap& bitmap, int width, int height) {
  bitmap.SetSize(width, height);
  const TColor colours[] = {clRed, clOlive, clWhite, clBlack, clNavy};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, colours[(x + 2 * y) % 5]);
}

class SavedBitmaps : public testing::TestWithParam<TPixelFormat> {};

TEST_P(SavedBitmaps, HaveAFileHeaderOfTheirLengthAndReadBackTheSame) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(GetParam());
  // The format is set first, so the pattern is stored at that depth. Formats with few colours may
  // not hold all five, which is why the copy is compared with this bitmap and not with the colour
  // table.
  Paint(bitmap, 16, 16);
  EXPECT_EQ(bitmap.PixelFormat(), GetParam());
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  const uint8_t* bytes = stream.Memory();
  // 14 bytes of file header and 40 of bitmap header must exist before they are read.
  ASSERT_GE(stream.Size(), 54);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(U32(bytes + 2), stream.Size());
  EXPECT_EQ(U32(bytes + 6), 0u);
  // The colour count sits 32 bytes into the second header, and each palette entry takes 4 bytes: a
  // count of 16 puts the pixels at 118, a count of 0 at 54.
  const uint32_t colours = U32(bytes + 14 + 32);
  EXPECT_EQ(U32(bytes + 10), 14 + 40 + 4 * colours); // where the pixels start

  // Saving leaves the position at the end, so reading needs a rewind.
  stream.SetPosition(0);
  TBitmap back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.Width(), 16);
  EXPECT_EQ(back.PixelFormat(), GetParam());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(back.Pixel(x, y), bitmap.Pixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, SavedBitmaps, testing::Values(pf1bit, pf4bit, pf8bit, pf24bit));

TEST(Bitmaps, FilesRoundTripAndBadImagesAreRefused) {
  TBitmap bitmap;
  Paint(bitmap, 5, 3);
  // The process number keeps test runs side by side from sharing a file.
  const std::string path =
      testing::TempDir() + "orbisk-bitmap-" + std::to_string(getpid()) + ".bmp";
  bitmap.SaveToFile(path);
  TBitmap back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Pixel(4, 2), bitmap.Pixel(4, 2));
  std::remove(path.c_str());
  EXPECT_THROW(back.LoadFromFile(path), EFOpenError);

  TMemoryStream junk;
  // The signature and a length field, then nothing: too short for a header. The size is passed
  // explicitly because the data contains zero bytes.
  junk.Write("BM\x10\0\0\0", 6);
  junk.SetPosition(0);
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { back.LoadFromStream(junk); }),
            "Bitmap image is not valid");
  EXPECT_EQ(back.Width(), 5); // unchanged
}

TEST(Bitmaps, AHandleCanBeTakenOverAndGivenBack) {
  TBitmap bitmap;
  Paint(bitmap, 2, 2);
  // Releasing passes ownership to the caller and leaves the bitmap empty. If either bitmap had
  // kept its claim, the handle could be deleted twice.
  const HBITMAP handle = bitmap.ReleaseHandle();
  EXPECT_TRUE(bitmap.Empty());
  TBitmap other;
  other.SetHandle(handle);
  EXPECT_EQ(other.Width(), 2);
  EXPECT_EQ(other.ReleaseHandle(), handle);
  EXPECT_TRUE(DeleteObject(handle)); // still alive: nobody deleted it
  EXPECT_THROW(other.LoadFromResourceName(nullptr, "NOTHING"), EResNotFound);
}

TEST(ImageLists, AStripIsCutIntoPicturesWithItsMaskColourTransparent) {
  TBitmap strip;
  strip.SetSize(48, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x)
      strip.SetPixel(x, y, x % 16 == y ? clRed : clSilver);
  TImageList images(nullptr);
  // The width of 48 makes three pictures, and the result is the index of the first. Adding the
  // strip again therefore gives 3.
  EXPECT_EQ(images.AddMasked(&strip, clSilver), 0);
  EXPECT_EQ(images.Count(), 3);
  EXPECT_TRUE(images.IsTransparent(1, 0, 1));
  EXPECT_FALSE(images.IsTransparent(1, 3, 3));
  TBitmap second;
  images.GetBitmap(1, &second);
  EXPECT_EQ(second.Pixel(3, 3), clRed);
  EXPECT_EQ(second.Pixel(0, 1), clWhite); // transparent pixels show the background
  EXPECT_EQ(images.AddMasked(&strip, clSilver), 3);
  images.SetWidth(8); // a new size empties the list
  EXPECT_EQ(images.Count(), 0);
}

TEST(Graphics, PensBrushesAndColoursHaveThePlatformsDefaults) {
  TPen pen;
  TBrush brush;
  EXPECT_EQ(pen.Color, clBlack);
  EXPECT_EQ(pen.Width, 1);
  EXPECT_EQ(pen.Style, psSolid);
  EXPECT_EQ(pen.Mode, pmCopy);
  EXPECT_EQ(brush.Color, clWhite);
  EXPECT_EQ(brush.Style, bsSolid);
  EXPECT_EQ(ColorToRGB(clOlive), RGB(128, 128, 0));
  // Unlike olive, this and the next are system colours, which must be resolved to real values.
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
}

} // namespace
