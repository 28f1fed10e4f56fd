// Small stand-ins for the host's objects: each records every call (placeholder slots included)
// with its arguments, answers S_OK unless told otherwise, and counts the references others hold
// without ever freeing itself (the test owns it).
#pragma once

#include "addon/R7Addon.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// The %g format keeps six significant digits and drops trailing zeros: 3.0 becomes "3", 0.25 stays
// "0.25" and 1234567 becomes "1.23457e+06". Expected call texts must use this form, and two values
// that differ only past the sixth digit look the same in the log.
inline std::string Num(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

inline std::string Str(const TR7ID& id) {
  return id.Text();
}

inline std::string Str(const TR7Rect& r) {
  return Num(r.X1) + "," + Num(r.Y1) + "," + Num(r.X2) + "," + Num(r.Y2);
}

// The record is zeroed first, so the bulge reads 0 until the test sets one: Command(2, 3, 4) is
// logged as "2:3,4,0".
inline TR7ContourCommand Command(int32_t kind, double x, double y) {
  TR7ContourCommand c{};
  c.Kind = kind;
  c.SetPoint(TR7Point{x, y});
  return c;
}

// Prints the same four fields whatever the kind is. The bulge of a closing arc shares the bytes of
// the point's X, so it shows in the X place: kind 5 with a close bulge of -1 and the rest zero
// gives "5:-1,0,0".
inline std::string Str(const TR7ContourCommand& c) {
  return std::to_string(c.Kind) + ":" + Num(c.Point().X) + "," + Num(c.Point().Y) + "," +
         Num(c.Bulge());
}

// Calls the method in the given slot of an interface's table directly, as the other side of the
// boundary does: the object pointer first, references passed as pointers.
template <class I, class... Args> HRESULT CallSlot(I* intf, int slot, Args... args) {
  using Fn = HRESULT (*)(I*, Args...);
  // The object starts with the pointer to its method table. Slots count from 0 and the three
  // IUnknown methods take 0 to 2, so Reserved3 is slot 3 and a contour's AddCommand is slot 6.
  // Args are deduced from the call, so their types must match the method's parameters exactly,
  // with an address where it takes a reference.
  void** table = *reinterpret_cast<void***>(intf);
  return reinterpret_cast<Fn>(table[slot])(intf, args...);
}

// Base of the fakes: it implements IUnknown for one interface id, and the derived methods pass
// through Answer, which logs the call and picks the result. Refs starts at 0, not 1, so a balanced
// user brings it back to 0.
template <class I> class TFake : public I {
public:
  explicit TFake(const GUID& iid) : FIid(iid) {}
  // Users hold plain pointers to this object, so a copy would have a count and a log that their
  // calls do not reach.
  TFake(const TFake&) = delete;
  TFake& operator=(const TFake&) = delete;

  // Success takes a reference that the caller must release; any other id clears the pointer and
  // leaves the count alone. This method, AddRef and Release add nothing to Calls, so reference
  // traffic does not disturb expected call lists.
  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    if (iid == FIid || iid == IID_IUnknown) {
      *obj = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++Refs); }
  // One release too many shows as Refs == -1, while the returned unsigned value wraps to
  // 4294967295.
  uint32_t Release() override { return static_cast<uint32_t>(--Refs); }

  // Gives an empty text before the first call, because back() needs a vector that is not empty.
  std::string LastCall() const { return Calls.empty() ? std::string() : Calls.back(); }

  int32_t Refs = 0;
  // "Method(arg,arg)" per call, in order.
  std::vector<std::string> Calls;
  // The answer of a method, by name; S_OK for the others.
  std::map<std::string, HRESULT> Results;

protected:
  // Logs before looking up the result, so a call that is told to fail is recorded too. Results is
  // keyed by the bare name without arguments: Results["Item"] = E_FAIL fails Item for each index
  // until the entry is removed. A method without arguments is logged with empty brackets, as
  // "GetCount()".
  HRESULT Answer(const std::string& method, const std::string& args = "") {
    Calls.push_back(method + "(" + args + ")");
    auto it = Results.find(method);
    return it == Results.end() ? S_OK : it->second;
  }

  // Hands out Obj with a reference taken, or nil when the call fails or there is none.
  template <class J> static HRESULT HandOut(HRESULT hr, J* obj, J** out) {
    *out = SUCCEEDED(hr) ? obj : nullptr;
    // The reference taken here belongs to the caller. A null obj with a successful hr still
    // returns success, so a test can present a call that succeeds but delivers nothing.
    if (*out != nullptr)
      (*out)->AddRef();
    return hr;
  }

private:
  GUID FIid;
};

class TFakeErrorInfo : public TFake<IR7ErrorInfo> {
public:
  TFakeErrorInfo() : TFake(IID_IR7ErrorInfo) {}

  HRESULT SetError(const TR7String255& Source, const TR7String255& Msg) override {
    // Stored whatever the answer is, so a test can read the texts even when SetError is told to
    // fail.
    LastSource = Source.Text();
    LastMsg = Msg.Text();
    return Answer("SetError", LastSource + "," + LastMsg);
  }
  // Answers from ErrorSource and ErrorMsg, not from what SetError stored, so the two directions
  // are set and checked separately. On failure the caller's strings keep their contents.
  HRESULT GetError(TR7String255& Source, TR7String255& Msg) override {
    const HRESULT hr = Answer("GetError");
    if (SUCCEEDED(hr)) {
      Source.Assign(ErrorSource);
      Msg.Assign(ErrorMsg);
    }
    return hr;
  }

  // What SetError received last.
  AnsiString LastSource;
  AnsiString LastMsg;
  // What GetError answers.
  AnsiString ErrorSource;
  AnsiString ErrorMsg;
};

// Ids is what Item and GetCount read. Of the editing methods only Insert changes it; Put, Delete
// and Clear just leave a log entry, so a test checks them through Calls.
class TFakeIDsList : public TFake<IR7IDsList> {
public:
  TFakeIDsList() : TFake(IID_IR7IDsList) {}

  HRESULT Item(int32_t Index, TR7ID& Id) override {
    const HRESULT hr = Answer("Item", std::to_string(Index));
    // An index outside Ids throws std::out_of_range instead of returning an error code; -1 turns
    // into a huge size_t and throws as well. When the call is told to fail, the index is not
    // looked at.
    if (SUCCEEDED(hr))
      Id.Assign(Ids.at(static_cast<size_t>(Index)));
    return hr;
  }
  HRESULT GetCount(int32_t& Count) override {
    const HRESULT hr = Answer("GetCount");
    if (SUCCEEDED(hr))
      Count = static_cast<int32_t>(Ids.size());
    return hr;
  }
  HRESULT Insert(int32_t Index, const TR7ID& Id) override {
    const HRESULT hr = Answer("Insert", std::to_string(Index) + "," + Str(Id));
    // The id goes to the end of Ids; Index appears only in the log entry.
    if (SUCCEEDED(hr))
      Ids.push_back(Id.Text());
    return hr;
  }
  HRESULT Put(int32_t Index, const TR7ID& Id) override {
    return Answer("Put", std::to_string(Index) + "," + Str(Id));
  }
  HRESULT Delete(int32_t Index) override { return Answer("Delete", std::to_string(Index)); }
  HRESULT Clear() override { return Answer("Clear"); }

  std::vector<AnsiString> Ids;
};

// Keeps no records: the count is 0 even after Insert, Get leaves the caller's record as it was,
// and of an inserted record only the name reaches the log.
class TFakeMacroAttrsList : public TFake<IR7MacroAttrsList> {
public:
  TFakeMacroAttrsList() : TFake(IID_IR7MacroAttrsList) {}

  HRESULT Get(int32_t Index, TR7MacroAttrs&) override {
    return Answer("Get", std::to_string(Index));
  }
  HRESULT GetCount(int32_t& Count) override {
    Count = 0;
    return Answer("GetCount");
  }
  HRESULT Clear() override { return Answer("Clear"); }
  HRESULT Insert(int32_t Index, const TR7MacroAttrs& Rec) override {
    return Answer("Insert", std::to_string(Index) + "," + Rec.Name.Text());
  }
};

// A single forward pass over Ids, with no way to rewind; a second pass needs a new object.
class TFakeIDsEnum : public TFake<IR7IDsEnum> {
public:
  TFakeIDsEnum() : TFake(IID_IR7IDsEnum) {}

  // S_OK with the next id, then EndResult.
  HRESULT Next(TR7ID& Id) override {
    const HRESULT hr = Answer("Next");
    // Only a failure from Results is passed on; a success code set there is replaced by S_OK or
    // EndResult below.
    if (FAILED(hr))
      return hr;
    // Checked after the call is logged, so walking two ids to the end leaves three "Next()"
    // entries. Further calls keep returning EndResult and leave Id alone.
    if (FPos >= Ids.size())
      return EndResult;
    Id.Assign(Ids[FPos++]);
    return S_OK;
  }

  std::vector<AnsiString> Ids;
  // S_FALSE counts as a success for SUCCEEDED, so a loop must compare with S_OK to stop. A test
  // can put a failure code here to end the pass with an error.
  HRESULT EndResult = S_FALSE;

private:
  size_t FPos = 0;
};

// Commands is the contour's content, used both by index and by the First/Next walk. The walk's
// position is an index, so it stays usable when AddCommand makes the vector reallocate.
class TFakeContour : public TFake<IR7Contour> {
public:
  TFakeContour() : TFake(IID_IR7Contour) {}

  HRESULT Reserved3() override { return Answer("Reserved3"); }
  // S_OK with a command, EndResult when there is none left.
  HRESULT First(TR7ContourCommand& Cmd) override {
    const HRESULT hr = Answer("First");
    if (FAILED(hr))
      return hr;
    // Rewinds only after a successful answer, so a First that is told to fail leaves the walk
    // where it was.
    FPos = 0;
    return Deliver(Cmd);
  }
  HRESULT Next(TR7ContourCommand& Cmd) override {
    const HRESULT hr = Answer("Next");
    // Without a preceding First the walk starts at command 0, since FPos begins there.
    return FAILED(hr) ? hr : Deliver(Cmd);
  }
  HRESULT AddCommand(const TR7ContourCommand& Cmd) override {
    const HRESULT hr = Answer("AddCommand", Str(Cmd));
    if (SUCCEEDED(hr))
      Commands.push_back(Cmd);
    return hr;
  }
  HRESULT Reserved7() override { return Answer("Reserved7"); }
  HRESULT SetCommand(int32_t Index, const TR7ContourCommand& Cmd) override {
    const HRESULT hr = Answer("SetCommand", std::to_string(Index) + "," + Str(Cmd));
    if (SUCCEEDED(hr))
      Commands.at(static_cast<size_t>(Index)) = Cmd;
    return hr;
  }
  HRESULT DeleteCommand(int32_t Index) override {
    const HRESULT hr = Answer("DeleteCommand", std::to_string(Index));
    // Index must name an existing command. Those after it move down by one: with three commands,
    // deleting index 1 turns the old index 2 into index 1.
    if (SUCCEEDED(hr))
      Commands.erase(Commands.begin() + Index);
    return hr;
  }
  HRESULT GetCommand(int32_t Index, TR7ContourCommand& Cmd) override {
    const HRESULT hr = Answer("GetCommand", std::to_string(Index));
    if (SUCCEEDED(hr))
      Cmd = Commands.at(static_cast<size_t>(Index));
    return hr;
  }
  HRESULT GetCommandCount(int32_t& Count) override {
    const HRESULT hr = Answer("GetCommandCount");
    if (SUCCEEDED(hr))
      Count = static_cast<int32_t>(Commands.size());
    return hr;
  }

  std::vector<TR7ContourCommand> Commands;
  HRESULT EndResult = S_FALSE;

private:
  // Shared end of First and Next. With two commands, First delivers index 0, Next index 1, and the
  // following Next returns EndResult with Cmd untouched.
  HRESULT Deliver(TR7ContourCommand& Cmd) {
    if (FPos >= Commands.size())
      return EndResult;
    Cmd = Commands[FPos++];
    return S_OK;
  }

  size_t FPos = 0;
};

class TFakeShapeList : public TFake<IR7ShapeList> {
public:
  TFakeShapeList() : TFake(IID_IR7ShapeList) {}

  HRESULT Reserved3() override { return Answer("Reserved3"); }
  HRESULT Reserved4() override { return Answer("Reserved4"); }
  HRESULT Reserved5() override { return Answer("Reserved5"); }
  // Only logged: Contours and the reported count stay as they are.
  HRESULT Delete(int32_t Index) override { return Answer("Delete", std::to_string(Index)); }
  HRESULT GetCount(int32_t& Count) override {
    const HRESULT hr = Answer("GetCount");
    if (SUCCEEDED(hr))
      Count = static_cast<int32_t>(Contours.size());
    return hr;
  }
  HRESULT GetContour(int32_t Index, IR7Contour** Contour) override {
    const HRESULT hr = Answer("GetContour", std::to_string(Index));
    // The list is indexed only on success, so a call told to fail does not throw for a bad index.
    // The template argument is spelled out because the element type is TFakeContour* while the
    // output is IR7Contour**, and deduction would find two different types.
    return HandOut<IR7Contour>(
        hr, SUCCEEDED(hr) ? Contours.at(static_cast<size_t>(Index)) : nullptr, Contour);
  }
  HRESULT GetStyleId(int32_t Index, TR7ID& Id) override {
    const HRESULT hr = Answer("GetStyleId", std::to_string(Index));
    // The same id for each index, which is not checked; the log shows which shape was asked for.
    if (SUCCEEDED(hr))
      Id.Assign(StyleId);
    return hr;
  }

  // Not owned: the test must keep the contours alive as long as the list is used.
  std::vector<TFakeContour*> Contours;
  AnsiString StyleId = "S1";
};

class TFakeStyle : public TFake<IR7Style> {
public:
  TFakeStyle() : TFake(IID_IR7Style) {}

  HRESULT Reserved3() override { return Answer("Reserved3"); }
  HRESULT Reserved4() override { return Answer("Reserved4"); }
  HRESULT GetInfo(TR7StyleInfo& Info) override {
    const HRESULT hr = Answer("GetInfo");
    if (SUCCEEDED(hr))
      Info = StyleInfo;
    return hr;
  }
  HRESULT GetElementCount(int32_t& Count) override {
    const HRESULT hr = Answer("GetElementCount");
    if (SUCCEEDED(hr))
      Count = 3;
    return hr;
  }
  HRESULT GetElement(int32_t Index, TR7StyleElement& Element) override {
    const HRESULT hr = Answer("GetElement", std::to_string(Index));
    // Field88 echoes the requested index, so a test can see that each element was read with its
    // own index. The index is not checked against the count of 3.
    if (SUCCEEDED(hr)) {
      Element.Field84 = 2;
      Element.Field88 = Index;
    }
    return hr;
  }

  // Starts out zeroed, so fields the test does not fill have known values.
  TR7StyleInfo StyleInfo{};
};

class TFakeParamsList : public TFake<IR7ParamsList> {
public:
  TFakeParamsList() : TFake(IID_IR7ParamsList) {}

  HRESULT GetItem(int32_t Index, TR7String255& Value) override {
    const HRESULT hr = Answer("GetItem", std::to_string(Index));
    // Any index has a text that names it, such as "param2" for 2, so a swapped index is visible in
    // the result.
    if (SUCCEEDED(hr))
      Value.Assign("param" + std::to_string(Index));
    return hr;
  }
};

class TFakeAddOnManager : public TFake<IR7AddOnManager> {
public:
  TFakeAddOnManager() : TFake(IID_IR7AddOnManager) {}

  HRESULT GetMainWindow(HWND& Wnd) override {
    // Here and in GetAppWindow the value is written before the answer, so it arrives even when the
    // call is told to fail. The two numbers differ so that a mix-up of the windows shows.
    Wnd = 101;
    return Answer("GetMainWindow");
  }
  HRESULT GetAppWindow(HWND& Wnd) override {
    Wnd = 102;
    return Answer("GetAppWindow");
  }
};

class TFakeGISDatabase : public TFake<IR7GISDatabase> {
public:
  TFakeGISDatabase() : TFake(IID_IR7GISDatabase) {}

  HRESULT Reserved3() override { return Answer("Reserved3"); }
  HRESULT Reserved4() override { return Answer("Reserved4"); }
  HRESULT Reserved5() override { return Answer("Reserved5"); }
  HRESULT Reserved6() override { return Answer("Reserved6"); }
  HRESULT Reserved7() override { return Answer("Reserved7"); }
  HRESULT GetMapInfo(const TR7ID& Id, TR7MapInfo& Info) override {
    const HRESULT hr = Answer("GetMapInfo", Str(Id));
    // The name carries the id, "Map M1" for M1, which proves that the right id came through. The
    // other fields of Info are left as the caller had them.
    if (SUCCEEDED(hr))
      Info.Name.Assign("Map " + Str(Id));
    return hr;
  }
  HRESULT Reserved9() override { return Answer("Reserved9"); }
  HRESULT GetLayerInfo(const TR7ID& Id, TR7LayerInfo& Info) override {
    const HRESULT hr = Answer("GetLayerInfo", Str(Id));
    if (SUCCEEDED(hr))
      Info.Name.Assign("Layer " + Str(Id));
    return hr;
  }
  HRESULT Reserved11() override { return Answer("Reserved11"); }
  HRESULT GetStyle(const TR7ID& StyleId, IR7Style** Result) override {
    return HandOut<IR7Style>(Answer("GetStyle", Str(StyleId)), Style, Result);
  }

  // While this is null, GetStyle succeeds with a null pointer.
  IR7Style* Style = nullptr;
};

class TFakeMapProject : public TFake<IR7MapProject> {
public:
  TFakeMapProject() : TFake(IID_IR7MapProject) {}

  HRESULT Reserved3() override { return Answer("Reserved3"); }
  HRESULT Reserved4() override { return Answer("Reserved4"); }
  HRESULT Reserved5() override { return Answer("Reserved5"); }
  HRESULT Reserved6() override { return Answer("Reserved6"); }
  HRESULT GetCurrentMap(TR7ID& Id) override {
    // The current map and layer have different fixed ids, so a test can tell which one was passed
    // on. Both are written even if the call is told to fail.
    Id.Assign("M1");
    return Answer("GetCurrentMap");
  }
  HRESULT GetCurrentLayer(TR7ID& Id) override {
    Id.Assign("L1");
    return Answer("GetCurrentLayer");
  }
  HRESULT Reserved9() override { return Answer("Reserved9"); }
  HRESULT GetMaps(IR7IDsList** List) override { return HandOut(Answer("GetMaps"), Maps, List); }
  // Hands out the same list for any map; only the log tells which map was asked for.
  HRESULT GetLayers(const TR7ID& MapId, IR7IDsList** List) override {
    return HandOut(Answer("GetLayers", Str(MapId)), Layers, List);
  }

  IR7IDsList* Maps = nullptr;
  IR7IDsList* Layers = nullptr;
};

class TFakeMapObjects : public TFake<IR7MapObjects> {
public:
  TFakeMapObjects() : TFake(IID_IR7MapObjects) {}

  // Each call hands out the same object with one more reference, so commands added through an
  // earlier call are still in it.
  HRESULT NewContour(IR7Contour** Contour) override {
    return HandOut(Answer("NewContour"), NewContours, Contour);
  }
  HRESULT Reserved4() override { return Answer("Reserved4"); }
  HRESULT Reserved5() override { return Answer("Reserved5"); }
  HRESULT Reserved6() override { return Answer("Reserved6"); }
  HRESULT GetShapes(const TR7ID& Id, IR7ShapeList** Result) override {
    return HandOut(Answer("GetShapes", Str(Id)), Shapes, Result);
  }
  HRESULT DeleteObject(const TR7ID& Id) override { return Answer("DeleteObject", Str(Id)); }
  HRESULT SetShapes(const TR7ID& Id, IR7ShapeList* List) override {
    // The list is compared by address and logged as "Shapes" or "other"; no reference to it is
    // kept. While Shapes is null, a null argument is logged as "Shapes" too.
    return Answer("SetShapes", Str(Id) + "," + (List == Shapes ? "Shapes" : "other"));
  }
  HRESULT Reserved10() override { return Answer("Reserved10"); }
  HRESULT GetLayerObjectsInRect(const TR7ID& LayerId, int32_t A, const TR7Rect& Rect, int32_t B,
                                IR7IDsList** List) override {
    // The rectangle's four numbers stand between A and B: layer L1, A = 0, the rectangle 1,2,3,4
    // and B = 5 give "GetLayerObjectsInRect(L1,0,1,2,3,4,5)".
    return HandOut(Answer("GetLayerObjectsInRect", Str(LayerId) + "," + std::to_string(A) + "," +
                                                       Str(Rect) + "," + std::to_string(B)),
                   Objects, List);
  }
  HRESULT Reserved12() override { return Answer("Reserved12"); }
  HRESULT Reserved13() override { return Answer("Reserved13"); }
  HRESULT Reserved14() override { return Answer("Reserved14"); }
  HRESULT Reserved15() override { return Answer("Reserved15"); }
  // Pairing and nesting with EndUpdate are not enforced; a test reads them from the order of
  // Calls.
  HRESULT BeginUpdate() override { return Answer("BeginUpdate"); }
  HRESULT EndUpdate() override { return Answer("EndUpdate"); }
  HRESULT EnumLayerObjects(const TR7ID& LayerId, IR7IDsEnum** Result) override {
    // The enumerator is not rewound between calls, so a TFakeIDsEnum set here continues where the
    // previous pass stopped.
    return HandOut(Answer("EnumLayerObjects", Str(LayerId)), Enum, Result);
  }
  HRESULT GetObjectBounds(const TR7ID& Id, TR7Rect& Rect) override {
    Rect = TR7Rect{1, 2, 3, 4};
    return Answer("GetObjectBounds", Str(Id));
  }

  IR7Contour* NewContours = nullptr;
  IR7ShapeList* Shapes = nullptr;
  IR7IDsList* Objects = nullptr;
  IR7IDsEnum* Enum = nullptr;
};

class TFakeMapView : public TFake<IR7MapView> {
public:
  TFakeMapView() : TFake(IID_IR7MapView) {}

  HRESULT IsSelected(const TR7ID& Id, int32_t& Value) override {
    // One answer for any id, and Select does not change it; the test sets SelectedValue itself.
    Value = SelectedValue;
    return Answer("IsSelected", Str(Id));
  }
  HRESULT Select(const TR7ID& Id) override { return Answer("Select", Str(Id)); }
  HRESULT Reserved5() override { return Answer("Reserved5"); }
  HRESULT Reserved6() override { return Answer("Reserved6"); }
  HRESULT Reserved7() override { return Answer("Reserved7"); }
  HRESULT ActionA() override { return Answer("ActionA"); }
  HRESULT Reserved9() override { return Answer("Reserved9"); }
  HRESULT GetSelection(IR7IDsList** List) override {
    return HandOut(Answer("GetSelection"), Selection, List);
  }
  HRESULT Reserved11() override { return Answer("Reserved11"); }
  HRESULT GetPixelSize(double& Value) override {
    Value = 0.25;
    return Answer("GetPixelSize");
  }
  HRESULT Reserved13() override { return Answer("Reserved13"); }
  HRESULT Reserved14() override { return Answer("Reserved14"); }
  HRESULT Reserved15() override { return Answer("Reserved15"); }
  HRESULT Reserved16() override { return Answer("Reserved16"); }
  HRESULT Reserved17() override { return Answer("Reserved17"); }
  HRESULT Reserved18() override { return Answer("Reserved18"); }
  HRESULT AddEditor(IR7Editor* Editor) override {
    // Logs only whether an editor was given, and takes no reference to it, so its count does not
    // change here.
    return Answer("AddEditor", Editor == nullptr ? "nil" : "editor");
  }
  HRESULT RemoveEditor(IR7Editor* Editor) override {
    return Answer("RemoveEditor", Editor == nullptr ? "nil" : "editor");
  }
  HRESULT Reserved21() override { return Answer("Reserved21"); }
  HRESULT Reserved22() override { return Answer("Reserved22"); }
  HRESULT Reserved23() override { return Answer("Reserved23"); }
  HRESULT Reserved24() override { return Answer("Reserved24"); }
  HRESULT GetVisibleRect(TR7Rect& Rect) override {
    Rect = TR7Rect{10, 20, 30, 40};
    return Answer("GetVisibleRect");
  }
  HRESULT SetVisibleRect(const TR7Rect& Rect) override {
    return Answer("SetVisibleRect", Str(Rect));
  }
  HRESULT Reserved27() override { return Answer("Reserved27"); }
  HRESULT Reserved28() override { return Answer("Reserved28"); }
  HRESULT Reserved29() override { return Answer("Reserved29"); }
  HRESULT Reserved30() override { return Answer("Reserved30"); }
  HRESULT Reserved31() override { return Answer("Reserved31"); }
  HRESULT Reserved32() override { return Answer("Reserved32"); }
  HRESULT Reserved33() override { return Answer("Reserved33"); }
  HRESULT Reserved34() override { return Answer("Reserved34"); }
  HRESULT PixelsToUnits(int32_t N, double& Value) override {
    // Half a unit per pixel, so 3 pixels give 1.5. The factor differs from the 0.25 of
    // GetPixelSize, which lets a test see which of the two a result came from.
    Value = N * 0.5;
    return Answer("PixelsToUnits", std::to_string(N));
  }
  HRESULT Reserved36() override { return Answer("Reserved36"); }
  HRESULT Reserved37() override { return Answer("Reserved37"); }
  HRESULT Reserved38() override { return Answer("Reserved38"); }
  HRESULT Reserved39() override { return Answer("Reserved39"); }
  HRESULT Reserved40() override { return Answer("Reserved40"); }
  HRESULT DrawContour(int32_t Mode, int32_t Flag, const TR7DrawPen& Pen, const TR7DrawStyle& Style,
                      IR7Contour* Contour) override {
    // Records the pen's two sizes but only the colour of the style, so other style fields cannot
    // be checked through the log. An example entry is "DrawContour(1,0,0.25,3,255,contour)".
    return Answer("DrawContour", std::to_string(Mode) + "," + std::to_string(Flag) + "," +
                                     Num(Pen.PixelSize()) + "," + Num(Pen.PointRadius()) + "," +
                                     std::to_string(Style.Color) + "," +
                                     (Contour == nullptr ? "nil" : "contour"));
  }

  int32_t SelectedValue = 0;
  IR7IDsList* Selection = nullptr;
};

} // namespace fake
