// The pictures inside the built module: there from the moment it is loaded, found through the
// system's resource calls, and gone with it.
#include "platform/winapi/Bitmaps.h"
#include "platform/winapi/FileNames.h"
#include "platform/winapi/Input.h"
#include "platform/winapi/Resources.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(ModuleResources, AreTheModulesFromItsLoadToItsUnload) {
  void* library = dlopen(ORBISK_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const HMODULE module = GetModuleFromAddress(dlsym(library, "DllGetClassObject"));
  ASSERT_NE(module, nullptr);
  for (const char* name : {"ORBISK", "ImageList_ErrorTree", "UNCHECKED", "HOLLOW_2", "HOLLOW_10"})
    EXPECT_NE(FindResource(module, name, RT_BITMAP), nullptr) << name;
  EXPECT_NE(FindResource(module, "FIND_OBJECT", RT_CURSOR), nullptr);
  const HBITMAP macro = LoadBitmap(module, "ORBISK");
  TBitmapData data;
  ASSERT_TRUE(GetBitmapData(macro, &data));
  EXPECT_EQ(data.Width, 16);
  EXPECT_EQ(data.BitCount, 4);
  DeleteObject(macro);
  // The program's own resources are not the module's.
  EXPECT_EQ(FindResource(GetModuleFromAddress(reinterpret_cast<const void*>(&dlopen)), "ORBISK",
                         RT_BITMAP),
            nullptr);
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_EQ(FindResource(module, "ORBISK", RT_BITMAP), nullptr);
  EXPECT_EQ(LoadBitmap(module, "ORBISK"), 0u);
}

} // namespace
