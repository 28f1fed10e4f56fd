// The substitute host: one object that plays the GIS through the eight service interfaces an
// add-on takes at connection, over a project in memory. Tests and the host program drive it
// from outside: they set the project, read what the view shows, plan failures and read the log.
#pragma once

#include "addon/R7Addon.h"
#include "host/HostCalls.h"
#include "host/ProjectData.h"
#include "platform/com/Com.h"
#include "platform/winapi/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// Notifications the host sends after an edit, with the object's id as parameter 4.
constexpr int32_t HostEventObjectDeleted = 128;
constexpr int32_t HostEventObjectChanged = 256;

// Receives a notification; what it answers is not looked at.
using THostNotifyHandler = std::function<HRESULT(int32_t Event, IR7ParamsList* Params)>;

// When notifications of edits made inside an update batch go out.
enum class THostNotifyMode {
  AtOnce,
  // When the outermost batch closes, in the order of the edits. Outside a batch: at once.
  AtEndUpdate,
};

// One contour that the view shows, with the arguments it was drawn with.
struct THostDrawing {
  int32_t Mode = 0;
  int32_t Flag = 0;
  TR7DrawPen Pen{};
  TR7DrawStyle Style{};
  std::vector<TCommandData> Commands;

  // Same arguments, field by field, and the same commands.
  bool SameAs(const THostDrawing& other) const;
};

// What the view shows: drawing a contour shows it, drawing the same again takes it off (the
// view draws in XOR). An error's markers can run into thousands, so a drawing is found by its
// hash rather than by comparing it with every one shown.
class THostDrawings {
public:
  // Shows Drawing, or takes off the one shown that is the same.
  void Toggle(THostDrawing drawing);
  void Clear();
  // The drawings shown, in the order they were drawn.
  const std::vector<THostDrawing>& List() const;

private:
  // Equal for drawings that are the same; pen and style are left to SameAs.
  static size_t Hash(const THostDrawing& drawing);
  // Drops the places of drawings taken off, once they outnumber the ones shown.
  void Compact();

  // In drawing order; a drawing taken off leaves an empty place until Compact.
  std::vector<std::optional<THostDrawing>> FPlaces;
  // Each drawing shown by its hash: as many entries as drawings shown.
  std::unordered_multimap<size_t, size_t> FPlaceOf;
  mutable std::vector<THostDrawing> FList;
  mutable bool FListStale = false;
};

class THost : public TObject,
              public IR7AddOnManager,
              public IR7GISDatabase,
              public IR7MapProject,
              public IR7MapObjects,
              public IR7MapView,
              public IR7ErrorInfo,
              public IR7GeometryLib,
              public IR7Preferences {
public:
  explicit THost(TProjectData project = {});
  // Releases the attached editors and destroys the host's windows. References that others
  // still hold are theirs to have released before: the host does not free itself.
  ~THost() override;

  // The host's object as an add-on receives it at connection; answers every service interface
  // but those hidden.
  IUnknown* Unknown() { return static_cast<IR7AddOnManager*>(this); }
  // References held by others; 0 once an add-on has released everything it took.
  int32_t RefCount() const { return FRefCount; }
  // From now on the host does not offer the interface.
  void HideInterface(const GUID& iid);

  TProjectData& Project() { return FProject; }
  const TProjectData& Project() const { return FProject; }
  // Replaces the project; the view shows nothing afterwards.
  void LoadProject(TProjectData project);

  HWND MainWindow() const { return FMainWindow; }
  // Its text is the host application's title.
  HWND AppWindow() const { return FAppWindow; }

  // Map units per pixel: what GetPixelSize answers, and the factor of PixelsToUnits. 1 at first.
  void SetPixelSize(double size) { FPixelSize = size; }

  // What the view shows, in the order drawn. Drawing a contour again with the same arguments
  // takes it off.
  const std::vector<THostDrawing>& Drawings() const { return FDrawings.List(); }
  // The view painted afresh: nothing drawn shows any more, and every attached editor is asked
  // to paint (Paint), in the order attached.
  void Repaint();

  // The attached editors in the order attached.
  const std::vector<IR7Editor*>& Editors() const { return FEditors; }

  // Answers a number for RemoveNotifyHandler.
  int32_t AddNotifyHandler(THostNotifyHandler handler);
  void RemoveNotifyHandler(int32_t handle);
  void SetNotifyMode(THostNotifyMode mode) { FNotifyMode = mode; }
  // Open update batches (BeginUpdate not yet matched by EndUpdate).
  int32_t UpdateDepth() const { return FUpdateDepth; }
  // For each outermost batch closed so far, the number of edits (DeleteObject, SetShapes) in it.
  const std::vector<int32_t>& Batches() const { return FBatches; }

  // The log, the planned failures and the host's last error.
  THostCalls& Calls() { return *FCalls; }
  const std::shared_ptr<THostCalls>& SharedCalls() const { return FCalls; }

  // IUnknown.
  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  uint32_t AddRef() override { return static_cast<uint32_t>(++FRefCount); }
  uint32_t Release() override { return static_cast<uint32_t>(--FRefCount); }

  // IR7AddOnManager.
  HRESULT GetMainWindow(HWND& Wnd) override;
  HRESULT GetAppWindow(HWND& Wnd) override;

  // IR7GISDatabase.
  HRESULT GetMapInfo(const TR7ID& Id, TR7MapInfo& Info) override;
  HRESULT GetLayerInfo(const TR7ID& Id, TR7LayerInfo& Info) override;
  HRESULT GetStyle(const TR7ID& StyleId, IR7Style** Style) override;

  // IR7MapProject.
  HRESULT GetCurrentMap(TR7ID& Id) override;
  HRESULT GetCurrentLayer(TR7ID& Id) override;
  HRESULT GetMaps(IR7IDsList** List) override;
  HRESULT GetLayers(const TR7ID& MapId, IR7IDsList** List) override;

  // IR7MapObjects.
  HRESULT NewContour(IR7Contour** Contour) override;
  HRESULT GetShapes(const TR7ID& Id, IR7ShapeList** Shapes) override;
  // Sends 128 for the object.
  HRESULT DeleteObject(const TR7ID& Id) override;
  // Takes the list's shapes, edits included, and sends 256 for the object. Only a list that
  // this host handed out is taken.
  HRESULT SetShapes(const TR7ID& Id, IR7ShapeList* Shapes) override;
  // The layer's objects, in layer order, whose bounds meet Rect (touching counts); an object
  // without a point meets no rectangle. A and B are logged, not read.
  HRESULT GetLayerObjectsInRect(const TR7ID& LayerId, int32_t A, const TR7Rect& Rect, int32_t B,
                                IR7IDsList** List) override;
  // Batches nest; EndUpdate without a batch fails.
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT EnumLayerObjects(const TR7ID& LayerId, IR7IDsEnum** Enum) override;
  // Fails for an object without a point.
  HRESULT GetObjectBounds(const TR7ID& Id, TR7Rect& Rect) override;

  // IR7MapView.
  HRESULT IsSelected(const TR7ID& Id, int32_t& Value) override;
  // Adds the object to the selection; the others stay selected.
  HRESULT Select(const TR7ID& Id) override;
  HRESULT ActionA() override;
  HRESULT GetSelection(IR7IDsList** List) override;
  HRESULT GetPixelSize(double& Value) override;
  // The host keeps one reference on each editor until RemoveEditor or its own end. An editor
  // attached twice, or removed without being attached, is refused.
  HRESULT AddEditor(IR7Editor* Editor) override;
  HRESULT RemoveEditor(IR7Editor* Editor) override;
  HRESULT GetVisibleRect(TR7Rect& Rect) override;
  HRESULT SetVisibleRect(const TR7Rect& Rect) override;
  HRESULT PixelsToUnits(int32_t N, double& Value) override;
  // Only a contour that this host handed out can be drawn.
  HRESULT DrawContour(int32_t Mode, int32_t Flag, const TR7DrawPen& Pen, const TR7DrawStyle& Style,
                      IR7Contour* Contour) override;

  // IR7ErrorInfo: the last error, set by an add-on or by a failing host call.
  HRESULT SetError(const TR7String255& Source, const TR7String255& Msg) override;
  HRESULT GetError(TR7String255& Source, TR7String255& Msg) override;

  // Slots of the service interfaces that the host keeps but does not serve; one method serves
  // the slot of that number in every interface that has it.
  HRESULT Reserved3() override { return ServeReserved("Reserved3"); }
  HRESULT Reserved4() override { return ServeReserved("Reserved4"); }
  HRESULT Reserved5() override { return ServeReserved("Reserved5"); }
  HRESULT Reserved6() override { return ServeReserved("Reserved6"); }
  HRESULT Reserved7() override { return ServeReserved("Reserved7"); }
  HRESULT Reserved9() override { return ServeReserved("Reserved9"); }
  HRESULT Reserved10() override { return ServeReserved("Reserved10"); }
  HRESULT Reserved11() override { return ServeReserved("Reserved11"); }
  HRESULT Reserved12() override { return ServeReserved("Reserved12"); }
  HRESULT Reserved13() override { return ServeReserved("Reserved13"); }
  HRESULT Reserved14() override { return ServeReserved("Reserved14"); }
  HRESULT Reserved15() override { return ServeReserved("Reserved15"); }
  HRESULT Reserved16() override { return ServeReserved("Reserved16"); }
  HRESULT Reserved17() override { return ServeReserved("Reserved17"); }
  HRESULT Reserved18() override { return ServeReserved("Reserved18"); }
  HRESULT Reserved21() override { return ServeReserved("Reserved21"); }
  HRESULT Reserved22() override { return ServeReserved("Reserved22"); }
  HRESULT Reserved23() override { return ServeReserved("Reserved23"); }
  HRESULT Reserved24() override { return ServeReserved("Reserved24"); }
  HRESULT Reserved27() override { return ServeReserved("Reserved27"); }
  HRESULT Reserved28() override { return ServeReserved("Reserved28"); }
  HRESULT Reserved29() override { return ServeReserved("Reserved29"); }
  HRESULT Reserved30() override { return ServeReserved("Reserved30"); }
  HRESULT Reserved31() override { return ServeReserved("Reserved31"); }
  HRESULT Reserved32() override { return ServeReserved("Reserved32"); }
  HRESULT Reserved33() override { return ServeReserved("Reserved33"); }
  HRESULT Reserved34() override { return ServeReserved("Reserved34"); }
  HRESULT Reserved36() override { return ServeReserved("Reserved36"); }
  HRESULT Reserved37() override { return ServeReserved("Reserved37"); }
  HRESULT Reserved38() override { return ServeReserved("Reserved38"); }
  HRESULT Reserved39() override { return ServeReserved("Reserved39"); }
  HRESULT Reserved40() override { return ServeReserved("Reserved40"); }

private:
  HRESULT ServeReserved(std::string_view method);
  HRESULT Fail(std::string_view method, const AnsiString& message, HRESULT hr = E_FAIL);
  // The object, or a failure of Method naming the id.
  TObjectData* FindObjectOrFail(std::string_view method, const TR7ID& id, HRESULT& hr);
  TLayerData* FindLayerOrFail(std::string_view method, const TR7ID& id, HRESULT& hr);
  // Counts the edit for the open batch and sends or queues its notification.
  void Edited(int32_t event, const AnsiString& id);
  void SendNotification(int32_t event, const AnsiString& id);

  struct TPendingNotification {
    int32_t Event;
    AnsiString Id;
  };
  struct TNotifyHandlerEntry {
    int32_t Handle;
    THostNotifyHandler Handler;
  };

  std::shared_ptr<THostCalls> FCalls = std::make_shared<THostCalls>();
  TProjectData FProject;
  int32_t FRefCount = 0;
  std::vector<GUID> FHidden;
  HWND FAppWindow = 0;
  HWND FMainWindow = 0;
  double FPixelSize = 1;
  THostDrawings FDrawings;
  // One reference each.
  std::vector<IR7Editor*> FEditors;
  std::vector<TNotifyHandlerEntry> FNotifyHandlers;
  int32_t FNextHandle = 1;
  THostNotifyMode FNotifyMode = THostNotifyMode::AtOnce;
  int32_t FUpdateDepth = 0;
  int32_t FBatchEdits = 0;
  std::vector<int32_t> FBatches;
  std::vector<TPendingNotification> FPending;
};
