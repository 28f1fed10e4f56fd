/*
 * Follows windows from creation to destruction through their handles, covering text, owner and
 * what calls answer once a handle is dead. A buffer of 8 bytes serves for both a title that fits
 * and one that is cut.
 */
#include "platform/winapi/Handles.h"

#include <gtest/gtest.h>

#include <string>

TEST(Handles, WindowsKeepTheirTextAndOwner) {
  const HWND main = CreateWindow("Main", 0);
  const HWND dialog = CreateWindow(nullptr, main);
  ASSERT_NE(main, 0u);
  ASSERT_NE(dialog, 0u);
  EXPECT_NE(main, dialog);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
  EXPECT_EQ(GetWindow(main, GW_OWNER), 0u);
  EXPECT_EQ(GetWindowTextLength(dialog), 0);
  EXPECT_EQ(CreateWindow("orphan", 0xFFFFFFu), 0u); // the owner must be a window

  char buffer[8];
  EXPECT_EQ(GetWindowText(main, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "Main");
  EXPECT_TRUE(SetWindowText(main, "A long title"));
  EXPECT_EQ(GetWindowTextLength(main), 12);
  EXPECT_EQ(GetWindowText(main, buffer, sizeof buffer), 7); // cut, with its zero
  EXPECT_STREQ(buffer, "A long ");
  // A size of 0 leaves no room even for the zero.
  EXPECT_EQ(GetWindowText(main, buffer, 0), 0);

  EXPECT_TRUE(DestroyWindow(main));
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(DestroyWindow(main));
  // A dead handle still empties the buffer, so no earlier title is left in it.
  EXPECT_EQ(GetWindowText(main, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(SetWindowText(main, "x"));
  // A handle is never handed out twice.
  const HWND next = CreateWindow("Next", 0);
  EXPECT_NE(next, main);
  // Destroying the owner left the owned window alive, so it is destroyed on its own.
  EXPECT_TRUE(IsWindow(dialog));
  DestroyWindow(dialog);
  DestroyWindow(next);
}
