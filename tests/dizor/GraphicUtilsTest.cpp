/*
 * Checks the drawing globals and the cursor table against the module's own resources. The fixture
 * brings up the forms framework and the resources, and each test then calls the initialization it
 * needs and, where that unit has one, its finalization. The pens, brushes, patterns, shared object
 * and NextCursor are globals that outlive a test, so a test that sets them up has to leave them in
 * a state the next one can start from.
 */
#include "Libraries/DiZor/GraphicUtils.h"
#include "Libraries/DiZor/Cursors.h"
#include "platform/rtl/ModuleInstance.h"
#include "platform/vcl/Controls.h"
#include "resources/Resources.h"
#include "tests/vcl/FormsScope.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The module's start-up order: its pictures, the framework, then the two units.
class DrawingResources : public testing::Test {
protected:
  // Scope is a member, so it is built before this body and destroyed after the destructor's body:
  // the resources are loaded and released while the framework is up. NextCursor is put back to 1
  // because the cursor tests leave it at 24 or 32.
  DrawingResources() {
    ResourcesInitialization();
    NextCursor = 1;
  }
  ~DrawingResources() override { ResourcesFinalization(); }

  TFormsScope Scope;
};

TEST_F(DrawingResources, EveryPatternHasItsCountOfDarkPixels) {
  GraphicUtilsInitialization();
  EXPECT_EQ(BitmapCount, 9);
  // Entry i belongs to the resource HOLLOW_(i + 2): HOLLOW_2 has 1 dark pixel of 64, HOLLOW_10 has
  // 63.
  const int dark[] = {1, 4, 8, 16, 32, 48, 56, 60, 63};
  for (int i = 0; i < 9; ++i) {
    TBitmap* pattern = HollowBitmaps[i];
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->Width(), 8);
    EXPECT_EQ(pattern->Height(), 8);
    EXPECT_EQ(pattern->PixelFormat(), pf1bit);
    int count = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        count += pattern->Pixel(x, y) == clBlack;
    EXPECT_EQ(count, dark[i]) << "HOLLOW_" << i + 2;
  }
  // 32 of 64 is a checkerboard.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(HollowBitmaps[4]->Pixel(x, y) == clBlack,
                HollowBitmaps[4]->Pixel(0, 0) == clBlack ? (x + y) % 2 == 0 : (x + y) % 2 == 1);
  EXPECT_EQ(DefaultPen->Color, clBlack);
  EXPECT_EQ(DefaultBrush->Style, bsSolid);
  GraphicUtilsFinalization();
  EXPECT_EQ(BitmapCount, 0);
  EXPECT_EQ(DefaultPen, nullptr);
  EXPECT_EQ(HollowBitmaps[0], nullptr);
}

TEST_F(DrawingResources, TheSharedObjectIsOnlyGivenBack) {
  auto* shared = new TObject;
  SharedGraphicObject = shared;
  SharedGraphicObjectInUse = true;
  // Only the flag is cleared here. The object itself lives on and is used again further down.
  ReleaseGraphicObject(shared);
  EXPECT_FALSE(SharedGraphicObjectInUse);
  ReleaseGraphicObject(new TObject); // any other object is freed
  // With no shared object, nil is the shared object.
  SharedGraphicObject = nullptr;
  SharedGraphicObjectInUse = true;
  ReleaseGraphicObject(nullptr);
  EXPECT_FALSE(SharedGraphicObjectInUse);
  // Put back so that the finalization frees it; the test must not delete it as well.
  SharedGraphicObject = shared;
  GraphicUtilsInitialization();
  GraphicUtilsFinalization(); // frees the shared object
  EXPECT_EQ(SharedGraphicObject, nullptr);
}

TEST_F(DrawingResources, TheNameTablesFollowThePlatformsOrdinals) {
  EXPECT_STREQ(PenStyleNames[psAlternate], "Alternate");
  EXPECT_STREQ(PenModeNames[pmNotXor], "NotXor");
  EXPECT_STREQ(PenModeNames[pmCopy], "Copy");
  EXPECT_STREQ(BrushStyleNames[bsDiagCross], "DiagCross");
  EXPECT_STREQ(FontPitchNames[fpFixed], "Fixed");
  EXPECT_STREQ(ColorNames[0].Name, "aliceblue");
  EXPECT_EQ(ColorNames[0].Color, 0xF0F8FF);
  EXPECT_STREQ(ColorNames[139].Name, "yellowgreen");
  EXPECT_STREQ(ColorNames[140].Name, "activeborder");
  EXPECT_STREQ(ColorNames[167].Name, "windowtext");
  // Strictly rising over the first 140 names, which also rules out duplicates. The order starts
  // afresh at 140, where the system colours begin with "activeborder".
  for (size_t i = 1; i < 140; ++i)
    EXPECT_LT(std::strcmp(ColorNames[i - 1].Name, ColorNames[i].Name), 0) << i;
  auto find = [](const char* name) {
    for (const TNamedColor& c : ColorNames)
      if (std::strcmp(c.Name, name) == 0)
        return c.Color;
    return -1;
  };
  // The web order, with red in the high byte; as a TColor the same blue is 0xFF0000.
  EXPECT_EQ(find("blue"), 0x0000FF);
  EXPECT_EQ(find("gray"), 0x808080);
  EXPECT_EQ(find("black"), 0);
  EXPECT_EQ(find("lightgrey"), 0xD3D3D3);
  EXPECT_EQ(find("lightgray"), -1);
  EXPECT_EQ(find("window"), clWindow);
  EXPECT_EQ(find("buttonface"), clBtnFace);
  EXPECT_EQ(find("threedface"), clBtnFace);
}

TEST_F(DrawingResources, TheCursorsFillTheScreensTable) {
  CursorsInitialization();
  EXPECT_EQ(NextCursor, 24);
  // For a system cursor LoadCursor gives the same shared handle at each call, so handles can be
  // compared.
  const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  EXPECT_EQ(Screen->Cursors(crHandPoint), hand);
  EXPECT_EQ(Screen->Cursors(3), hand); // replaces "CR_HAND"
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  for (int index = 1; index <= 23; ++index) {
    if (index != 3) {
      EXPECT_NE(Screen->Cursors(index), arrow) << index;
    }
  }
  // An index with no cursor gives the arrow, which is why differing from the arrow proves above
  // that 1 to 23 are filled.
  EXPECT_EQ(Screen->Cursors(24), arrow);
  EXPECT_NE(Screen->Cursors(crCross), LoadCursor(nullptr, IDC_CROSS)); // the module's own
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(Screen->Cursors(23), &info));
  TBitmapData picture;
  GetBitmapData(info.hbmColor, &picture);
  EXPECT_EQ(picture.BitCount, 4); // "FIND_OBJECT" has 16 colours
  // GetIconInfo makes copies of both bitmaps, which the caller has to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  CursorsFinalization();
}

TEST_F(DrawingResources, AddCursorsNumbersFromNextCursor) {
  NextCursor = 30;
  const char* names[] = {"CR_VERTEX", "NO_SUCH_CURSOR"};
  EXPECT_EQ(AddCursors(names), 30);
  // A name that is not found still uses up its number: 30 and 31 are taken, 32 is next.
  EXPECT_EQ(NextCursor, 32);
  EXPECT_NE(Screen->Cursors(30), Screen->Cursors(crDefault));
  EXPECT_EQ(Screen->Cursors(31), Screen->Cursors(crDefault)); // a name the module lacks
  // An empty list takes no number and returns the next free one.
  EXPECT_EQ(AddCursors({}), 32);
  EXPECT_EQ(NextCursor, 32);
}

} // namespace
