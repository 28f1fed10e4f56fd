/*
 * Answers an add-on's calls from a project in memory and keeps what the add-on draws and edits.
 * The interface methods go through FCalls->Enter before they touch the project or the view, and
 * its failure ends the call; an id that must exist and does not ends it in Fail. Lists, styles and
 * contours leave as new objects made with the same FCalls. Edits end in Edited, which notifies the
 * handlers at once or queues until EndUpdate closes the outermost batch. Drawn contours go to
 * THostDrawings, where places in drawing order and an index by hash must agree at all times.
 */
#include "host/Host.h"

#include "host/HostObjects.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/Handles.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* HostTitle = "Orbisk Host";

} // namespace

// Coordinates are compared exactly, without a tolerance. Whatever Hash takes in must be compared
// here too: if it hashed a field that this method ignores, two drawings that are the same could
// get different hashes and Toggle would miss the match.
bool THostDrawing::SameAs(const THostDrawing& other) const {
  return Mode == other.Mode && Flag == other.Flag && Pen.Kind == other.Pen.Kind &&
         Pen.Width() == other.Pen.Width() && Pen.PixelSize() == other.Pen.PixelSize() &&
         Pen.Color == other.Pen.Color && Pen.PointRadius() == other.Pen.PointRadius() &&
         Style.Kind == other.Style.Kind && Style.Color == other.Style.Color &&
         Style.FillColor == other.Style.FillColor && Style.Flags == other.Style.Flags &&
         Commands == other.Commands;
}

// The hash narrows the search to a few candidates and SameAs decides. Drawing A, B, A leaves only
// B; a third A shows again, but after B, since it gets a new place at the end.
void THostDrawings::Toggle(THostDrawing drawing) {
  const size_t hash = Hash(drawing);
  // Drawings shown are never the same as each other, so one at most matches.
  const auto [first, last] = FPlaceOf.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    std::optional<THostDrawing>& place = FPlaces[it->second];
    if (place->SameAs(drawing)) {
      // The place is emptied and not erased, because FPlaceOf holds positions and erasing would
      // shift all later ones. The index entry goes before Compact, which takes the size of
      // FPlaceOf as the number of drawings shown.
      place.reset();
      FPlaceOf.erase(it);
      FListStale = true;
      Compact();
      return;
    }
  }
  // The size before the push is the position that the new drawing gets, so the index entry has to
  // be made first.
  FPlaceOf.emplace(hash, FPlaces.size());
  FPlaces.emplace_back(std::move(drawing));
  FListStale = true;
}

void THostDrawings::Clear() {
  FPlaces.clear();
  FPlaceOf.clear();
  FListStale = true;
}

// Rebuilds the list only after a change, so repeated calls cost nothing more. The reference
// answered is to FList itself: its content is replaced by the first call after a Toggle or Clear.
const std::vector<THostDrawing>& THostDrawings::List() const {
  if (FListStale) {
    FList.clear();
    for (const std::optional<THostDrawing>& place : FPlaces)
      if (place)
        FList.push_back(*place);
    FListStale = false;
  }
  return FList;
}

size_t THostDrawings::Hash(const THostDrawing& drawing) {
  // Coordinates hash by value, so 0 and -0, which compare equal, hash alike.
  auto mix = [](size_t h, double v) {
    // Multiplying after each xor makes the order of the values count, so a point (1, 2) does not
    // simply cancel out against (2, 1).
    return (h ^ std::hash<double>()(v == 0 ? 0.0 : v)) * 0x100000001b3ULL;
  };
  size_t h = (static_cast<size_t>(static_cast<uint32_t>(drawing.Mode)) << 32) ^
             static_cast<uint32_t>(drawing.Flag);
  for (const TCommandData& cmd : drawing.Commands)
    h = mix(mix(mix(h ^ static_cast<uint32_t>(cmd.Kind), cmd.X), cmd.Y), cmd.Bulge);
  return h;
}

// Called after a drawing is taken off. With 10 drawings shown, up to 84 places are kept and 85
// cause a rebuild; with none shown the limit is 64. A rebuild thus drops more empty places than
// there are drawings to move, which keeps its cost small when spread over the removals.
void THostDrawings::Compact() {
  if (FPlaces.size() <= 2 * FPlaceOf.size() + 64)
    return;
  std::vector<std::optional<THostDrawing>> places;
  places.reserve(FPlaceOf.size());
  // Every position changes in the rebuild, so the index is made anew along with the places.
  FPlaceOf.clear();
  for (std::optional<THostDrawing>& place : FPlaces) {
    if (!place)
      continue;
    // The hash is taken before the move, which leaves the old place without its commands. The size
    // of the new vector is the drawing's new position, and the drawing order is kept.
    FPlaceOf.emplace(Hash(*place), places.size());
    places.push_back(std::move(place));
  }
  FPlaces = std::move(places);
}

// The application window comes first because the main window is created with its handle; the
// destructor destroys them in the reverse order.
THost::THost(TProjectData project) : FProject(std::move(project)) {
  FAppWindow = CreateWindow(HostTitle, 0);
  FMainWindow = CreateWindow(HostTitle, FAppWindow);
}

THost::~THost() {
  std::vector<IR7Editor*> editors;
  // The list is emptied before the first Release. An editor that calls RemoveEditor while it is
  // being freed is then not found, and so is not released a second time. The windows still exist
  // at this point.
  editors.swap(FEditors);
  for (IR7Editor* editor : editors)
    editor->Release();
  DestroyWindow(FMainWindow);
  DestroyWindow(FAppWindow);
}

void THost::HideInterface(const GUID& iid) {
  FHidden.push_back(iid);
}

// Only the project and the drawings are replaced. Attached editors, notification handlers, an open
// batch and its queued notifications stay, and the editors are not asked to paint.
void THost::LoadProject(TProjectData project) {
  FProject = std::move(project);
  FDrawings.Clear();
}

void THost::Repaint() {
  // Must come before the painting: drawing toggles, so an editor that draws its contour again over
  // the old one would take it off instead of showing it.
  FDrawings.Clear();
  // An editor's paint may attach or detach editors: the ones attached now are painted.
  std::vector<TR7InterfaceRef<IR7Editor>> editors;
  // The loop below runs over this copy, since FEditors may change under it. An editor attached
  // during the painting waits for the next Repaint, and one detached meanwhile is still painted.
  for (IR7Editor* editor : FEditors)
    editors.emplace_back(editor);
  for (const TR7InterfaceRef<IR7Editor>& editor : editors) {
    FCalls->LogOutgoing("IR7Editor.Paint", {});
    editor.Intf()->Paint();
  }
}

// Handles count up from 1 and are not given out again after a removal, so an old handle cannot
// remove a newer handler. Handlers are called in the order they were added.
int32_t THost::AddNotifyHandler(THostNotifyHandler handler) {
  FNotifyHandlers.push_back({FNextHandle, std::move(handler)});
  return FNextHandle++;
}

void THost::RemoveNotifyHandler(int32_t handle) {
  std::erase_if(FNotifyHandlers,
                [handle](const TNotifyHandlerEntry& entry) { return entry.Handle == handle; });
}

// The casts matter: each interface is a base of its own with its own address, and a void pointer
// to the wrong one would call through the wrong table. IUnknown is always answered through the
// same base, as COM identity requires. The hidden list is looked at first, and a refused request
// leaves a null pointer and adds no reference.
HRESULT THost::QueryInterface(const GUID& iid, void** obj) {
  if (obj == nullptr)
    return E_POINTER;
  *obj = nullptr;
  if (std::find(FHidden.begin(), FHidden.end(), iid) != FHidden.end())
    return E_NOINTERFACE;
  if (iid == IID_IUnknown)
    *obj = Unknown();
  else if (iid == IID_IR7AddOnManager)
    *obj = static_cast<IR7AddOnManager*>(this);
  else if (iid == IID_IR7GISDatabase)
    *obj = static_cast<IR7GISDatabase*>(this);
  else if (iid == IID_IR7MapProject)
    *obj = static_cast<IR7MapProject*>(this);
  else if (iid == IID_IR7MapObjects)
    *obj = static_cast<IR7MapObjects*>(this);
  else if (iid == IID_IR7MapView)
    *obj = static_cast<IR7MapView*>(this);
  else if (iid == IID_IR7ErrorInfo)
    *obj = static_cast<IR7ErrorInfo*>(this);
  else if (iid == IID_IR7GeometryLib)
    *obj = static_cast<IR7GeometryLib*>(this);
  else if (iid == IID_IR7Preferences)
    *obj = static_cast<IR7Preferences*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Helpers.

HRESULT THost::ServeReserved(std::string_view method) {
  return HostReserved(*FCalls, method);
}

HRESULT THost::Fail(std::string_view method, const AnsiString& message, HRESULT hr) {
  return FCalls->Fail(hr, method, message);
}

// Sets hr only when the object is missing; otherwise hr keeps the success that the caller got from
// Enter. Callers can therefore return hr as it is when they get null. The pointer leads into the
// project's own data, and SetShapes writes through it.
TObjectData* THost::FindObjectOrFail(std::string_view method, const TR7ID& id, HRESULT& hr) {
  TObjectData* object = FProject.FindObject(id.Text());
  if (object == nullptr)
    hr = Fail(method, Format(Cp1251("Объект \"%s\" не найден"), {id.Text()}));
  return object;
}

TLayerData* THost::FindLayerOrFail(std::string_view method, const TR7ID& id, HRESULT& hr) {
  TLayerData* layer = FProject.FindLayer(id.Text());
  if (layer == nullptr)
    hr = Fail(method, Format(Cp1251("Слой \"%s\" не найден"), {id.Text()}));
  return layer;
}

// Edits in a batch are counted in both notify modes, so Batches does not depend on the mode. Edits
// outside a batch are not counted.
void THost::Edited(int32_t event, const AnsiString& id) {
  if (FUpdateDepth > 0) {
    ++FBatchEdits;
    if (FNotifyMode == THostNotifyMode::AtEndUpdate) {
      FPending.push_back({event, id});
      return;
    }
  }
  SendNotification(event, id);
}

void THost::SendNotification(int32_t event, const AnsiString& id) {
  // Logged before the handlers run, so the calls that a handler makes in answer follow the
  // notification in the log.
  FCalls->LogOutgoing("Notify", HostArg(event) + "," + id);
  // Parameter 4 holds the id; the others are the host's and left empty.
  TR7InterfaceRef<IR7ParamsList> params(new THostParamsList(FCalls, {"", "", "", "", id}));
  // A handler may add or remove handlers: the ones present when the notification starts get it.
  const std::vector<TNotifyHandlerEntry> handlers = FNotifyHandlers;
  // Handlers run one after another inside the edit or EndUpdate that caused the notification, and
  // share one parameter list. A handler that an earlier one has just removed is still called this
  // time.
  for (const TNotifyHandlerEntry& entry : handlers)
    entry.Handler(event, params.Intf());
}

// ---------------------------------------------------------------------------------------------
// IR7AddOnManager.

HRESULT THost::GetMainWindow(HWND& Wnd) {
  // A failure here returns before Wnd is written, so the caller's value stays as it was.
  if (HRESULT hr = FCalls->Enter("IR7AddOnManager.GetMainWindow"); FAILED(hr))
    return hr;
  Wnd = FMainWindow;
  return S_OK;
}

HRESULT THost::GetAppWindow(HWND& Wnd) {
  if (HRESULT hr = FCalls->Enter("IR7AddOnManager.GetAppWindow"); FAILED(hr))
    return hr;
  Wnd = FAppWindow;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// IR7GISDatabase.

HRESULT THost::GetMapInfo(const TR7ID& Id, TR7MapInfo& Info) {
  constexpr std::string_view method = "IR7GISDatabase.GetMapInfo";
  if (HRESULT hr = FCalls->Enter(method, Id.Text()); FAILED(hr))
    return hr;
  const TMapData* map = FProject.FindMap(Id.Text());
  if (map == nullptr)
    return Fail(method, Format(Cp1251("Карта \"%s\" не найдена"), {Id.Text()}));
  // Fields that the host does not fill read as zero and not as what the caller's record held
  // before. This comes after the lookup, so a failed call leaves Info untouched.
  std::memset(&Info, 0, sizeof Info);
  Info.Name.Assign(map->Name);
  return S_OK;
}

HRESULT THost::GetLayerInfo(const TR7ID& Id, TR7LayerInfo& Info) {
  constexpr std::string_view method = "IR7GISDatabase.GetLayerInfo";
  // Declared outside the condition, unlike in GetMapInfo, because FindLayerOrFail writes its
  // failure to it.
  HRESULT hr = FCalls->Enter(method, Id.Text());
  if (FAILED(hr))
    return hr;
  const TLayerData* layer = FindLayerOrFail(method, Id, hr);
  if (layer == nullptr)
    return hr;
  std::memset(&Info, 0, sizeof Info);
  Info.Name.Assign(layer->Name);
  return S_OK;
}

HRESULT THost::GetStyle(const TR7ID& StyleId, IR7Style** Style) {
  constexpr std::string_view method = "IR7GISDatabase.GetStyle";
  // Checked before Enter, so a call without a place for the result does not reach FCalls at all.
  // The pointer is then cleared, so each later failure leaves null in it.
  if (Style == nullptr)
    return E_POINTER;
  *Style = nullptr;
  if (HRESULT hr = FCalls->Enter(method, StyleId.Text()); FAILED(hr))
    return hr;
  const TStyleData* style = FProject.FindStyle(StyleId.Text());
  if (style == nullptr)
    return Fail(method, Format(Cp1251("Стиль \"%s\" не найден"), {StyleId.Text()}));
  return HandOut<IR7Style>(new THostStyle(FCalls, *style), Style);
}

// ---------------------------------------------------------------------------------------------
// IR7MapProject.

HRESULT THost::GetCurrentMap(TR7ID& Id) {
  constexpr std::string_view method = "IR7MapProject.GetCurrentMap";
  if (HRESULT hr = FCalls->Enter(method); FAILED(hr))
    return hr;
  // Only an unset id fails here. Whether the project has a map with this id is not checked.
  if (FProject.CurrentMap.empty())
    return Fail(method, Cp1251("Текущая карта не задана"));
  Id.Assign(FProject.CurrentMap);
  return S_OK;
}

HRESULT THost::GetCurrentLayer(TR7ID& Id) {
  constexpr std::string_view method = "IR7MapProject.GetCurrentLayer";
  if (HRESULT hr = FCalls->Enter(method); FAILED(hr))
    return hr;
  if (FProject.CurrentLayer.empty())
    return Fail(method, Cp1251("Текущий слой не задан"));
  Id.Assign(FProject.CurrentLayer);
  return S_OK;
}

HRESULT THost::GetMaps(IR7IDsList** List) {
  if (List == nullptr)
    return E_POINTER;
  *List = nullptr;
  if (HRESULT hr = FCalls->Enter("IR7MapProject.GetMaps"); FAILED(hr))
    return hr;
  // The ids are collected in project order into a vector of the list's own, so later changes to
  // the project do not alter a list already handed out.
  std::vector<AnsiString> ids;
  for (const TMapData& map : FProject.Maps)
    ids.push_back(map.Id);
  return HandOut<IR7IDsList>(new THostIDsList(FCalls, std::move(ids)), List);
}

HRESULT THost::GetLayers(const TR7ID& MapId, IR7IDsList** List) {
  constexpr std::string_view method = "IR7MapProject.GetLayers";
  if (List == nullptr)
    return E_POINTER;
  *List = nullptr;
  if (HRESULT hr = FCalls->Enter(method, MapId.Text()); FAILED(hr))
    return hr;
  const TMapData* map = FProject.FindMap(MapId.Text());
  if (map == nullptr)
    return Fail(method, Format(Cp1251("Карта \"%s\" не найдена"), {MapId.Text()}));
  std::vector<AnsiString> ids;
  for (const TLayerData& layer : map->Layers)
    ids.push_back(layer.Id);
  return HandOut<IR7IDsList>(new THostIDsList(FCalls, std::move(ids)), List);
}

// ---------------------------------------------------------------------------------------------
// IR7MapObjects.

HRESULT THost::NewContour(IR7Contour** Contour) {
  if (Contour == nullptr)
    return E_POINTER;
  *Contour = nullptr;
  if (HRESULT hr = FCalls->Enter("IR7MapObjects.NewContour"); FAILED(hr))
    return hr;
  return HandOut<IR7Contour>(new THostContour(FCalls), Contour);
}

HRESULT THost::GetShapes(const TR7ID& Id, IR7ShapeList** Shapes) {
  constexpr std::string_view method = "IR7MapObjects.GetShapes";
  if (Shapes == nullptr)
    return E_POINTER;
  *Shapes = nullptr;
  HRESULT hr = FCalls->Enter(method, Id.Text());
  if (FAILED(hr))
    return hr;
  const TObjectData* object = FindObjectOrFail(method, Id, hr);
  if (object == nullptr)
    return hr;
  return HandOut<IR7ShapeList>(new THostShapeList(FCalls, object->Shapes), Shapes);
}

HRESULT THost::DeleteObject(const TR7ID& Id) {
  constexpr std::string_view method = "IR7MapObjects.DeleteObject";
  HRESULT hr = FCalls->Enter(method, Id.Text());
  if (FAILED(hr))
    return hr;
  if (FindObjectOrFail(method, Id, hr) == nullptr)
    return hr;
  // Taken before the deletion and used after it, for the notification.
  const AnsiString id = Id.Text();
  FProject.DeleteObject(id);
  // Sent after the deletion, so a handler called at once finds the project already without the
  // object.
  Edited(HostEventObjectDeleted, id);
  return S_OK;
}

HRESULT THost::SetShapes(const TR7ID& Id, IR7ShapeList* Shapes) {
  constexpr std::string_view method = "IR7MapObjects.SetShapes";
  HRESULT hr = FCalls->Enter(method, Id.Text());
  if (FAILED(hr))
    return hr;
  TObjectData* object = FindObjectOrFail(method, Id, hr);
  if (object == nullptr)
    return hr;
  // The cast gives null both for a null argument and for a list of another implementation, so one
  // check refuses both. It follows the object lookup: with an unknown id and a foreign list, the
  // id is what gets reported.
  const THostShapeList* list = dynamic_cast<const THostShapeList*>(Shapes);
  if (list == nullptr)
    return Fail(method, Cp1251("Список форм не выдан этой ГИС"), E_INVALIDARG);
  // Replaces all shapes of the object. They are not compared with the old ones, so setting equal
  // shapes also counts as an edit and sends a notification.
  object->Shapes = list->Shapes();
  Edited(HostEventObjectChanged, Id.Text());
  return S_OK;
}

HRESULT THost::GetLayerObjectsInRect(const TR7ID& LayerId, int32_t A, const TR7Rect& Rect,
                                     int32_t B, IR7IDsList** List) {
  constexpr std::string_view method = "IR7MapObjects.GetLayerObjectsInRect";
  if (List == nullptr)
    return E_POINTER;
  *List = nullptr;
  HRESULT hr = FCalls->Enter(method, LayerId.Text() + "," + HostArg(A) + "," + HostArg(Rect) + "," +
                                         HostArg(B));
  if (FAILED(hr))
    return hr;
  const TLayerData* layer = FindLayerOrFail(method, LayerId, hr);
  if (layer == nullptr)
    return hr;
  // The corners may come in any order: X1 = 8 and X2 = 3 are searched as 3 to 8. An object
  // reaching from 8 to 12 then meets the rectangle, as both comparisons below include equality.
  const double x1 = std::min(Rect.X1, Rect.X2), x2 = std::max(Rect.X1, Rect.X2);
  const double y1 = std::min(Rect.Y1, Rect.Y2), y2 = std::max(Rect.Y1, Rect.Y2);
  std::vector<AnsiString> ids;
  for (const AnsiString& id : layer->Objects) {
    TR7Rect bounds;
    const TObjectData* object = FProject.FindObject(id);
    // The order of the conditions matters: bounds is read only once ObjectBounds has reported
    // success. An id in the layer without an object in the project is passed over.
    if (object != nullptr && ObjectBounds(*object, bounds) && bounds.X1 <= x2 && bounds.X2 >= x1 &&
        bounds.Y1 <= y2 && bounds.Y2 >= y1)
      ids.push_back(id);
  }
  return HandOut<IR7IDsList>(new THostIDsList(FCalls, std::move(ids)), List);
}

HRESULT THost::BeginUpdate() {
  if (HRESULT hr = FCalls->Enter("IR7MapObjects.BeginUpdate"); FAILED(hr))
    return hr;
  // Only the outermost batch starts the count; inner batches add to it. Begin, edit, Begin, edit,
  // End, End gives a single entry of 2 in Batches.
  if (FUpdateDepth++ == 0)
    FBatchEdits = 0;
  return S_OK;
}

HRESULT THost::EndUpdate() {
  constexpr std::string_view method = "IR7MapObjects.EndUpdate";
  if (HRESULT hr = FCalls->Enter(method); FAILED(hr))
    return hr;
  // Refused before the decrement, so the depth never falls below zero.
  if (FUpdateDepth == 0)
    return Fail(method, Cp1251("Пакет изменений не открыт"), E_UNEXPECTED);
  if (--FUpdateDepth > 0)
    return S_OK;
  // The batch is recorded and the depth is already 0 when the handlers run, so an edit made by a
  // handler outside a new batch is notified at once and does not count for this one.
  FBatches.push_back(FBatchEdits);
  // Handlers may edit again, in a batch of their own or at once.
  std::vector<TPendingNotification> pending;
  // The swap leaves FPending empty for a batch that a handler opens. Without it the vector could
  // grow during the loop, and the nested EndUpdate would send the same notifications again.
  pending.swap(FPending);
  // What was queued is sent even if the notify mode was switched to AtOnce while the batch was
  // open.
  for (const TPendingNotification& notification : pending)
    SendNotification(notification.Event, notification.Id);
  return S_OK;
}

HRESULT THost::EnumLayerObjects(const TR7ID& LayerId, IR7IDsEnum** Enum) {
  constexpr std::string_view method = "IR7MapObjects.EnumLayerObjects";
  if (Enum == nullptr)
    return E_POINTER;
  *Enum = nullptr;
  HRESULT hr = FCalls->Enter(method, LayerId.Text());
  if (FAILED(hr))
    return hr;
  const TLayerData* layer = FindLayerOrFail(method, LayerId, hr);
  if (layer == nullptr)
    return hr;
  return HandOut<IR7IDsEnum>(new THostIDsEnum(FCalls, layer->Objects), Enum);
}

HRESULT THost::GetObjectBounds(const TR7ID& Id, TR7Rect& Rect) {
  constexpr std::string_view method = "IR7MapObjects.GetObjectBounds";
  HRESULT hr = FCalls->Enter(method, Id.Text());
  if (FAILED(hr))
    return hr;
  const TObjectData* object = FindObjectOrFail(method, Id, hr);
  if (object == nullptr)
    return hr;
  if (!ObjectBounds(*object, Rect))
    return Fail(method, Format(Cp1251("У объекта \"%s\" нет точек"), {Id.Text()}));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// IR7MapView.

HRESULT THost::IsSelected(const TR7ID& Id, int32_t& Value) {
  if (HRESULT hr = FCalls->Enter("IR7MapView.IsSelected", Id.Text()); FAILED(hr))
    return hr;
  const std::vector<AnsiString>& selection = FProject.Selection;
  // An id that the project does not know answers 0 and is no failure, unlike in Select.
  Value = std::find(selection.begin(), selection.end(), Id.Text()) != selection.end() ? 1 : 0;
  return S_OK;
}

HRESULT THost::Select(const TR7ID& Id) {
  constexpr std::string_view method = "IR7MapView.Select";
  HRESULT hr = FCalls->Enter(method, Id.Text());
  if (FAILED(hr))
    return hr;
  if (FindObjectOrFail(method, Id, hr) == nullptr)
    return hr;
  std::vector<AnsiString>& selection = FProject.Selection;
  // Keeps the selection free of duplicates, in the order selected. Selecting an object again
  // succeeds and changes nothing.
  if (std::find(selection.begin(), selection.end(), Id.Text()) == selection.end())
    selection.push_back(Id.Text());
  return S_OK;
}

HRESULT THost::ActionA() {
  // Passes through Enter alone; neither the project nor the view changes.
  return FCalls->Enter("IR7MapView.ActionA");
}

HRESULT THost::GetSelection(IR7IDsList** List) {
  if (List == nullptr)
    return E_POINTER;
  *List = nullptr;
  if (HRESULT hr = FCalls->Enter("IR7MapView.GetSelection"); FAILED(hr))
    return hr;
  return HandOut<IR7IDsList>(new THostIDsList(FCalls, FProject.Selection), List);
}

HRESULT THost::GetPixelSize(double& Value) {
  if (HRESULT hr = FCalls->Enter("IR7MapView.GetPixelSize"); FAILED(hr))
    return hr;
  Value = FPixelSize;
  return S_OK;
}

HRESULT THost::AddEditor(IR7Editor* Editor) {
  constexpr std::string_view method = "IR7MapView.AddEditor";
  if (HRESULT hr = FCalls->Enter(method); FAILED(hr))
    return hr;
  IR7Editor* editor = Editor;
  if (editor == nullptr)
    return Fail(method, Cp1251("Редактор не задан"), E_POINTER);
  // Holding each editor once keeps the list and the references in step: RemoveEditor and the
  // destructor give back exactly one per entry.
  if (std::find(FEditors.begin(), FEditors.end(), editor) != FEditors.end())
    return Fail(method, Cp1251("Редактор уже подключён"), E_INVALIDARG);
  // The reference is taken only after both checks, so a refused call leaves the editor's count as
  // it was.
  editor->AddRef();
  FEditors.push_back(editor);
  return S_OK;
}

HRESULT THost::RemoveEditor(IR7Editor* Editor) {
  constexpr std::string_view method = "IR7MapView.RemoveEditor";
  if (HRESULT hr = FCalls->Enter(method); FAILED(hr))
    return hr;
  IR7Editor* editor = Editor;
  auto it = std::find(FEditors.begin(), FEditors.end(), editor);
  if (editor == nullptr || it == FEditors.end())
    return Fail(method, Cp1251("Редактор не подключён"), E_INVALIDARG);
  // Erased before the release, so a call back into the host no longer finds the editor and the
  // iterator is not used after the list may have changed.
  FEditors.erase(it);
  // Last: the release may free the editor, which may call the host again.
  editor->Release();
  return S_OK;
}

HRESULT THost::GetVisibleRect(TR7Rect& Rect) {
  if (HRESULT hr = FCalls->Enter("IR7MapView.GetVisibleRect"); FAILED(hr))
    return hr;
  Rect = FProject.VisibleRect;
  return S_OK;
}

HRESULT THost::SetVisibleRect(const TR7Rect& Rect) {
  if (HRESULT hr = FCalls->Enter("IR7MapView.SetVisibleRect", HostArg(Rect)); FAILED(hr))
    return hr;
  // Stored as given, without ordering the corners, and no editor is asked to paint.
  FProject.VisibleRect = Rect;
  return S_OK;
}

HRESULT THost::PixelsToUnits(int32_t N, double& Value) {
  if (HRESULT hr = FCalls->Enter("IR7MapView.PixelsToUnits", HostArg(N)); FAILED(hr))
    return hr;
  // With a pixel size of 0.5, 10 pixels are 5 units. A negative N gives a negative length.
  Value = N * FPixelSize;
  return S_OK;
}

HRESULT THost::DrawContour(int32_t Mode, int32_t Flag, const TR7DrawPen& Pen,
                           const TR7DrawStyle& Style, IR7Contour* Contour) {
  constexpr std::string_view method = "IR7MapView.DrawContour";
  // The cast comes before Enter because the arguments to log include the contour's commands. Its
  // result is judged only after Enter, so a contour that is refused still goes through Enter, with
  // Mode and Flag alone.
  const THostContour* contour = dynamic_cast<const THostContour*>(Contour);
  auto args = [&] {
    AnsiString text = HostArg(Mode) + "," + HostArg(Flag);
    if (contour != nullptr)
      text += "," + HostArg(contour->Commands());
    return text;
  };
  if (HRESULT hr = FCalls->Enter(method, args); FAILED(hr))
    return hr;
  if (contour == nullptr)
    return Fail(method, Cp1251("Контур не выдан этой ГИС"), E_INVALIDARG);
  // The drawing keeps its own copy of the commands. A contour that is changed and drawn again is
  // therefore a different drawing and shows beside the first one; drawn again unchanged, it takes
  // the first one off.
  FDrawings.Toggle(THostDrawing{Mode, Flag, Pen, Style, contour->Commands()});
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// IR7ErrorInfo.

HRESULT THost::SetError(const TR7String255& Source, const TR7String255& Msg) {
  if (HRESULT hr = FCalls->Enter("IR7ErrorInfo.SetError", Source.Text() + "," + Msg.Text());
      FAILED(hr))
    return hr;
  // The error is kept in FCalls and not in the host, so it is shared with the objects handed out,
  // which are made with the same FCalls.
  FCalls->SetError(Source.Text(), Msg.Text());
  return S_OK;
}

HRESULT THost::GetError(TR7String255& Source, TR7String255& Msg) {
  if (HRESULT hr = FCalls->Enter("IR7ErrorInfo.GetError"); FAILED(hr))
    return hr;
  Source.Assign(FCalls->ErrorSource());
  Msg.Assign(FCalls->ErrorMessage());
  return S_OK;
}
