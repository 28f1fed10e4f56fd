/*
 * Builds, counts and registers COM objects for an in-process module. A factory enters itself into
 * ComClassManager when constructed, and from there the module finds it by class ID. CreateInstance
 * runs CreateComObject, which makes and initialises an object, then asks that object for the
 * requested interface. Objects free themselves by their own reference count, while factory
 * references and locks only raise the server's shared count. ComObjInitialization must run before
 * the first factory is made, and the factories must go before ComObjFinalization.
 */
#include "platform/com/ComObj.h"

#include "platform/winapi/FileNames.h"

#include <algorithm>

TComClassManager* ComClassManager = nullptr;

// TComObject

TComObject::TComObject(TComObjectFactory* factory) : FFactory(factory) {
  // Counted in the base constructor, so a derived constructor that throws is balanced by this
  // class's destructor.
  if (FFactory != nullptr)
    FFactory->ComServer()->CountObject(true);
}

TComObject::~TComObject() {
  if (FFactory != nullptr)
    FFactory->ComServer()->CountObject(false);
}

HRESULT TComObject::ObjQueryInterface(const GUID& iid, void** obj) {
  if (obj == nullptr)
    return E_POINTER;
  *obj = nullptr;
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

uint32_t TComObject::ObjAddRef() {
  return static_cast<uint32_t>(++FRefCount);
}

uint32_t TComObject::ObjRelease() {
  // The count is kept in a local because FRefCount is gone once the object has deleted itself.
  const int32_t count = --FRefCount;
  if (count == 0)
    delete this;
  return static_cast<uint32_t>(count);
}

bool TComObject::GetInterface(const GUID& iid, void** obj) {
  if (iid != IID_IUnknown)
    return false;
  *obj = static_cast<IUnknown*>(this);
  // The reference is taken here, not in ObjQueryInterface, so an override that answers a further
  // interface must take its own.
  ObjAddRef();
  return true;
}

// TComObjectFactory

TComObjectFactory::TComObjectFactory(TComServerObject* comServer, TComClass comClass,
                                     const GUID& classID, const AnsiString& className,
                                     const AnsiString& description, TClassInstancing instancing,
                                     TThreadingModel threadingModel)
    : FComServer(comServer), FComClass(comClass), FClassID(classID), FClassName(className),
      FDescription(description), FInstancing(instancing), FThreadingModel(threadingModel) {
  // The manager must exist by now, since the next line enters the factory into its list.
  Assert(ComClassManager != nullptr && comServer != nullptr, "ComObj", __LINE__);
  ComClassManager->AddObjectFactory(this);
}

// After ComObjFinalization the pointer is null and there is no list left to leave.
TComObjectFactory::~TComObjectFactory() {
  if (ComClassManager != nullptr)
    ComClassManager->RemoveObjectFactory(this);
}

HRESULT TComObjectFactory::QueryInterface(const GUID& iid, void** obj) {
  if (obj == nullptr)
    return E_POINTER;
  *obj = nullptr;
  // Both identifiers get the same IClassFactory pointer, which also serves as the factory's
  // IUnknown.
  if (iid != IID_IUnknown && iid != IID_IClassFactory)
    return E_NOINTERFACE;
  *obj = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

// The number answered is the server's total over its factories' references and locks, not this
// factory's own; reaching 0 frees nothing.
uint32_t TComObjectFactory::AddRef() {
  return static_cast<uint32_t>(FComServer->CountFactory(true));
}

uint32_t TComObjectFactory::Release() {
  return static_cast<uint32_t>(FComServer->CountFactory(false));
}

HRESULT TComObjectFactory::CreateInstance(IUnknown* unkOuter, const GUID& iid, void** obj) {
  if (obj == nullptr)
    return E_POINTER;
  *obj = nullptr;
  if (unkOuter != nullptr)
    return CLASS_E_NOAGGREGATION;
  // Declared outside both lambdas so that the failure handler can free what the body made. It
  // stays null when CreateComObject raises, as that method frees its own object.
  TComObject* comObject = nullptr;
  return GuardedCall(
      [&] {
        comObject = CreateComObject();
        // A granted interface lifts the count from 0 to 1. A refused one leaves it at 0, so the
        // object is deleted and E_NOINTERFACE is answered.
        const HRESULT result = comObject->ObjQueryInterface(iid, obj);
        // Nobody took a reference: the object was never handed out.
        if (comObject->RefCount() == 0)
          delete comObject;
        return result;
      },
      [&] {
        // An object that raised while being asked for its interface is not handed out.
        if (comObject != nullptr && comObject->RefCount() == 0)
          delete comObject;
        *obj = nullptr;
        return E_UNEXPECTED;
      },
      E_UNEXPECTED);
}

HRESULT TComObjectFactory::LockServer(BOOL lock) {
  if (lock) {
    // A lock counts twice: here, to tell whether an unlock has a partner, and in the server, to
    // keep the module loaded. Two locks and one unlock leave one in each.
    ++FLockCount;
    FComServer->CountFactory(true);
  } else {
    // Without this test a surplus unlock would take away a count that belongs to somebody else's
    // reference.
    if (FLockCount == 0)
      return E_UNEXPECTED;
    --FLockCount;
    FComServer->CountFactory(false);
  }
  return S_OK;
}

TComObject* TComObjectFactory::CreateComObject() {
  TComObject* comObject = FComClass(this);
  try {
    comObject->Initialize();
  } catch (...) {
    delete comObject;
    // Rethrown so that CreateInstance's guard turns it into E_UNEXPECTED.
    throw;
  }
  return comObject;
}

AnsiString TComObjectFactory::ProgID() const {
  if (FClassName.empty())
    return AnsiString();
  return FComServer->ServerName() + "." + FClassName;
}

void TComObjectFactory::UpdateRegistry(bool Register) {
  // Internal classes have no registry entries, so there is nothing to write or delete.
  if (FInstancing == ciInternal)
    return;
  const AnsiString classKey = "CLSID\\" + GUIDToString(FClassID);
  const AnsiString serverKey = classKey + "\\InprocServer32";
  const AnsiString progID = ProgID();
  if (Register) {
    CreateRegKey(classKey, "", FDescription);
    AnsiString fileName = FComServer->ServerFileName();
    if (fileName.find(' ') != AnsiString::npos) {
      // Room for the long path and its terminating null. GetShortPathName answers 0 on failure and
      // the needed size when the buffer is too small, so only a length below the buffer size is a
      // result.
      std::vector<char> shortName(fileName.size() + 1);
      const DWORD length = GetShortPathName(fileName.c_str(), shortName.data(),
                                            static_cast<DWORD>(shortName.size()));
      // A short form is never longer; without one the path stays as it is.
      if (length > 0 && length < shortName.size())
        fileName.assign(shortName.data(), length);
    }
    CreateRegKey(serverKey, "", fileName);
    if (FThreadingModel != tmSingle) {
      // Indexed by TThreadingModel, so tmBoth (3) picks "Both". The empty first entry only keeps
      // the positions aligned, as tmSingle never gets here.
      static const char* const models[] = {"", "Apartment", "Free", "Both"};
      CreateRegKey(serverKey, "ThreadingModel", models[FThreadingModel]);
    }
    if (!progID.empty()) {
      CreateRegKey(progID, "", FDescription);
      CreateRegKey(progID + "\\Clsid", "", GUIDToString(FClassID));
      CreateRegKey(classKey + "\\ProgID", "", progID);
    }
  } else {
    // Subkeys go before their parents, because DeleteRegKey leaves a key that still has subkeys.
    if (!progID.empty()) {
      DeleteRegKey(classKey + "\\ProgID");
      DeleteRegKey(progID + "\\Clsid");
      DeleteRegKey(progID);
    }
    DeleteRegKey(serverKey);
    DeleteRegKey(classKey);
  }
}

// TComClassManager

void TComClassManager::AddObjectFactory(TComObjectFactory* factory) {
  FFactories.push_back(factory);
}

// A factory that is not listed is ignored.
void TComClassManager::RemoveObjectFactory(TComObjectFactory* factory) {
  auto it = std::find(FFactories.begin(), FFactories.end(), factory);
  if (it != FFactories.end())
    FFactories.erase(it);
}

// If two factories share a class ID, the one made first answers.
TComObjectFactory* TComClassManager::GetFactoryFromClassID(const GUID& classID) const {
  for (TComObjectFactory* factory : FFactories)
    if (factory->ClassID() == classID)
      return factory;
  return nullptr;
}

void TComClassManager::ForEachFactory(const std::function<void(TComObjectFactory*)>& proc) const {
  // Walks a copy, because a factory freed by proc erases itself from FFactories, which would
  // invalidate iterators into the live list.
  const std::vector<TComObjectFactory*> factories = FFactories;
  for (TComObjectFactory* factory : factories)
    proc(factory);
}

void ComObjInitialization() {
  ComClassManager = new TComClassManager;
}

void ComObjFinalization() {
  delete ComClassManager;
  ComClassManager = nullptr;
}

// Registry entries

void CreateRegKey(const AnsiString& key, const AnsiString& valueName, const AnsiString& value,
                  HKEY rootKey) {
  HKEY handle = 0;
  LONG status = RegCreateKey(rootKey, key.c_str(), &handle);
  if (status == ERROR_SUCCESS) {
    // The size of a REG_SZ value includes the terminating null, hence the extra byte.
    status = RegSetValueEx(handle, valueName.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
    // Closed before the status is tested, so the handle is released when setting the value failed
    // too.
    RegCloseKey(handle);
  }
  if (status != ERROR_SUCCESS)
    throw EOleRegistrationError("Error creating system registry entry");
}

// The status is dropped, so unregistering carries on past keys that are already gone.
void DeleteRegKey(const AnsiString& key, HKEY rootKey) {
  RegDeleteKey(rootKey, key.c_str());
}
