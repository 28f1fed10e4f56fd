// The COM server support that a module carries: counted COM objects, their class factories, the
// module's list of factories and the registry entries of a COM class.
#pragma once

#include "platform/com/ActiveX.h"
#include "platform/com/Com.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/RegistryStore.h"

#include <cstdint>
#include <functional>
#include <vector>

class TComObjectFactory;

// What objects and factories count themselves in, and what the registry entries name.
class TComServerObject : public TObject {
public:
  // Both answer the new count.
  virtual int32_t CountObject(bool created) = 0;
  virtual int32_t CountFactory(bool created) = 0;
  // The file of the module that holds the server.
  virtual AnsiString ServerFileName() = 0;
  // The first part of the ProgIDs of its classes.
  virtual AnsiString ServerName() = 0;
};

// A COM object made by a factory. Its count starts at 0 and the release that brings it back to
// 0 frees it; counts are plain, as every call comes on the one user-interface thread. While it
// lives it counts in its factory's server, which keeps the module loaded.
//
// A class that implements further interfaces derives from this and from them, answers them in
// GetInterface (calling the inherited one for the rest) and overrides the three IUnknown methods
// once, with the Obj* ones, which serves every base interface.
class TComObject : public TObject, public IUnknown {
public:
  // A nil factory makes an object that counts nowhere.
  explicit TComObject(TComObjectFactory* factory);
  ~TComObject() override;

  // Runs once after construction, before the object is handed out; derived classes bind what
  // needs the finished object here.
  virtual void Initialize() {}

  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    return ObjQueryInterface(iid, obj);
  }
  uint32_t AddRef() override { return ObjAddRef(); }
  uint32_t Release() override { return ObjRelease(); }

  HRESULT ObjQueryInterface(const GUID& iid, void** obj);
  uint32_t ObjAddRef();
  uint32_t ObjRelease();

  TComObjectFactory* Factory() const { return FFactory; }
  int32_t RefCount() const { return FRefCount; }

protected:
  // The object's interface table: sets Obj to the interface for IID with one reference taken, or
  // answers false. The base answers IUnknown.
  virtual bool GetInterface(const GUID& iid, void** obj);

private:
  int32_t FRefCount = 0;
  TComObjectFactory* FFactory;
};

// Makes a new object of a COM class for its factory; the class's constructor, in effect.
using TComClass = TComObject* (*)(TComObjectFactory* factory);

enum TClassInstancing : uint8_t { ciInternal, ciSingleInstance, ciMultiInstance };
// tmSingle registers no threading model, which COM takes as single-threaded.
enum TThreadingModel : uint8_t { tmSingle, tmApartment, tmFree, tmBoth };

// The class factory of one COM class. It enters the module's factory list when it is made and
// leaves it when it is freed; the server support frees the factories still listed at unload.
// References to it do not decide its life: they count in the server, as do the locks.
class TComObjectFactory : public TObject, public IClassFactory {
public:
  // An empty ClassName gives the class no ProgID.
  TComObjectFactory(TComServerObject* comServer, TComClass comClass, const GUID& classID,
                    const AnsiString& className, const AnsiString& description,
                    TClassInstancing instancing, TThreadingModel threadingModel = tmSingle);
  ~TComObjectFactory() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // A new object for every request; E_UNEXPECTED when making it raises (an object that cannot
  // be made as it should be, such as a proxy without its add-on, is never handed out).
  HRESULT CreateInstance(IUnknown* unkOuter, const GUID& iid, void** obj) override;
  // An unlock without a lock held answers E_UNEXPECTED and counts nothing.
  HRESULT LockServer(BOOL lock) override;

  // A new object, initialised; freed again when its initialisation raises.
  virtual TComObject* CreateComObject();
  // Writes (or deletes) the class's keys under HKEY_CLASSES_ROOT: "CLSID\{...}" with the
  // description, its "InprocServer32" with the server's file (its short form when the path has
  // a blank) and the threading model unless single, and the ProgID keys when there is a ProgID.
  // Raises EOleRegistrationError when a key cannot be written.
  virtual void UpdateRegistry(bool Register);

  TComServerObject* ComServer() const { return FComServer; }
  TComClass ComClass() const { return FComClass; }
  const GUID& ClassID() const { return FClassID; }
  const AnsiString& ClassName() const { return FClassName; }
  const AnsiString& Description() const { return FDescription; }
  TClassInstancing Instancing() const { return FInstancing; }
  TThreadingModel ThreadingModel() const { return FThreadingModel; }
  // The server's name, a dot and the class name; empty without a class name.
  AnsiString ProgID() const;
  int32_t LockCount() const { return FLockCount; }

private:
  TComServerObject* FComServer;
  TComClass FComClass;
  GUID FClassID;
  AnsiString FClassName;
  AnsiString FDescription;
  TClassInstancing FInstancing;
  TThreadingModel FThreadingModel;
  int32_t FLockCount = 0;
};

// The module's factories, in the order they were made. Owns none of them.
class TComClassManager : public TObject {
public:
  void AddObjectFactory(TComObjectFactory* factory);
  void RemoveObjectFactory(TComObjectFactory* factory);
  // Nil when no factory serves that class.
  TComObjectFactory* GetFactoryFromClassID(const GUID& classID) const;
  // Calls Proc for each factory listed when the walk starts; Proc may free the factory.
  void ForEachFactory(const std::function<void(TComObjectFactory*)>& proc) const;
  int32_t Count() const { return static_cast<int32_t>(FFactories.size()); }

private:
  std::vector<TComObjectFactory*> FFactories;
};

// Set from the unit's initialisation to its finalisation; factories need it.
extern TComClassManager* ComClassManager;
void ComObjInitialization();
// The factories must be gone by then.
void ComObjFinalization();

class EOleRegistrationError : public Exception {
public:
  using Exception::Exception;
};

// Creates Key (and the keys above it) under RootKey and sets its value Name (empty: the default
// value); raises EOleRegistrationError "Error creating system registry entry" on failure.
void CreateRegKey(const AnsiString& key, const AnsiString& valueName, const AnsiString& value,
                  HKEY rootKey = HKEY_CLASSES_ROOT);
// Deletes Key when it exists and has no subkeys; anything else is no error.
void DeleteRegKey(const AnsiString& key, HKEY rootKey = HKEY_CLASSES_ROOT);
