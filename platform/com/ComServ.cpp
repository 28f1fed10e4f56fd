/*
 * Keeps the module's object and factory counts and answers the COM exports from them.
 * DllGetClassObject looks the class up in ComClassManager, DllCanUnloadNow reads the counts, and
 * the two registration exports walk the factories. GuardedCall wraps each export, so exceptions
 * become result codes. Finalise this unit before ComObj's, because the server's destructor needs
 * the factory list to free the factories.
 */
#include "platform/com/ComServ.h"

#include "platform/winapi/FileNames.h"

#include <vector>

TComServer* ComServer = nullptr;

TComServer::~TComServer() {
  // Each delete takes the factory out of the list during the walk, which ForEachFactory allows
  // for.
  if (ComClassManager != nullptr)
    ComClassManager->ForEachFactory([](TComObjectFactory* factory) { delete factory; });
}

int32_t TComServer::CountObject(bool created) {
  return created ? ++FObjectCount : --FObjectCount;
}

int32_t TComServer::CountFactory(bool created) {
  return created ? ++FFactoryCount : --FFactoryCount;
}

AnsiString TComServer::ServerFileName() {
  // This code lives in the module, so its address names the module.
  const HMODULE module = GetModuleFromAddress(&ComServer);
  std::vector<char> buffer(256);
  while (true) {
    const DWORD length =
        GetModuleFileName(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut and fills the buffer, so a length below its size means the
    // path is whole. Otherwise the buffer doubles, 256 to 512 and so on. A failed call answers 0
    // and gives an empty name.
    if (length < buffer.size())
      return AnsiString(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

AnsiString TComServer::ServerName() {
  AnsiString name = ServerFileName();
  const size_t slash = name.rfind('/');
  if (slash != AnsiString::npos)
    name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last extension goes: "/opt/a.b.dll" gives "a.b". A name whose only dot comes first,
  // such as ".mod", stays whole.
  if (dot != AnsiString::npos && dot > 0)
    name.erase(dot);
  return name;
}

void TComServer::UpdateRegistry(bool Register) {
  ComClassManager->ForEachFactory(
      [Register](TComObjectFactory* factory) { factory->UpdateRegistry(Register); });
}

void ComServInitialization() {
  ComServer = new TComServer;
}

void ComServFinalization() {
  delete ComServer;
  ComServer = nullptr;
}

HRESULT DllGetClassObject(const GUID& CLSID, const GUID& IID, void** Obj) {
  if (Obj == nullptr)
    return E_POINTER;
  *Obj = nullptr;
  return GuardedCall(
      [&] {
        TComObjectFactory* factory =
            ComClassManager != nullptr ? ComClassManager->GetFactoryFromClassID(CLSID) : nullptr;
        if (factory == nullptr)
          return CLASS_E_CLASSNOTAVAILABLE;
        // The reference taken here counts in the server, so the module stays loaded until the
        // caller releases the factory.
        return factory->QueryInterface(IID, Obj);
      },
      E_UNEXPECTED);
}

HRESULT DllCanUnloadNow() {
  // A module that cannot tell stays loaded.
  return GuardedCall(
      [] {
        if (ComServer == nullptr ||
            (ComServer->ObjectCount() == 0 && ComServer->FactoryCount() == 0))
          return S_OK;
        return S_FALSE;
      },
      S_FALSE);
}

HRESULT DllRegisterServer() {
  return GuardedCall(
      [] {
        // Without a server nothing is written and the answer is still S_OK.
        if (ComServer != nullptr)
          ComServer->UpdateRegistry(true);
        return S_OK;
      },
      E_FAIL);
}

HRESULT DllUnregisterServer() {
  return GuardedCall(
      [] {
        // DeleteRegKey ignores its status, so missing keys do not turn this into E_FAIL.
        if (ComServer != nullptr)
          ComServer->UpdateRegistry(false);
        return S_OK;
      },
      E_FAIL);
}
