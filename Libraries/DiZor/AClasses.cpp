/*
 * Counts references and answers interface lookups for objects handed out through IUnknown. With a
 * controller, QueryInterface, AddRef and Release go to it and the own count stays untouched.
 * Without one, a count that falls to zero or below runs LastRelease, which frees the object or, in
 * the controlled variant, its owner.
 */
#include "Libraries/DiZor/AClasses.h"

#include "platform/com/ComServ.h"

TAggregatedInterface::TAggregatedInterface(IUnknown* controller) : FController(controller) {
  if (ComServer != nullptr) {
    ComServer->CountObject(true);
    FCounted = true;
  }
}

TAggregatedInterface::~TAggregatedInterface() {
  // FCounted keeps the server's count balanced: an object built while ComServer was null added
  // nothing and must not subtract.
  if (FCounted && ComServer != nullptr)
    ComServer->CountObject(false);
}

HRESULT TAggregatedInterface::QueryInterface(const GUID& iid, void** obj) {
  if (FController != nullptr)
    return FController->QueryInterface(iid, obj);
  if (obj == nullptr)
    return E_POINTER;
  *obj = nullptr;
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

uint32_t TAggregatedInterface::AddRef() {
  if (FController != nullptr)
    return FController->AddRef();
  return static_cast<uint32_t>(++FRefCount);
}

uint32_t TAggregatedInterface::Release() {
  if (FController != nullptr)
    return FController->Release();
  // Read before LastRelease: it may free this object.
  const int32_t count = --FRefCount;
  if (count <= 0)
    LastRelease();
  return static_cast<uint32_t>(count);
}

bool TAggregatedInterface::GetInterface(const GUID& iid, void** obj) {
  if (iid != IID_IUnknown)
    return false;
  *obj = static_cast<IUnknown*>(this);
  AddRef();
  return true;
}

void TAggregatedInterface::LastRelease() {
  delete this;
}

void TControlledInterface::LastRelease() {
  if (FOwner != nullptr)
    delete FOwner; // frees this object too
  else
    TInterface::LastRelease();
}
