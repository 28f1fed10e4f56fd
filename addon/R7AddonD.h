// The frame that makes the module an add-on of the host: the add-on object and its description,
// its COM class factory and the COM object that the host calls, the list of live add-ons and
// the registration of the host's add-on keys.
#pragma once

#include "addon/R7Addon.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/Classes.h"
#include "platform/winapi/WinTypes.h"

#include <cstddef>
#include <cstdint>

class TR7AddonFactory;

// The add-on object: its description, its factory and, while connected, the host's services.
// It and its factory refer to each other, and whichever is freed first clears the other's link
// (freeing the factory frees the add-on), so each is freed once.
class TR7CustomAddon : public TObject {
public:
  // Fills the description (Name and Description cut to 31 and 63 characters, Version 260),
  // enters the add-on into AddOnList, makes it the current add-on and creates its factory, which
  // makes the class available to the host.
  TR7CustomAddon(const GUID& ClassID, const AnsiString& Name, const AnsiString& Description,
                 int32_t Events);
  ~TR7CustomAddon() override;

  // The host's operations, each answering one IR7AddOn method.
  virtual void GetInfo(TR7AddOnInfo& Info);
  // Takes the host's error interface and seven services, in field order, then adopts the host's
  // application window and its text and makes the host's main window the dialogs' owner. A
  // missing interface raises EIntfCastError "Interface not supported" and stops there.
  virtual void Connect(IUnknown* Host);
  // Frees the owned objects, gives the windows back and releases the host's interfaces in field
  // order. Closes no window.
  virtual void Disconnect();
  // The base hands out a new, empty list.
  virtual void GetMacroAttrs(TR7MacroAttrsList& List);
  virtual void ExecuteMacro(int32_t Index, int32_t Param);
  virtual void Notify(int32_t Event, IR7ParamsList* Params);
  virtual bool SaveBitmap(IStream* Stream, HBITMAP Bitmap);

  // Frees the owned objects from the last to the first, each out of the list before it goes.
  void FreeObjects();

  const TR7AddOnInfo& Info() const { return FInfo; }
  TR7AddonFactory* Factory() const { return FFactory; }
  bool Connected() const { return FConnected; }
  // Counts the completed Connects, so that what was tied to one connection (an editor attached
  // to its map view) can tell a later one apart.
  uint32_t Connection() const { return FConnection; }
  // Objects that the add-on owns.
  TList* Objects() const { return FObjects; }

  // The host's services from Connect to Disconnect, empty otherwise.
  const TR7AddOnManager& AddOnManager() const { return FAddOnManager; }
  const TR7GISDatabase& GISDatabase() const { return FGISDatabase; }
  const TR7MapProject& MapProject() const { return FMapProject; }
  const TR7MapObjects& MapObjects() const { return FMapObjects; }
  const TR7MapView& MapView() const { return FMapView; }
  const TR7GeometryLib& GeometryLib() const { return FGeometryLib; }
  const TR7Preferences& Preferences() const { return FPreferences; }

private:
  friend class TR7AddonFactory;

  TR7AddOnInfo FInfo;
  TR7AddonFactory* FFactory = nullptr;
  bool FConnected = false;
  uint32_t FConnection = 0;
  TList* FObjects = nullptr;
  TR7AddOnManager FAddOnManager;
  TR7GISDatabase FGISDatabase;
  TR7MapProject FMapProject;
  TR7MapObjects FMapObjects;
  TR7MapView FMapView;
  TR7GeometryLib FGeometryLib;
  TR7Preferences FPreferences;
};

// The class factory of one add-on: a multi-instance, single-threaded class without ProgID whose
// every creation makes a new TR7AddonProxy bound to the add-on. Owns the add-on.
class TR7AddonFactory : public TComObjectFactory {
public:
  explicit TR7AddonFactory(TR7CustomAddon* AddOn);
  // Frees the add-on, if it is still there.
  ~TR7AddonFactory() override;

  // An in-process server writes or deletes the COM class keys and nothing else.
  void UpdateRegistry(bool Register) override;

  TR7CustomAddon* AddOn() const { return FAddOn; }

private:
  friend class TR7CustomAddon;

  TR7CustomAddon* FAddOn;
};

// The COM object that the host creates: forwards each IR7AddOn method to the add-on's operation
// of the same name, through the guard HostMethod. An exception there becomes E_FAIL, with the
// message reported to the host under the add-on's description; nothing leaves the module.
// It reaches its add-on through its factory: none is made while the factory has no add-on
// (E_UNEXPECTED from CreateInstance), and one that outlives its add-on answers E_UNEXPECTED.
class TR7AddonProxy : public TComObject, public IR7AddOn {
public:
  explicit TR7AddonProxy(TComObjectFactory* Factory) : TComObject(Factory) {}
  static TComObject* CreateFromFactory(TComObjectFactory* Factory);

  // Binds the creating factory; raises when it is no add-on factory or has no add-on.
  void Initialize() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    return ObjQueryInterface(iid, obj);
  }
  uint32_t AddRef() override { return ObjAddRef(); }
  uint32_t Release() override { return ObjRelease(); }

  // A failure leaves Info as it was.
  HRESULT GetInfo(TR7AddOnInfo& Info) override;
  HRESULT Connect(IUnknown* Host) override;
  HRESULT Disconnect() override;
  // List is nil on entry and after a failure; on success the host holds the one reference.
  HRESULT GetMacroAttrs(IR7MacroAttrsList** List) override;
  HRESULT ExecuteMacro(int32_t Index, int32_t Param) override;
  HRESULT Notify(int32_t Event, IR7ParamsList* Params) override;
  HRESULT SaveBitmap(IStream* Stream, HBITMAP Bitmap) override;

  // The factory's add-on; nil once it is gone.
  TR7CustomAddon* AddOn() const;

protected:
  bool GetInterface(const GUID& iid, void** obj) override;

private:
  struct TNoReset {
    void operator()() const {}
  };
  // Runs Body(add-on) under HostMethod, Reset resetting the out-parameters on a failure;
  // E_UNEXPECTED without an add-on.
  template <class Body, class Reset = TNoReset>
  HRESULT Guarded(Body&& body, Reset&& reset = Reset());

  TR7AddonFactory* FFactory = nullptr;
};

// The live add-ons in creation order, not owned; set from the unit's initialisation to its
// finalisation.
extern TList* AddOnList;
void RegisterAddOnInstance(TR7CustomAddon* AddOn);
// Does nothing once the list is gone.
void UnregisterAddOnInstance(TR7CustomAddon* AddOn);

// The owner of every dialog window: the host's main window while connected, else 0.
extern HWND DllParentWindow;
void SetDllParentWindow(HWND Wnd);

// The add-on last created or connected; nil after any add-on is destroyed.
extern TR7CustomAddon* CurrentAddOn;
void SetCurrentAddOn(TR7CustomAddon* AddOn);

void R7AddonDInitialization();
void R7AddonDFinalization();

extern "C" {
// Writes the host's add-on keys of every live add-on under HKEY_LOCAL_MACHINE:
// "\Software\Brenvo\GIS\AddOns\{class}" for a nil or empty AppId, else
// "\Software\Brenvo\GIS\AppliedAddOns\<AppId>\{class}", each with the description as default
// value and "Active" = "1" or "0". The first failure stops the walk and answers E_FAIL, keeping
// the keys already written and reporting nothing.
HRESULT R7DllRegisterAddOn(const char* AppId, BOOL Active);
}
