/*
 * Shows that a form's Win32 owner is chosen when its window is created, by making forms before,
 * during and after a main window is set.
 */
#include "addon/DllForm.h"
#include "addon/R7AddonD.h"
#include "tests/vcl/FormsScope.h"

#include <gtest/gtest.h>

namespace {

TEST(DllForm, TheHostsMainWindowOwnsAWindowMadeWhileItIsSet) {
  TFormsScope scope;
  const HWND appWindow = CreateWindow("application", 0);
  const HWND mainWindow = CreateWindow("main", 0);
  Application->SetHandle(appWindow);

  TDllForm before(Application);
  EXPECT_EQ(GetWindow(before.Handle(), GW_OWNER), appWindow); // the framework's default

  SetDllParentWindow(mainWindow);
  TDllForm during(Application);
  EXPECT_EQ(GetWindow(during.Handle(), GW_OWNER), mainWindow);

  // The owner is fixed when the window is made.
  SetDllParentWindow(0);
  EXPECT_EQ(GetWindow(during.Handle(), GW_OWNER), mainWindow);
  TDllForm after(Application);
  EXPECT_EQ(GetWindow(after.Handle(), GW_OWNER), appWindow);

  // The application lets go of its handle first, so it does not keep the handle of a destroyed
  // window.
  Application->SetHandle(0);
  DestroyWindow(mainWindow);
  DestroyWindow(appWindow);
}

} // namespace
