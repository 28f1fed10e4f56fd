/*
 * Turns calls on the host's COM interfaces into calls that either succeed or raise. A wrapper
 * method takes its interface from Held(), which raises on nil, makes one host call and passes the
 * result to HResultCheck. On failure that function reads the host's last error text through the
 * shared HostErrorInfo and throws it as EHResultError. Methods that receive an interface go
 * through ReceiveInterface, which also settles who owns the reference. In the other direction,
 * SetHostError and SetHostErrorOfCurrentException hand the module's own failures to the same error
 * channel.
 */
#include "addon/R7Addon.h"

#include "platform/rtl/SysUtils.h"

#include <exception>
#include <utility>

TR7InterfaceRef<IR7ErrorInfo> HostErrorInfo;

HRESULT SetHostError(const AnsiString& Msg, const AnsiString& Source) {
  if (HostErrorInfo.Assigned()) {
    const TR7String255 source = TR7String255::From(Source);
    const TR7String255 msg = TR7String255::From(Msg);
    // SetError takes the source first and the message second, the reverse of this function's own
    // parameters.
    HostErrorInfo.Intf()->SetError(source, msg);
  }
  return E_FAIL;
}

HRESULT SetHostErrorOfCurrentException(const AnsiString& Source) {
  try {
    // Rethrows the exception in flight just to sort it by type. With no exception being handled,
    // this statement would end the program through std::terminate, hence the rule that the call is
    // made inside a catch block.
    throw;
  } catch (const std::exception& e) {
    return SetHostError(e.what(), Source);
  } catch (...) {
    return SetHostError("", Source);
  }
}

void GetHostErrorText(AnsiString& Text) {
  Text.clear();
  if (!HostErrorInfo.Assigned())
    return;
  // Zeroed so that a host answering success without writing yields empty texts.
  TR7String255 source{};
  TR7String255 msg{};
  // Tested by hand, not with HResultCheck: that function calls this one to build its message, so a
  // failing GetError would recurse without end.
  if (FAILED(HostErrorInfo.Intf()->GetError(source, msg)))
    return;
  // Message "Bad id" from source "GIS" gives "Bad id. [GIS]"; two empty texts still give ". []".
  Text = msg.Text() + ". [" + source.Text() + "]";
}

void RaiseNoHostInterface() {
  throw EHResultError(Cp1251("Интерфейс ГИС недоступен"));
}

HRESULT HResultCheck(HRESULT HR) {
  // FAILED looks at the sign of the code: S_OK (0) and S_FALSE (1) pass through, E_FAIL
  // (0x80004005) throws. The error text is fetched here, before the caller can make another host
  // call. Without a connected host the exception carries an empty text.
  if (FAILED(HR)) {
    AnsiString text;
    GetHostErrorText(text);
    throw EHResultError(text);
  }
  return HR;
}

namespace {

// Out-parameter interfaces: the receiver is emptied before the call and adopts the host's
// reference only when the call succeeded. An interface that a failing host wrote all the same
// is released, so nothing leaks and the receiver holds nil.
template <class I, class Call> HRESULT ReceiveInterface(TR7InterfaceRef<I>& receiver, Call call) {
  // Comes before the call, so the old reference is gone even when Held() inside the call raises
  // because the calling wrapper is nil.
  receiver.Clear();
  I* intf = nullptr;
  const HRESULT hr = call(&intf);
  TR7InterfaceRef<I> received;
  // Ownership is taken before the result is checked, so a throw from HResultCheck releases the
  // pointer during unwinding. Attach is needed here: Assign would count the reference a second
  // time and leak it.
  received.Attach(intf);
  HResultCheck(hr);
  if (!received.Assigned())
    RaiseNoHostInterface();
  // A move hands over the one counted reference without another AddRef or Release.
  receiver = std::move(received);
  return hr;
}

} // namespace

// TR7IDsList

HRESULT TR7IDsList::Item(int32_t Index, TR7ID& Id) const {
  return HResultCheck(Held()->Item(Index, Id));
}

int32_t TR7IDsList::Count() const {
  // Starts at 0, so a host that reports success without writing yields an empty list, not a random
  // count.
  int32_t count = 0;
  HResultCheck(Held()->GetCount(count));
  return count;
}

HRESULT TR7IDsList::Add(const TR7ID& Id) const {
  // A negative index means append in the host's Insert.
  return HResultCheck(Held()->Insert(-1, Id));
}

// TR7IDsEnum

bool TR7IDsEnum::Next(TR7ID& Id) const {
  // Three outcomes: S_OK gives true, S_FALSE passes the check and gives false, and a failure
  // throws. A loop on this method therefore cannot mistake an error for the end of the
  // enumeration.
  return HResultCheck(Held()->Next(Id)) == S_OK;
}

// TR7Contour

bool TR7Contour::First(TR7ContourCommand& Cmd) const {
  // Same three outcomes as TR7IDsEnum::Next. A false answer leaves nothing to read in Cmd.
  return HResultCheck(Held()->First(Cmd)) == S_OK;
}

bool TR7Contour::Next(TR7ContourCommand& Cmd) const {
  return HResultCheck(Held()->Next(Cmd)) == S_OK;
}

HRESULT TR7Contour::AddCommand(const TR7ContourCommand& Cmd) const {
  return HResultCheck(Held()->AddCommand(Cmd));
}

HRESULT TR7Contour::SetCommand(int32_t Index, const TR7ContourCommand& Cmd) const {
  return HResultCheck(Held()->SetCommand(Index, Cmd));
}

HRESULT TR7Contour::DeleteCommand(int32_t Index) const {
  return HResultCheck(Held()->DeleteCommand(Index));
}

HRESULT TR7Contour::GetCommand(int32_t Index, TR7ContourCommand& Cmd) const {
  return HResultCheck(Held()->GetCommand(Index, Cmd));
}

int32_t TR7Contour::CommandCount() const {
  int32_t count = 0;
  HResultCheck(Held()->GetCommandCount(count));
  return count;
}

// TR7ShapeList

HRESULT TR7ShapeList::Delete(int32_t Index) const {
  return HResultCheck(Held()->Delete(Index));
}

int32_t TR7ShapeList::Count() const {
  int32_t count = 0;
  HResultCheck(Held()->GetCount(count));
  return count;
}

HRESULT TR7ShapeList::GetContour(int32_t Index, TR7Contour& Contour) const {
  // The lambda captures by reference, which is sound because ReceiveInterface runs it before
  // returning and does not keep it.
  return ReceiveInterface(Contour,
                          [&](IR7Contour** out) { return Held()->GetContour(Index, out); });
}

HRESULT TR7ShapeList::GetStyleId(int32_t Index, TR7ID& Id) const {
  return HResultCheck(Held()->GetStyleId(Index, Id));
}

// TR7Style

HRESULT TR7Style::GetInfo(TR7StyleInfo& Info) const {
  return HResultCheck(Held()->GetInfo(Info));
}

int32_t TR7Style::ElementCount() const {
  int32_t count = 0;
  HResultCheck(Held()->GetElementCount(count));
  return count;
}

HRESULT TR7Style::GetElement(int32_t Index, TR7StyleElement& Element) const {
  return HResultCheck(Held()->GetElement(Index, Element));
}

// TR7MacroAttrsList

HRESULT TR7MacroAttrsList::Add(const TR7MacroAttrs& Rec) const {
  return HResultCheck(Held()->Insert(-1, Rec));
}

// TR7ParamsList

HRESULT TR7ParamsList::GetItem(int32_t Index, TR7String255& Value) const {
  return HResultCheck(Held()->GetItem(Index, Value));
}

// TR7AddOnManager

HWND TR7AddOnManager::GetMainWindow() const {
  HWND wnd = 0;
  HResultCheck(Held()->GetMainWindow(wnd));
  return wnd;
}

HWND TR7AddOnManager::GetAppWindow() const {
  HWND wnd = 0;
  HResultCheck(Held()->GetAppWindow(wnd));
  return wnd;
}

// TR7GISDatabase

HRESULT TR7GISDatabase::GetMapInfo(const TR7ID& Id, TR7MapInfo& Info) const {
  return HResultCheck(Held()->GetMapInfo(Id, Info));
}

HRESULT TR7GISDatabase::GetLayerInfo(const TR7ID& Id, TR7LayerInfo& Info) const {
  return HResultCheck(Held()->GetLayerInfo(Id, Info));
}

HRESULT TR7GISDatabase::GetStyle(const TR7ID& StyleId, TR7Style& Style) const {
  return ReceiveInterface(Style, [&](IR7Style** out) { return Held()->GetStyle(StyleId, out); });
}

// TR7MapProject

HRESULT TR7MapProject::GetCurrentMap(TR7ID& Id) const {
  return HResultCheck(Held()->GetCurrentMap(Id));
}

HRESULT TR7MapProject::GetCurrentLayer(TR7ID& Id) const {
  return HResultCheck(Held()->GetCurrentLayer(Id));
}

HRESULT TR7MapProject::GetMaps(TR7IDsList& List) const {
  return ReceiveInterface(List, [&](IR7IDsList** out) { return Held()->GetMaps(out); });
}

HRESULT TR7MapProject::GetLayers(const TR7ID& MapId, TR7IDsList& List) const {
  return ReceiveInterface(List, [&](IR7IDsList** out) { return Held()->GetLayers(MapId, out); });
}

// TR7MapObjects

HRESULT TR7MapObjects::NewContour(TR7Contour& Contour) const {
  return ReceiveInterface(Contour, [&](IR7Contour** out) { return Held()->NewContour(out); });
}

HRESULT TR7MapObjects::GetShapes(const TR7ID& Id, TR7ShapeList& Shapes) const {
  return ReceiveInterface(Shapes, [&](IR7ShapeList** out) { return Held()->GetShapes(Id, out); });
}

HRESULT TR7MapObjects::DeleteObject(const TR7ID& Id) const {
  return HResultCheck(Held()->DeleteObject(Id));
}

// Shapes is a plain pointer passed on as it is: the nil check in Held() covers this wrapper's own
// interface, not the argument, and no reference is taken here.
HRESULT TR7MapObjects::SetShapes(const TR7ID& Id, IR7ShapeList* Shapes) const {
  return HResultCheck(Held()->SetShapes(Id, Shapes));
}

HRESULT TR7MapObjects::GetLayerObjectsInRect(const TR7ID& LayerId, int32_t A, const TR7Rect& Rect,
                                             int32_t B, TR7IDsList& List) const {
  return ReceiveInterface(List, [&](IR7IDsList** out) {
    return Held()->GetLayerObjectsInRect(LayerId, A, Rect, B, out);
  });
}

// Nothing here pairs this with EndUpdate. Since the calls in between can throw, a caller must
// arrange for EndUpdate on that path too.
HRESULT TR7MapObjects::BeginUpdate() const {
  return HResultCheck(Held()->BeginUpdate());
}

HRESULT TR7MapObjects::EndUpdate() const {
  return HResultCheck(Held()->EndUpdate());
}

HRESULT TR7MapObjects::EnumLayerObjects(const TR7ID& LayerId, TR7IDsEnum& Enum) const {
  return ReceiveInterface(Enum,
                          [&](IR7IDsEnum** out) { return Held()->EnumLayerObjects(LayerId, out); });
}

HRESULT TR7MapObjects::GetObjectBounds(const TR7ID& Id, TR7Rect& Rect) const {
  return HResultCheck(Held()->GetObjectBounds(Id, Rect));
}

// TR7MapView

bool TR7MapView::IsSelected(const TR7ID& Id) const {
  int32_t value = 0;
  HResultCheck(Held()->IsSelected(Id, value));
  // The host answers with an integer; any nonzero value, 1 or -1 alike, counts as selected.
  return value != 0;
}

HRESULT TR7MapView::Select(const TR7ID& Id) const {
  return HResultCheck(Held()->Select(Id));
}

HRESULT TR7MapView::ActionA() const {
  return HResultCheck(Held()->ActionA());
}

HRESULT TR7MapView::GetSelection(TR7IDsList& List) const {
  return ReceiveInterface(List, [&](IR7IDsList** out) { return Held()->GetSelection(out); });
}

double TR7MapView::GetPixelSize() const {
  // Stays 0 when the host succeeds without writing, which matters to a caller that divides by the
  // result.
  double value = 0;
  HResultCheck(Held()->GetPixelSize(value));
  return value;
}

// Takes no reference on Editor here and does not check it for nil; the same holds for
// RemoveEditor.
HRESULT TR7MapView::AddEditor(IR7Editor* Editor) const {
  return HResultCheck(Held()->AddEditor(Editor));
}

HRESULT TR7MapView::RemoveEditor(IR7Editor* Editor) const {
  return HResultCheck(Held()->RemoveEditor(Editor));
}

HRESULT TR7MapView::GetVisibleRect(TR7Rect& Rect) const {
  return HResultCheck(Held()->GetVisibleRect(Rect));
}

HRESULT TR7MapView::SetVisibleRect(const TR7Rect& Rect) const {
  return HResultCheck(Held()->SetVisibleRect(Rect));
}

double TR7MapView::PixelsToUnits(int32_t N) const {
  double value = 0;
  HResultCheck(Held()->PixelsToUnits(N, value));
  return value;
}

HRESULT TR7MapView::DrawContour(int32_t Mode, int32_t Flag, const TR7DrawPen& Pen,
                                const TR7DrawStyle& Style, IR7Contour* Contour) const {
  // Only the view is checked for nil; Contour goes to the host unchecked.
  return HResultCheck(Held()->DrawContour(Mode, Flag, Pen, Style, Contour));
}
