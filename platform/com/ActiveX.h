// COM interfaces of the class-factory protocol.
#pragma once

#include "platform/com/Com.h"
#include "platform/winapi/WinTypes.h"

constexpr GUID IID_IClassFactory = GUIDFromText("{00000001-0000-0000-C000-000000000046}");

// Makes the objects of one COM class.
class IClassFactory : public IUnknown {
public:
  // Obj receives IID of a new object, nil on failure. Aggregation (an outer object) is refused
  // with CLASS_E_NOAGGREGATION by every factory of this system.
  virtual HRESULT CreateInstance(IUnknown* unkOuter, const GUID& iid, void** obj) = 0;
  // While locked, the server must stay loaded.
  virtual HRESULT LockServer(BOOL lock) = 0;

protected:
  ~IClassFactory() = default;
};
