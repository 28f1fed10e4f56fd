// The module as the host sees it: a shared library loaded at run time.
#include "platform/com/Com.h"
#include "platform/winapi/WinTypes.h"
#include "tests/winapi/RegistryDump.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using TDllGetClassObject = HRESULT (*)(const GUID&, const GUID&, void**);
using TDllNoArguments = HRESULT (*)();
using TR7DllRegisterAddOn = HRESULT (*)(const char*, BOOL);

constexpr GUID kClassID = GUIDFromText("{E5CD1C11-453B-11D1-B5E9-00C058207692}");

// The module is opened through its exported C entry points alone, as a host would open it, and the
// call results are checked against the registry they write.
TEST(Module, LoadsWithItsFiveExportsAndNothingElse) {
  TScopedRegistryFile registry("module");
  void* module = dlopen(ORBISK_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const char* name : {"R7DllRegisterAddOn", "DllUnregisterServer", "DllRegisterServer",
                           "DllCanUnloadNow", "DllGetClassObject"})
    EXPECT_NE(dlsym(module, name), nullptr) << name;
  // RTLD_LOCAL does not hide names from a lookup through the handle itself, so a null answer here
  // means that the module does not export its internal globals.
  for (const char* name : {"AddOnList", "ComServer", "ComClassManager", "Application",
                           "HostErrorInfo", "DllParentWindow"})
    EXPECT_EQ(dlsym(module, name), nullptr) << name;

  // The add-on entry serves its class and registers it as a server and as an add-on.
  auto getClassObject = reinterpret_cast<TDllGetClassObject>(dlsym(module, "DllGetClassObject"));
  // The factory reference is given back before DllCanUnloadNow is asked, so the test itself holds
  // nothing of the module when it expects S_OK.
  IUnknown* factory = nullptr;
  ASSERT_EQ(getClassObject(kClassID, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
  ASSERT_NE(factory, nullptr);
  factory->Release();
  EXPECT_EQ(reinterpret_cast<TDllNoArguments>(dlsym(module, "DllCanUnloadNow"))(), S_OK);
  EXPECT_EQ(reinterpret_cast<TDllNoArguments>(dlsym(module, "DllRegisterServer"))(), S_OK);
  EXPECT_EQ(reinterpret_cast<TR7DllRegisterAddOn>(dlsym(module, "R7DllRegisterAddOn"))("", TRUE),
            S_OK);
  // Both roots must have content: one for the COM server registration, the other for the add-on
  // registration.
  EXPECT_FALSE(DumpRegistry(HKEY_CLASSES_ROOT).empty());
  EXPECT_FALSE(DumpRegistry(HKEY_LOCAL_MACHINE).empty());

  EXPECT_EQ(dlclose(module), 0);
}

} // namespace
