// The COM server of an in-process module: its object and factory counts, its file, and the four
// COM exports that answer for every factory of the module.
#pragma once

#include "platform/com/ComObj.h"

#include <cstdint>

class TComServer : public TComServerObject {
public:
  TComServer() = default;
  // Frees every factory still listed.
  ~TComServer() override;

  int32_t CountObject(bool created) override;
  int32_t CountFactory(bool created) override;
  // The module that this server is linked into.
  AnsiString ServerFileName() override;
  // The file's name without folder and extension.
  AnsiString ServerName() override;

  // Every factory's UpdateRegistry, in list order; the first failure stops the walk.
  void UpdateRegistry(bool Register);

  // Live objects; references to factories and locks on them.
  int32_t ObjectCount() const { return FObjectCount; }
  int32_t FactoryCount() const { return FFactoryCount; }

private:
  int32_t FObjectCount = 0;
  int32_t FFactoryCount = 0;
};

// Set from the unit's initialisation to its finalisation, which frees the factories.
extern TComServer* ComServer;
void ComServInitialization();
void ComServFinalization();

// The module's COM exports (C linkage; the module's export list names them).
extern "C" {
// The factory of that class, asked for IID; CLASS_E_CLASSNOTAVAILABLE when none serves it.
HRESULT DllGetClassObject(const GUID& CLSID, const GUID& IID, void** Obj);
// S_OK only while no object lives (every object the module hands out counts in ComServer) and
// no factory reference or lock is held.
HRESULT DllCanUnloadNow();
// Write or delete every class's keys; E_FAIL when a key cannot be written.
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}
