// Loading an add-on module the way the GIS does: the shared library and its exports, the class
// factory of an add-on class, and an add-on object connected to the substitute host.
#pragma once

#include "addon/R7Addon.h"
#include "host/Host.h"
#include "platform/com/Com.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/WinTypes.h"

#include <string>
#include <vector>

// A module that cannot be loaded, or an add-on that cannot be made or connected. The message is
// in code page 1251 throughout, the module's path (UTF-8 in the file system) converted.
class EHostModule : public Exception {
public:
  using Exception::Exception;
};

// One loaded module. Add-on objects made from it must be released before it goes.
class THostModule : public TObject {
public:
  // Loads the library and finds its five exports; raises EHostModule when one is missing.
  explicit THostModule(const std::string& path);
  // Unloads the library only when it says it can be unloaded (DllCanUnloadNow): code that live
  // objects still point into stays mapped.
  ~THostModule() override;

  const std::string& Path() const { return FPath; }
  bool Unloadable() { return FCanUnloadNow() == S_OK; }

  // A new add-on object of the class, through DllGetClassObject and the class factory.
  TR7InterfaceRef<IR7AddOn> CreateAddOn(const GUID& classId);

  HRESULT DllRegisterServer() { return FRegisterServer(); }
  HRESULT DllUnregisterServer() { return FUnregisterServer(); }
  HRESULT R7DllRegisterAddOn(const char* appId, BOOL active) {
    return FRegisterAddOn(appId, active);
  }

private:
  using TDllGetClassObject = HRESULT (*)(const GUID&, const GUID&, void**);
  using TDllNoArguments = HRESULT (*)();
  using TR7DllRegisterAddOn = HRESULT (*)(const char*, BOOL);

  void* Export(const char* name);

  std::string FPath;
  void* FHandle = nullptr;
  TDllGetClassObject FGetClassObject = nullptr;
  TDllNoArguments FCanUnloadNow = nullptr;
  TDllNoArguments FRegisterServer = nullptr;
  TDllNoArguments FUnregisterServer = nullptr;
  TR7DllRegisterAddOn FRegisterAddOn = nullptr;
};

// An add-on object connected to a host from construction to Disconnect: it receives the host's
// notifications of the events its description asks for.
class THostAddOn : public TObject {
public:
  // Reads the add-on's description and connects it; raises EHostModule with the host's error
  // text when either fails. A refused connection is disconnected first, so the add-on keeps no
  // reference to the host.
  THostAddOn(THost& host, TR7InterfaceRef<IR7AddOn> addOn);
  // Disconnects, if still connected.
  ~THostAddOn() override;

  IR7AddOn* AddOn() const { return FAddOn.Intf(); }
  const TR7AddOnInfo& Info() const { return FInfo; }
  bool Connected() const { return FConnected; }

  // The add-on's macros, read from the list it hands out; raises EHostModule on a failure.
  std::vector<TR7MacroAttrs> MacroAttrs();
  // Stops the notifications, then disconnects the add-on; answers the add-on's result.
  HRESULT Disconnect();

private:
  EHostModule Refusal(const char* what, HRESULT hr) const;
  [[noreturn]] void Refuse(const char* what, HRESULT hr);

  THost& FHost;
  TR7InterfaceRef<IR7AddOn> FAddOn;
  TR7AddOnInfo FInfo{};
  int32_t FNotifyHandle = 0;
  bool FConnected = false;
};
