// A host object for the add-on frame's tests: one identity that hands out the eight interfaces
// an add-on takes at connection, each a fake with its own count. Any of them can be withheld,
// and the releases are logged in the order they come.
#pragma once

#include "platform/winapi/Handles.h"
#include "tests/addon/FakeHost.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace frame {

// A fake whose releases go into a log under its name.
template <class F> class TLogged : public F {
public:
  template <class... Args>
  TLogged(std::vector<std::string>& log, const char* name, Args&&... args)
      : F(std::forward<Args>(args)...), FLog(log), FName(name) {}

  uint32_t Release() override {
    FLog.push_back(FName);
    return F::Release();
  }

private:
  std::vector<std::string>& FLog;
  const char* FName;
};

// Answers two real windows of the operating system layer.
class TAddOnManager : public fake::TFakeAddOnManager {
public:
  HRESULT GetMainWindow(HWND& Wnd) override {
    Wnd = MainWindow;
    return Answer("GetMainWindow");
  }
  HRESULT GetAppWindow(HWND& Wnd) override {
    Wnd = AppWindow;
    return Answer("GetAppWindow");
  }

  HWND MainWindow = 0;
  HWND AppWindow = 0;
};

class TTestHost : public IUnknown {
public:
  TTestHost() {
    AddOnManager.MainWindow = CreateWindow("Host main window", 0);
    AddOnManager.AppWindow = CreateWindow("Host application", 0);
  }
  ~TTestHost() {
    DestroyWindow(AddOnManager.MainWindow);
    DestroyWindow(AddOnManager.AppWindow);
  }
  TTestHost(const TTestHost&) = delete;
  TTestHost& operator=(const TTestHost&) = delete;

  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    *obj = nullptr;
    for (const auto& [partIid, part] : Parts())
      if (partIid == iid) {
        if (Withheld.count(Name(iid)) != 0)
          return E_NOINTERFACE;
        part->AddRef();
        *obj = part;
        return S_OK;
      }
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++Refs); }
  uint32_t Release() override { return static_cast<uint32_t>(--Refs); }

  // The references the add-on holds, over all eight interfaces.
  int32_t HeldReferences() const {
    return ErrorInfo.Refs + AddOnManager.Refs + GISDatabase.Refs + MapProject.Refs +
           MapObjects.Refs + MapView.Refs + GeometryLib.Refs + Preferences.Refs;
  }
  // The eight interfaces by name.
  static std::string Name(const GUID& iid) {
    const std::pair<GUID, const char*> names[] = {
        {IID_IR7ErrorInfo, "ErrorInfo"},     {IID_IR7AddOnManager, "AddOnManager"},
        {IID_IR7GISDatabase, "GISDatabase"}, {IID_IR7MapProject, "MapProject"},
        {IID_IR7MapObjects, "MapObjects"},   {IID_IR7MapView, "MapView"},
        {IID_IR7GeometryLib, "GeometryLib"}, {IID_IR7Preferences, "Preferences"}};
    for (const auto& [id, name] : names)
      if (id == iid)
        return name;
    return "?";
  }

  int32_t Refs = 0;
  // Names of interfaces the host does not offer.
  std::set<std::string> Withheld;
  // Names of the interfaces released, in order.
  std::vector<std::string> ReleaseLog;

  TLogged<fake::TFakeErrorInfo> ErrorInfo{ReleaseLog, "ErrorInfo"};
  TLogged<TAddOnManager> AddOnManager{ReleaseLog, "AddOnManager"};
  TLogged<fake::TFakeGISDatabase> GISDatabase{ReleaseLog, "GISDatabase"};
  TLogged<fake::TFakeMapProject> MapProject{ReleaseLog, "MapProject"};
  TLogged<fake::TFakeMapObjects> MapObjects{ReleaseLog, "MapObjects"};
  TLogged<fake::TFakeMapView> MapView{ReleaseLog, "MapView"};
  TLogged<fake::TFake<IR7GeometryLib>> GeometryLib{ReleaseLog, "GeometryLib", IID_IR7GeometryLib};
  TLogged<fake::TFake<IR7Preferences>> Preferences{ReleaseLog, "Preferences", IID_IR7Preferences};

private:
  std::vector<std::pair<GUID, IUnknown*>> Parts() {
    return {{IID_IR7ErrorInfo, &ErrorInfo},     {IID_IR7AddOnManager, &AddOnManager},
            {IID_IR7GISDatabase, &GISDatabase}, {IID_IR7MapProject, &MapProject},
            {IID_IR7MapObjects, &MapObjects},   {IID_IR7MapView, &MapView},
            {IID_IR7GeometryLib, &GeometryLib}, {IID_IR7Preferences, &Preferences}};
  }
};

} // namespace frame
