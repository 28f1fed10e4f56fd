/*
 * Loads an add-on library, makes add-on objects through its class factory and ties one to a
 * substitute host. THostModule resolves the exports once and calls the library through the stored
 * pointers; CreateAddOn yields the reference that THostAddOn then takes over. THostAddOn reads the
 * add-on's description, connects it and registers a filtered notification handler, and Disconnect
 * undoes this in reverse. Failures on the way become EHostModule exceptions that carry the result
 * code or the loader's text.
 */
#include "host/HostModule.h"

#include "platform/com/ActiveX.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

std::string HResultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

} // namespace

THostModule::THostModule(const std::string& path) : FPath(path) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the module's symbols out of the lookup for libraries loaded afterwards.
  FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FHandle == nullptr) {
    // The loader's text names the path in UTF-8 too: the whole message goes into 1251.
    const char* reason = dlerror();
    throw EHostModule(Cp1251(path + ": cannot be loaded: " + (reason != nullptr ? reason : "?")));
  }
  try {
    FGetClassObject = reinterpret_cast<TDllGetClassObject>(Export("DllGetClassObject"));
    FCanUnloadNow = reinterpret_cast<TDllNoArguments>(Export("DllCanUnloadNow"));
    FRegisterServer = reinterpret_cast<TDllNoArguments>(Export("DllRegisterServer"));
    FUnregisterServer = reinterpret_cast<TDllNoArguments>(Export("DllUnregisterServer"));
    FRegisterAddOn = reinterpret_cast<TR7DllRegisterAddOn>(Export("R7DllRegisterAddOn"));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the library is closed
    // here.
    dlclose(FHandle);
    throw;
  }
}

THostModule::~THostModule() {
  // The question goes to code inside the library, so it has to be asked before dlclose.
  if (Unloadable())
    dlclose(FHandle);
}

void* THostModule::Export(const char* name) {
  void* address = dlsym(FHandle, name);
  if (address == nullptr)
    throw EHostModule(Cp1251(FPath) + ": no export " + name);
  return address;
}

TR7InterfaceRef<IR7AddOn> THostModule::CreateAddOn(const GUID& classId) {
  void* obj = nullptr;
  HRESULT hr = FGetClassObject(classId, IID_IClassFactory, &obj);
  if (FAILED(hr) || obj == nullptr)
    throw EHostModule(Cp1251(FPath) + ": class " + GUIDToString(classId) + " is not available (" +
                      HResultText(hr) + ")");
  TR7InterfaceRef<IClassFactory> factory;
  factory.Attach(static_cast<IClassFactory*>(obj));
  // Cleared so that the null check below sees only what CreateInstance stores.
  obj = nullptr;
  hr = factory.Intf()->CreateInstance(nullptr, IID_IR7AddOn, &obj);
  if (FAILED(hr) || obj == nullptr)
    throw EHostModule(Cp1251(FPath) + ": the factory of " + GUIDToString(classId) +
                      " makes no add-on (" + HResultText(hr) + ")");
  TR7InterfaceRef<IR7AddOn> addOn;
  addOn.Attach(static_cast<IR7AddOn*>(obj));
  return addOn;
}

// ---------------------------------------------------------------------------------------------

THostAddOn::THostAddOn(THost& host, TR7InterfaceRef<IR7AddOn> addOn)
    : FHost(host), FAddOn(std::move(addOn)) {
  if (HRESULT hr = FAddOn.Intf()->GetInfo(FInfo); FAILED(hr))
    Refuse("GetInfo", hr);
  if (HRESULT hr = FAddOn.Intf()->Connect(FHost.Unknown()); FAILED(hr)) {
    // A refused add-on gives back what it took before the failure (the host's services, its
    // error channel), so that it holds nothing of this host once the host is gone.
    const EHostModule refusal = Refusal("Connect", hr);
    // The refusal above already holds a copy of the host's last error, which host calls made
    // during Disconnect could replace.
    FAddOn.Intf()->Disconnect();
    throw refusal;
  }
  FConnected = true;
  // The handler captures the event mask and a plain pointer, not this object, so it must be
  // removed before FAddOn lets go. With a mask of 128, event 128 is passed on and event 256 is
  // answered with S_OK without reaching the add-on.
  const int32_t events = FInfo.Events;
  IR7AddOn* target = FAddOn.Intf();
  FNotifyHandle = FHost.AddNotifyHandler([events, target](int32_t event, IR7ParamsList* params) {
    return (events & event) != 0 ? target->Notify(event, params) : S_OK;
  });
}

THostAddOn::~THostAddOn() {
  if (FConnected)
    Disconnect();
}

EHostModule THostAddOn::Refusal(const char* what, HRESULT hr) const {
  const THostCalls& calls = FHost.Calls();
  return EHostModule(std::string("the add-on's ") + what + " failed (" + HResultText(hr) +
                     "): " + calls.ErrorMessage() + ". [" + calls.ErrorSource() + "]");
}

void THostAddOn::Refuse(const char* what, HRESULT hr) {
  throw Refusal(what, hr);
}

std::vector<TR7MacroAttrs> THostAddOn::MacroAttrs() {
  IR7MacroAttrsList* received = nullptr;
  // A list that is missing despite a success code is reported as E_POINTER, since the refusal text
  // needs a failing code.
  if (HRESULT hr = FAddOn.Intf()->GetMacroAttrs(&received); FAILED(hr) || received == nullptr)
    Refuse("GetMacroAttrs", FAILED(hr) ? hr : E_POINTER);
  TR7InterfaceRef<IR7MacroAttrsList> list;
  list.Attach(received);
  int32_t count = 0;
  if (HRESULT hr = list.Intf()->GetCount(count); FAILED(hr))
    Refuse("macro list's GetCount", hr);
  // A negative count gives an empty result, and the loop below then does not run.
  std::vector<TR7MacroAttrs> macros(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i)
    if (HRESULT hr = list.Intf()->Get(i, macros[static_cast<size_t>(i)]); FAILED(hr))
      Refuse("macro list's Get", hr);
  return macros;
}

HRESULT THostAddOn::Disconnect() {
  // The handler goes first, so nothing the add-on does while disconnecting can bring it a
  // notification. FConnected is cleared before the call, so the destructor does not disconnect a
  // second time even when the add-on answers a failure.
  FHost.RemoveNotifyHandler(FNotifyHandle);
  FConnected = false;
  return FAddOn.Intf()->Disconnect();
}
