// Reference-counted base classes of the interface objects the module hands to the host, and
// the exception of a failing host call.
#pragma once

#include "platform/com/Com.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>

// An interface object that either counts its own references or, given a controller (an outer
// object's IUnknown, held without a reference), leaves counting and interface lookup to it.
// Counts are plain: every call comes on the host's user-interface thread.
//
// A class that implements a COM interface derives from one of these and from the interface,
// answers the interface in GetInterface (calling the inherited one for the rest) and forwards
// the interface's three IUnknown methods to the ones here.
//
// Every such object counts as a live object of the module's COM server (ComServer, when there is
// one) from its construction to its destruction, as the proxies do: DllCanUnloadNow answers
// S_OK only when none is alive, so the module stays while the host holds a list or an editor.
class TAggregatedInterface : public TObject, public IUnknown {
public:
  explicit TAggregatedInterface(IUnknown* controller);
  ~TAggregatedInterface() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  // Without a controller the answer is the new count, which the release that frees the object
  // still returns; releases must balance references.
  uint32_t AddRef() override;
  uint32_t Release() override;

  int32_t RefCount() const { return FRefCount; }
  IUnknown* Controller() const { return FController; }

protected:
  // The object's own interface table: sets Obj to the interface for IID with one reference
  // taken, or answers false. The base answers IUnknown.
  virtual bool GetInterface(const GUID& iid, void** obj);
  // Runs when the own count falls to zero or below; the base frees the object.
  virtual void LastRelease();

private:
  int32_t FRefCount = 0;
  IUnknown* FController;
  // Counted in ComServer at construction.
  bool FCounted = false;
};

// Always counts its own references.
class TInterface : public TAggregatedInterface {
public:
  TInterface() : TAggregatedInterface(nullptr) {}
};

// The last release frees Owner (whose destruction is expected to free this object) instead of
// this object; with no owner it frees itself.
class TControlledInterface : public TInterface {
public:
  explicit TControlledInterface(TObject* owner) : FOwner(owner) {}

  TObject* Owner() const { return FOwner; }

protected:
  void LastRelease() override;

private:
  TObject* FOwner;
};

// Raised for a failing host call; the message is the host's error text.
class EHResultError : public Exception {
public:
  using Exception::Exception;
};
