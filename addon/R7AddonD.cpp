#include "addon/R7AddonD.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "addon/R7AddonImp.h"
#include "platform/com/ComServ.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Registry.h"

TList* AddOnList = nullptr;
HWND DllParentWindow = 0;
TR7CustomAddon* CurrentAddOn = nullptr;

namespace {

// The window text is read with a buffer of 1025 characters: at most 1024 of them.
constexpr int kTitleBufferSize = 1025;

// Field := Host's interface IID, releasing what the field held; a host that lacks it raises the
// interface-cast error and leaves the field as it was.
template <class I> void QueryHost(IUnknown* Host, const GUID& IID, TR7InterfaceRef<I>& Field) {
  void* intf = nullptr;
  if (Host == nullptr || FAILED(Host->QueryInterface(IID, &intf)) || intf == nullptr)
    throw EIntfCastError("Interface not supported");
  Field.Attach(static_cast<I*>(intf));
}

} // namespace

// TR7CustomAddon

TR7CustomAddon::TR7CustomAddon(const GUID& ClassID, const AnsiString& Name,
                               const AnsiString& Description, int32_t Events) {
  FInfo.ClassID = ClassID;
  FInfo.Name.Assign(Name);
  FInfo.Description.Assign(Description);
  FInfo.Events = Events;
  FInfo.Version = R7AddOnVersion;
  TR7CustomAddon* const previous = CurrentAddOn;
  try {
    RegisterAddOnInstance(this);
    FObjects = new TList;
    SetCurrentAddOn(this);
    FFactory = new TR7AddonFactory(this);
  } catch (...) {
    // The destructor does not run for an object whose construction failed: every step is
    // undone here, so no list keeps the half-made add-on.
    if (CurrentAddOn == this)
      SetCurrentAddOn(previous);
    delete FObjects;
    FObjects = nullptr;
    UnregisterAddOnInstance(this);
    throw;
  }
}

TR7CustomAddon::~TR7CustomAddon() {
  if (FFactory != nullptr)
    FFactory->FAddOn = nullptr;
  FreeObjects();
  SetCurrentAddOn(nullptr);
  delete FObjects;
  FObjects = nullptr;
  UnregisterAddOnInstance(this);
  // The members then release any host interface still held.
}

void TR7CustomAddon::GetInfo(TR7AddOnInfo& Info) {
  Info = FInfo;
}

void TR7CustomAddon::Connect(IUnknown* Host) {
  QueryHost(Host, IID_IR7ErrorInfo, HostErrorInfo);
  QueryHost(Host, IID_IR7AddOnManager, FAddOnManager);
  QueryHost(Host, IID_IR7GISDatabase, FGISDatabase);
  QueryHost(Host, IID_IR7MapProject, FMapProject);
  QueryHost(Host, IID_IR7MapObjects, FMapObjects);
  QueryHost(Host, IID_IR7MapView, FMapView);
  QueryHost(Host, IID_IR7GeometryLib, FGeometryLib);
  QueryHost(Host, IID_IR7Preferences, FPreferences);
  const HWND appWindow = FAddOnManager.GetAppWindow();
  Application->SetHandle(appWindow);
  char title[kTitleBufferSize];
  GetWindowText(appWindow, title, kTitleBufferSize);
  Application->SetTitle(title);
  SetDllParentWindow(FAddOnManager.GetMainWindow());
  FConnected = true;
  ++FConnection;
  SetCurrentAddOn(this);
}

void TR7CustomAddon::Disconnect() {
  FreeObjects();
  FConnected = false;
  SetDllParentWindow(0);
  Application->SetHandle(0);
  FAddOnManager.Clear();
  FGISDatabase.Clear();
  FMapProject.Clear();
  FMapObjects.Clear();
  FMapView.Clear();
  FGeometryLib.Clear();
  FPreferences.Clear();
  HostErrorInfo.Clear();
}

void TR7CustomAddon::GetMacroAttrs(TR7MacroAttrsList& List) {
  List.Assign(new IR7MacroAttrsListImp);
}

void TR7CustomAddon::ExecuteMacro(int32_t, int32_t) {}

void TR7CustomAddon::Notify(int32_t, IR7ParamsList*) {}

bool TR7CustomAddon::SaveBitmap(IStream*, HBITMAP) {
  return false;
}

void TR7CustomAddon::FreeObjects() {
  FreeListObjects(FObjects);
}

// TR7AddonFactory

TR7AddonFactory::TR7AddonFactory(TR7CustomAddon* AddOn)
    : TComObjectFactory(::ComServer, &TR7AddonProxy::CreateFromFactory, AddOn->Info().ClassID, "",
                        AddOn->Info().Description.Text(), ciMultiInstance, tmSingle),
      FAddOn(AddOn) {}

TR7AddonFactory::~TR7AddonFactory() {
  if (FAddOn != nullptr) {
    TR7CustomAddon* addOn = FAddOn;
    FAddOn = nullptr;
    addOn->FFactory = nullptr;
    delete addOn;
  }
}

void TR7AddonFactory::UpdateRegistry(bool Register) {
  // This module is always an in-process server.
  TComObjectFactory::UpdateRegistry(Register);
}

// TR7AddonProxy

TComObject* TR7AddonProxy::CreateFromFactory(TComObjectFactory* Factory) {
  return new TR7AddonProxy(Factory);
}

void TR7AddonProxy::Initialize() {
  TComObject::Initialize();
  // A proxy without a live add-on is never handed out (the factory stays listed at unload,
  // after its add-on is gone): creating one fails with E_UNEXPECTED.
  auto* factory = dynamic_cast<TR7AddonFactory*>(Factory());
  if (factory == nullptr || factory->AddOn() == nullptr)
    throw Exception("The add-on is not there");
  FFactory = factory;
}

TR7CustomAddon* TR7AddonProxy::AddOn() const {
  return FFactory != nullptr ? FFactory->AddOn() : nullptr;
}

template <class Body, class Reset> HRESULT TR7AddonProxy::Guarded(Body&& body, Reset&& reset) {
  TR7CustomAddon* addOn = AddOn();
  if (addOn == nullptr)
    return E_UNEXPECTED;
  return HostMethod([addOn] { return addOn->Info().Description.Text(); },
                    [&] { return body(*addOn); }, std::forward<Reset>(reset));
}

bool TR7AddonProxy::GetInterface(const GUID& iid, void** obj) {
  if (iid == IID_IR7AddOn) {
    *obj = static_cast<IR7AddOn*>(this);
    ObjAddRef();
    return true;
  }
  return TComObject::GetInterface(iid, obj);
}

HRESULT TR7AddonProxy::GetInfo(TR7AddOnInfo& Info) {
  return Guarded([&](TR7CustomAddon& addOn) {
    // Through a copy, so that a failing override leaves the host's buffer untouched.
    TR7AddOnInfo info = Info;
    addOn.GetInfo(info);
    Info = info;
    return S_OK;
  });
}

HRESULT TR7AddonProxy::Connect(IUnknown* Host) {
  return Guarded([&](TR7CustomAddon& addOn) {
    addOn.Connect(Host);
    return S_OK;
  });
}

HRESULT TR7AddonProxy::Disconnect() {
  return Guarded([&](TR7CustomAddon& addOn) {
    addOn.Disconnect();
    return S_OK;
  });
}

HRESULT TR7AddonProxy::GetMacroAttrs(IR7MacroAttrsList** List) {
  if (List == nullptr)
    return E_POINTER;
  *List = nullptr;
  return Guarded(
      [&](TR7CustomAddon& addOn) {
        TR7MacroAttrsList list;
        addOn.GetMacroAttrs(list);
        *List = list.Intf();
        if (*List != nullptr)
          (*List)->AddRef(); // the host's reference; the local one goes with List
        return S_OK;
      },
      [&] { *List = nullptr; });
}

HRESULT TR7AddonProxy::ExecuteMacro(int32_t Index, int32_t Param) {
  return Guarded([&](TR7CustomAddon& addOn) {
    addOn.ExecuteMacro(Index, Param);
    return S_OK;
  });
}

HRESULT TR7AddonProxy::Notify(int32_t Event, IR7ParamsList* Params) {
  return Guarded([&](TR7CustomAddon& addOn) {
    addOn.Notify(Event, Params);
    return S_OK;
  });
}

HRESULT TR7AddonProxy::SaveBitmap(IStream* Stream, HBITMAP Bitmap) {
  return Guarded(
      [&](TR7CustomAddon& addOn) { return addOn.SaveBitmap(Stream, Bitmap) ? S_OK : S_FALSE; });
}

// Module-wide state

void RegisterAddOnInstance(TR7CustomAddon* AddOn) {
  AddOnList->Add(AddOn);
}

void UnregisterAddOnInstance(TR7CustomAddon* AddOn) {
  if (AddOnList != nullptr)
    AddOnList->Remove(AddOn);
}

void SetDllParentWindow(HWND Wnd) {
  DllParentWindow = Wnd;
}

void SetCurrentAddOn(TR7CustomAddon* AddOn) {
  CurrentAddOn = AddOn;
}

void R7AddonDInitialization() {
  AddOnList = new TList;
}

void R7AddonDFinalization() {
  delete AddOnList;
  AddOnList = nullptr;
}

namespace {

// The work of R7DllRegisterAddOn; raises at the first failure.
HRESULT RegisterAddOns(const char* AppId, BOOL Active) {
  if (AddOnList == nullptr || AddOnList->Count() == 0)
    return S_OK;
  for (int32_t i = 0; i < AddOnList->Count(); ++i) {
    auto* addOn = static_cast<TR7CustomAddon*>(AddOnList->Get(i));
    AnsiString key;
    if (AppId == nullptr || *AppId == '\0')
      key = "\\Software\\Brenvo\\GIS\\AddOns";
    else
      JoinRegistryPath({"\\Software\\Brenvo\\GIS\\AppliedAddOns", AppId}, key);
    TR7AddOnInfo info{};
    addOn->GetInfo(info);
    JoinRegistryPath({key, GUIDToString(info.ClassID)}, key);
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.SetLazyWrite(false);
    if (!registry.OpenKey(key, true))
      throw Exception(Cp1251("Ошибка при регистрации расширения"));
    registry.WriteString("", info.Description.Text());
    registry.WriteString("Active", Active != 0 ? "1" : "0");
  }
  return S_OK;
}

} // namespace

HRESULT R7DllRegisterAddOn(const char* AppId, BOOL Active) {
  // Registration runs without a host: there is nobody to tell, so any failure is E_FAIL alone.
  return GuardedCall([&] { return RegisterAddOns(AppId, Active); }, E_FAIL);
}
