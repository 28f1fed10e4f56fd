/*
 * Checks the pictures built into the program: bitmaps and cursors are loaded by name from the
 * module and their sizes, depths and pixels examined. The fixture brings the resources up before
 * each test and takes them down after it. A test deletes the handles it obtains before the fixture
 * ends.
 */
#include "platform/rtl/ModuleInstance.h"
#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/Input.h"
#include "platform/winapi/Resources.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ModulePictures : public testing::Test {
protected:
  ModulePictures() { ResourcesInitialization(); }
  ~ModulePictures() override { ResourcesFinalization(); }
};

// A resource name with the size in pixels and the bits per pixel it must have.
struct TBitmapCase {
  const char* Name;
  int Width, Height, Bits;
};

TEST_F(ModulePictures, BitmapsHaveTheirSizesAndDepths) {
  // The tree strip is 80 wide, five pictures of 16. The locate glyph is one row shorter than the
  // others.
  const TBitmapCase cases[] = {
      {"ImageList_ErrorTree", 80, 16, 4}, {"ORBISK", 16, 16, 4},
      {"UNCHECKED", 16, 16, 4},           {"CHECKED", 16, 16, 4},
      {"INDETERMINATE", 16, 16, 4},       {"GLYPH_STARTCHECKING", 16, 16, 4},
      {"GLYPH_LOCATE", 16, 15, 4},        {"GLYPH_FIXUP", 16, 16, 4},
      {"GLYPH_ALLFIXUP", 16, 16, 4},      {"GLYPH_SETOPTIONS", 16, 16, 4}};
  for (const TBitmapCase& c : cases) {
    const HBITMAP bitmap = LoadBitmap(HInstance(), c.Name);
    TBitmapData data;
    // Stops the test on a missing picture, since data would otherwise be read without having been
    // filled.
    ASSERT_TRUE(GetBitmapData(bitmap, &data)) << c.Name;
    EXPECT_EQ(data.Width, c.Width) << c.Name;
    EXPECT_EQ(data.Height, c.Height) << c.Name;
    EXPECT_EQ(data.BitCount, c.Bits) << c.Name;
    DeleteObject(bitmap);
  }
}

TEST_F(ModulePictures, TheTreeStripShowsFivePicturesOnSilver) {
  const HBITMAP strip = LoadBitmap(HInstance(), "ImageList_ErrorTree");
  for (int icon = 0; icon < 5; ++icon) {
    // The corners at x 0, 16, 32, 48 and 64 must have the background colour.
    EXPECT_EQ(GetBitmapPixel(strip, 16 * icon, 0), RGB(192, 192, 192)) << icon;
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        drawn += GetBitmapPixel(strip, 16 * icon + x, y) != RGB(192, 192, 192);
    // Of 256 pixels in a picture more than 40 must differ from the background, which catches a
    // blank or misplaced one without fixing its drawing.
    EXPECT_GT(drawn, 40) << icon;
  }
  DeleteObject(strip);
}

TEST_F(ModulePictures, TheCursorsAre32By32WithTheirHotSpotsInside) {
  const char* names[] = {
      "CR_CROSS_PLUS",  "CR_CROSS_MINUS",      "CR_HAND",          "CR_FIGURE_COPY",
      "CR_ARROW_FRAME", "CR_ARROW_FRAME_PLUS", "CR_FIGURE_SELECT", "CR_ARROW_VERTEX",
      "CR_FIGURE_MOVE", "CR_VERTEX",           "CR_VERTEX_MOVE",   "CR_ARROW_CONNECTIONPOINT",
      "CR_CROSS_ARC",   "CR_CROSS_CURVE",      "CR_CROSS_ELLIPSE", "CR_CROSS_LINE",
      "CR_CROSS_RECT",  "CR_CROSS_STAMP",      "CR_CROSS_TEXT",    "CR_ORTO_ROTATE",
      "CR_ROTATE_EX",   "CR_ROTATE_CENTER",    "FIND_OBJECT",      "CR_CROSS"};
  for (const char* name : names) {
    const HCURSOR cursor = LoadCursor(HInstance(), name);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(cursor, &info)) << name;
    TBitmapData picture, mask;
    GetBitmapData(info.hbmColor, &picture);
    GetBitmapData(info.hbmMask, &mask);
    EXPECT_EQ(picture.Width, 32) << name;
    EXPECT_EQ(picture.Height, 32) << name;
    // One cursor has 4 bits per pixel; the others are monochrome.
    EXPECT_EQ(picture.BitCount, std::string(name) == "FIND_OBJECT" ? 4 : 1) << name;
    // The coordinates are unsigned, so one upper limit is enough to keep them within 0 to 31.
    EXPECT_LT(info.xHotspot, 32u);
    EXPECT_LT(info.yHotspot, 32u);
    int shown = 0;
    // Black in the mask marks pixels the cursor covers. Of the 32 by 32 = 1024, between 21 and 523
    // may be covered, so neither an empty cursor nor a solid block passes.
    for (COLORREF pixel : mask.Pixels)
      shown += pixel == RGB(0, 0, 0);
    EXPECT_GT(shown, 20) << name; // something is drawn, the rest lets the screen through
    EXPECT_GT(1024 - shown, 500) << name;
    // GetIconInfo hands out bitmaps that the caller must delete, separately from the cursor
    // itself.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyCursor(cursor);
  }
}

} // namespace
