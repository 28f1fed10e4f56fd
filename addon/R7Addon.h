// The host's side of the add-on boundary as the module uses it: the records that cross it, the
// host interfaces in their slot order, one counted wrapper per interface (every call to the host
// goes through these) and the host's error channel.
#pragma once

#include "Libraries/DiZor/AClasses.h"
#include "platform/com/Com.h"
#include "platform/rtl/System.h"
#include "platform/winapi/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// Records. Little-endian; their sizes and offsets are the host's and are checked below. Each is
// laid out so that it has no padding at its natural alignment, so no packing pragma is needed and
// references to fields stay aligned. A Double at an offset that is not a multiple of 8 is kept
// as bytes behind accessors.

struct TR7Point {
  double X;
  double Y;
};

// (X1, Y1) is the minimum corner, (X2, Y2) the maximum one.
struct TR7Rect {
  double X1;
  double Y1;
  double X2;
  double Y2;
};

// A short string of up to Width characters: a length byte, then the characters.
template <int Width> struct TR7ShortString {
  static_assert(Width >= 1 && Width <= 255);

  uint8_t Length;
  char Chars[Width];

  // A length byte above Width counts as Width, so a host buffer is never read past its end.
  int32_t TextLength() const { return Length > Width ? Width : Length; }
  AnsiString Text() const { return AnsiString(Chars, static_cast<size_t>(TextLength())); }

  // Cuts Text to Width characters and zeroes the positions after it.
  void Assign(std::string_view text) {
    const size_t n = text.size() < Width ? text.size() : static_cast<size_t>(Width);
    Length = static_cast<uint8_t>(n);
    std::memcpy(Chars, text.data(), n);
    std::memset(Chars + n, 0, static_cast<size_t>(Width) - n);
  }
  static TR7ShortString From(std::string_view text) {
    TR7ShortString s;
    s.Assign(text);
    return s;
  }
};

// Ids of objects, maps, layers and styles.
using TR7ID = TR7ShortString<15>;
// Texts of the error interface and notification parameters: 256-byte buffers.
using TR7String255 = TR7ShortString<255>;

namespace r7_detail {
inline double ReadDouble(const uint8_t* bytes) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
inline void WriteDouble(uint8_t* bytes, double value) {
  std::memcpy(bytes, &value, sizeof value);
}
} // namespace r7_detail

// Host command kinds (the module's command kind plus one; the module's kind 5 is the host's 0).
constexpr int32_t R7CmdNone = 0;
constexpr int32_t R7CmdMoveTo = 1;
constexpr int32_t R7CmdLineTo = 2;
constexpr int32_t R7CmdArcTo = 3;
constexpr int32_t R7CmdClose = 4;
constexpr int32_t R7CmdArcClose = 5;

// One command of a host contour. Only the fields of its kind carry a value: the point (offset 4)
// for kinds 1 to 3, the bulge (offset 20) for kind 3, the closing bulge (offset 4, over the
// point's X) for kind 5; a receiver reads nothing else, and each setter writes only its bytes.
struct TR7ContourCommand {
  int32_t Kind;
  uint8_t PointBytes[16];
  uint8_t BulgeBytes[8];

  TR7Point Point() const {
    return TR7Point{r7_detail::ReadDouble(PointBytes), r7_detail::ReadDouble(PointBytes + 8)};
  }
  void SetPoint(const TR7Point& P) {
    r7_detail::WriteDouble(PointBytes, P.X);
    r7_detail::WriteDouble(PointBytes + 8, P.Y);
  }
  double Bulge() const { return r7_detail::ReadDouble(BulgeBytes); }
  void SetBulge(double Value) { r7_detail::WriteDouble(BulgeBytes, Value); }
  double CloseBulge() const { return r7_detail::ReadDouble(PointBytes); }
  void SetCloseBulge(double Value) { r7_detail::WriteDouble(PointBytes, Value); }
};

// A style's description; the module reads three fields, the rest is the host's.
struct TR7StyleInfo {
  uint8_t HostData0[64];
  // Bit 0: the style defines the object's geometry.
  int32_t Flags;
  uint8_t HostData68[20];
  int32_t MinVertices;
  // 0: no maximum.
  int32_t MaxVertices;
  uint8_t HostData96[4];
};

// One element of a style; the module reads the two fields, whose meaning is the host's.
struct TR7StyleElement {
  uint8_t HostData0[84];
  int32_t Field84;
  int32_t Field88;
  uint8_t HostData92[348];
};

// Descriptions of a map and a layer: the module reads only the name. Its width is what the
// record leaves after offset 16, so a length byte can never lead outside the buffer.
struct TR7MapInfo {
  uint8_t HostData0[16];
  TR7ShortString<83> Name;
};
struct TR7LayerInfo {
  uint8_t HostData0[16];
  TR7ShortString<143> Name;
};

// Drawing records of DrawContour. The module sends the values of its marker editor; the roles
// of Kind, Width and the style fields are the host's.
struct TR7DrawPen {
  int32_t Kind;
  uint8_t WidthBytes[8];
  uint8_t PixelSizeBytes[8];
  int32_t Color;
  uint8_t PointRadiusBytes[8];

  double Width() const { return r7_detail::ReadDouble(WidthBytes); }
  void SetWidth(double Value) { r7_detail::WriteDouble(WidthBytes, Value); }
  double PixelSize() const { return r7_detail::ReadDouble(PixelSizeBytes); }
  void SetPixelSize(double Value) { r7_detail::WriteDouble(PixelSizeBytes, Value); }
  double PointRadius() const { return r7_detail::ReadDouble(PointRadiusBytes); }
  void SetPointRadius(double Value) { r7_detail::WriteDouble(PointRadiusBytes, Value); }
};
struct TR7DrawStyle {
  int32_t Kind;
  int32_t Color;
  int32_t FillColor;
  int32_t Flags;
};

// One macro that the add-on offers the host. Short strings keep zeroes after their length.
struct TR7MacroAttrs {
  int32_t MacroId;
  TR7ShortString<31> Name;
  TR7ShortString<63> Caption;
  TR7ShortString<63> MenuPath;
  int32_t Reserved;
  TR7ShortString<31> Group;
  TR7ShortString<31> Category;
  // Copied with the record; the bitmap stays the add-on's.
  HBITMAP Bitmap;
};

// A context macro: nothing in this module builds or reads one, lists copy it whole.
struct TR7ContextMacroAttrs {
  uint8_t Data[172];
};

// An 8-byte value that the host passes to its map editors by value; this module never reads it.
struct TR7EditorRecord {
  uint8_t Data[8];
};

static_assert(sizeof(TR7ID) == 16 && offsetof(TR7ID, Length) == 0 && offsetof(TR7ID, Chars) == 1);
static_assert(sizeof(TR7String255) == 256);
static_assert(sizeof(TR7Point) == 16 && offsetof(TR7Point, X) == 0 && offsetof(TR7Point, Y) == 8);
static_assert(sizeof(TR7Rect) == 32 && offsetof(TR7Rect, X1) == 0 && offsetof(TR7Rect, Y1) == 8 &&
              offsetof(TR7Rect, X2) == 16 && offsetof(TR7Rect, Y2) == 24);
static_assert(sizeof(TR7ContourCommand) == 28 && offsetof(TR7ContourCommand, Kind) == 0 &&
              offsetof(TR7ContourCommand, PointBytes) == 4 &&
              offsetof(TR7ContourCommand, BulgeBytes) == 20);
static_assert(sizeof(TR7StyleInfo) == 100 && offsetof(TR7StyleInfo, Flags) == 64 &&
              offsetof(TR7StyleInfo, MinVertices) == 88 &&
              offsetof(TR7StyleInfo, MaxVertices) == 92);
static_assert(sizeof(TR7StyleElement) == 440 && offsetof(TR7StyleElement, Field84) == 84 &&
              offsetof(TR7StyleElement, Field88) == 88);
static_assert(sizeof(TR7MapInfo) == 100 && offsetof(TR7MapInfo, Name) == 16);
static_assert(sizeof(TR7LayerInfo) == 160 && offsetof(TR7LayerInfo, Name) == 16);
static_assert(sizeof(TR7DrawPen) == 32 && offsetof(TR7DrawPen, Kind) == 0 &&
              offsetof(TR7DrawPen, WidthBytes) == 4 && offsetof(TR7DrawPen, PixelSizeBytes) == 12 &&
              offsetof(TR7DrawPen, Color) == 20 && offsetof(TR7DrawPen, PointRadiusBytes) == 24);
static_assert(sizeof(TR7DrawStyle) == 16 && offsetof(TR7DrawStyle, Kind) == 0 &&
              offsetof(TR7DrawStyle, Color) == 4 && offsetof(TR7DrawStyle, FillColor) == 8 &&
              offsetof(TR7DrawStyle, Flags) == 12);
static_assert(sizeof(TR7MacroAttrs) == 236 && offsetof(TR7MacroAttrs, MacroId) == 0 &&
              offsetof(TR7MacroAttrs, Name) == 4 && offsetof(TR7MacroAttrs, Caption) == 36 &&
              offsetof(TR7MacroAttrs, MenuPath) == 100 &&
              offsetof(TR7MacroAttrs, Reserved) == 164 && offsetof(TR7MacroAttrs, Group) == 168 &&
              offsetof(TR7MacroAttrs, Category) == 200 && offsetof(TR7MacroAttrs, Bitmap) == 232);
static_assert(sizeof(TR7ContextMacroAttrs) == 172);
static_assert(sizeof(TR7EditorRecord) == 8);

// ---------------------------------------------------------------------------------------------
// Interfaces, in the host's slot order (IUnknown holds slots 0 to 2). Slots the module never
// calls are kept as placeholders named by their slot number, so every used method sits where
// the host has it.

constexpr GUID IID_IR7AddOnManager = GUIDFromText("{C8F84411-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7GISDatabase = GUIDFromText("{C8F84412-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7MapProject = GUIDFromText("{C8F84413-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7MapObjects = GUIDFromText("{C8F84414-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7MapView = GUIDFromText("{C8F84415-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7ErrorInfo = GUIDFromText("{C8F84416-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7GeometryLib = GUIDFromText("{C8F84417-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7Preferences = GUIDFromText("{C8F84418-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7IDsEnum = GUIDFromText("{C8F84440-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7IDsList = GUIDFromText("{C8F84441-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7MacroAttrsList = GUIDFromText("{C8F84442-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7ParamsList = GUIDFromText("{C8F84443-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7ContextMacroAttrsList =
    GUIDFromText("{C8F84444-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7Contour = GUIDFromText("{C8F84451-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7ShapeList = GUIDFromText("{C8F84452-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7Style = GUIDFromText("{C8F84458-1878-11D0-9DF1-444553540000}");
constexpr GUID IID_IR7Editor = GUIDFromText("{C8F84453-1878-11D0-9DF1-444553540000}");

// An ordered list of ids, indexes from 0. The module implements it too.
class IR7IDsList : public IUnknown {
public:
  virtual HRESULT Item(int32_t Index, TR7ID& Id) = 0;         // 3
  virtual HRESULT GetCount(int32_t& Count) = 0;               // 4
  virtual HRESULT Insert(int32_t Index, const TR7ID& Id) = 0; // 5; Index < 0 appends
  virtual HRESULT Put(int32_t Index, const TR7ID& Id) = 0;    // 6
  virtual HRESULT Delete(int32_t Index) = 0;                  // 7
  virtual HRESULT Clear() = 0;                                // 8

protected:
  ~IR7IDsList() = default;
};

// A forward enumeration of ids: S_OK with the next id, S_FALSE at the end.
class IR7IDsEnum : public IUnknown {
public:
  virtual HRESULT Next(TR7ID& Id) = 0; // 3

protected:
  ~IR7IDsEnum() = default;
};

// The commands of one shape.
class IR7Contour : public IUnknown {
public:
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT First(TR7ContourCommand& Cmd) = 0;            // 4
  virtual HRESULT Next(TR7ContourCommand& Cmd) = 0;             // 5
  virtual HRESULT AddCommand(const TR7ContourCommand& Cmd) = 0; // 6
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT SetCommand(int32_t Index, const TR7ContourCommand& Cmd) = 0; // 8
  virtual HRESULT DeleteCommand(int32_t Index) = 0;                            // 9
  virtual HRESULT GetCommand(int32_t Index, TR7ContourCommand& Cmd) = 0;       // 10
  virtual HRESULT GetCommandCount(int32_t& Count) = 0;                         // 11

protected:
  ~IR7Contour() = default;
};

// The shapes of one map object, in the object's order.
class IR7ShapeList : public IUnknown {
public:
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Delete(int32_t Index) = 0;                           // 6
  virtual HRESULT GetCount(int32_t& Count) = 0;                        // 7
  virtual HRESULT GetContour(int32_t Index, IR7Contour** Contour) = 0; // 8
  virtual HRESULT GetStyleId(int32_t Index, TR7ID& Id) = 0;            // 9

protected:
  ~IR7ShapeList() = default;
};

class IR7Style : public IUnknown {
public:
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT GetInfo(TR7StyleInfo& Info) = 0;                         // 5
  virtual HRESULT GetElementCount(int32_t& Count) = 0;                     // 6
  virtual HRESULT GetElement(int32_t Index, TR7StyleElement& Element) = 0; // 7

protected:
  ~IR7Style() = default;
};

// A list of macro records. The module implements it; the host reads it.
class IR7MacroAttrsList : public IUnknown {
public:
  virtual HRESULT Get(int32_t Index, TR7MacroAttrs& Rec) = 0;          // 3
  virtual HRESULT GetCount(int32_t& Count) = 0;                        // 4
  virtual HRESULT Clear() = 0;                                         // 5
  virtual HRESULT Insert(int32_t Index, const TR7MacroAttrs& Rec) = 0; // 6; Index < 0 appends

protected:
  ~IR7MacroAttrsList() = default;
};

// A list of context macros; the module hands the host empty ones.
class IR7ContextMacroAttrsList : public IUnknown {
public:
  virtual HRESULT Get(int32_t Index, TR7ContextMacroAttrs& Rec) = 0;          // 3
  virtual HRESULT GetCount(int32_t& Count) = 0;                               // 4
  virtual HRESULT Clear() = 0;                                                // 5
  virtual HRESULT Insert(int32_t Index, const TR7ContextMacroAttrs& Rec) = 0; // 6

protected:
  ~IR7ContextMacroAttrsList() = default;
};

// A map editor: the add-on implements it and attaches it to a view, and the host calls it back
// while the view is drawn and used. What the events mean and when they come is the host's.
class IR7Editor : public IUnknown {
public:
  virtual HRESULT GetOptions(int32_t& Options) = 0;                      // 3
  virtual HRESULT Paint() = 0;                                           // 4
  virtual HRESULT PaintArea(TR7EditorRecord Area) = 0;                   // 5
  virtual HRESULT EventA(int32_t A, int32_t B, TR7EditorRecord Rec) = 0; // 6
  virtual HRESULT EventB(int32_t A, TR7EditorRecord Rec) = 0;            // 7
  virtual HRESULT EventC(int32_t A, int32_t B, TR7EditorRecord Rec) = 0; // 8
  virtual HRESULT EventD(uint16_t Code, int32_t B) = 0;                  // 9
  virtual HRESULT EventE(uint16_t Code, int32_t B) = 0;                  // 10
  virtual HRESULT EventF() = 0;                                          // 11
  virtual HRESULT EventG(int32_t A) = 0;                                 // 12
  virtual HRESULT GetContextMacros(IR7ContextMacroAttrsList** List,
                                   TR7EditorRecord Where) = 0;   // 13
  virtual HRESULT ExecuteContextMacro(int32_t A, int32_t B) = 0; // 14
  virtual HRESULT EventH() = 0;                                  // 15
  virtual HRESULT Refresh() = 0;                                 // 16

protected:
  ~IR7Editor() = default;
};

// The parameters of a host notification.
class IR7ParamsList : public IUnknown {
public:
  virtual HRESULT GetItem(int32_t Index, TR7String255& Value) = 0; // 3

protected:
  ~IR7ParamsList() = default;
};

class IR7AddOnManager : public IUnknown {
public:
  virtual HRESULT GetMainWindow(HWND& Wnd) = 0; // 3
  virtual HRESULT GetAppWindow(HWND& Wnd) = 0;  // 4

protected:
  ~IR7AddOnManager() = default;
};

class IR7GISDatabase : public IUnknown {
public:
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT GetMapInfo(const TR7ID& Id, TR7MapInfo& Info) = 0; // 8
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT GetLayerInfo(const TR7ID& Id, TR7LayerInfo& Info) = 0; // 10
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT GetStyle(const TR7ID& StyleId, IR7Style** Style) = 0; // 12

protected:
  ~IR7GISDatabase() = default;
};

class IR7MapProject : public IUnknown {
public:
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT GetCurrentMap(TR7ID& Id) = 0;   // 7
  virtual HRESULT GetCurrentLayer(TR7ID& Id) = 0; // 8
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT GetMaps(IR7IDsList** List) = 0;                       // 10
  virtual HRESULT GetLayers(const TR7ID& MapId, IR7IDsList** List) = 0; // 11

protected:
  ~IR7MapProject() = default;
};

class IR7MapObjects : public IUnknown {
public:
  virtual HRESULT NewContour(IR7Contour** Contour) = 0; // 3
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT GetShapes(const TR7ID& Id, IR7ShapeList** Shapes) = 0; // 7
  virtual HRESULT DeleteObject(const TR7ID& Id) = 0;                     // 8
  virtual HRESULT SetShapes(const TR7ID& Id, IR7ShapeList* Shapes) = 0;  // 9
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT GetLayerObjectsInRect(const TR7ID& LayerId, int32_t A, const TR7Rect& Rect,
                                        int32_t B, IR7IDsList** List) = 0; // 11
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT Reserved13() = 0;
  virtual HRESULT Reserved14() = 0;
  virtual HRESULT Reserved15() = 0;
  virtual HRESULT BeginUpdate() = 0;                                             // 16
  virtual HRESULT EndUpdate() = 0;                                               // 17
  virtual HRESULT EnumLayerObjects(const TR7ID& LayerId, IR7IDsEnum** Enum) = 0; // 18
  virtual HRESULT GetObjectBounds(const TR7ID& Id, TR7Rect& Rect) = 0;           // 19

protected:
  ~IR7MapObjects() = default;
};

class IR7MapView : public IUnknown {
public:
  virtual HRESULT IsSelected(const TR7ID& Id, int32_t& Value) = 0; // 3
  virtual HRESULT Select(const TR7ID& Id) = 0;                     // 4
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT ActionA() = 0; // 8
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT GetSelection(IR7IDsList** List) = 0; // 10
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT GetPixelSize(double& Value) = 0; // 12
  virtual HRESULT Reserved13() = 0;
  virtual HRESULT Reserved14() = 0;
  virtual HRESULT Reserved15() = 0;
  virtual HRESULT Reserved16() = 0;
  virtual HRESULT Reserved17() = 0;
  virtual HRESULT Reserved18() = 0;
  virtual HRESULT AddEditor(IR7Editor* Editor) = 0;    // 19
  virtual HRESULT RemoveEditor(IR7Editor* Editor) = 0; // 20
  virtual HRESULT Reserved21() = 0;
  virtual HRESULT Reserved22() = 0;
  virtual HRESULT Reserved23() = 0;
  virtual HRESULT Reserved24() = 0;
  virtual HRESULT GetVisibleRect(TR7Rect& Rect) = 0;       // 25
  virtual HRESULT SetVisibleRect(const TR7Rect& Rect) = 0; // 26
  virtual HRESULT Reserved27() = 0;
  virtual HRESULT Reserved28() = 0;
  virtual HRESULT Reserved29() = 0;
  virtual HRESULT Reserved30() = 0;
  virtual HRESULT Reserved31() = 0;
  virtual HRESULT Reserved32() = 0;
  virtual HRESULT Reserved33() = 0;
  virtual HRESULT Reserved34() = 0;
  virtual HRESULT PixelsToUnits(int32_t N, double& Value) = 0; // 35
  virtual HRESULT Reserved36() = 0;
  virtual HRESULT Reserved37() = 0;
  virtual HRESULT Reserved38() = 0;
  virtual HRESULT Reserved39() = 0;
  virtual HRESULT Reserved40() = 0;
  virtual HRESULT DrawContour(int32_t Mode, int32_t Flag, const TR7DrawPen& Pen,
                              const TR7DrawStyle& Style, IR7Contour* Contour) = 0; // 41

protected:
  ~IR7MapView() = default;
};

// The host's error channel; texts are 256-byte short strings.
class IR7ErrorInfo : public IUnknown {
public:
  virtual HRESULT SetError(const TR7String255& Source, const TR7String255& Msg) = 0; // 3
  virtual HRESULT GetError(TR7String255& Source, TR7String255& Msg) = 0;             // 4

protected:
  ~IR7ErrorInfo() = default;
};

// Taken at connection and held; the module calls none of their methods.
class IR7GeometryLib : public IUnknown {
protected:
  ~IR7GeometryLib() = default;
};
class IR7Preferences : public IUnknown {
protected:
  ~IR7Preferences() = default;
};

// ---------------------------------------------------------------------------------------------
// Counted references.

// Raises EHResultError "Интерфейс ГИС недоступен": a host interface is called that is not there
// (a service record after Disconnect, or nil where the host answered success).
[[noreturn]] void RaiseNoHostInterface();

// Holds one counted reference to an interface, or nil. Copying takes a reference; clearing,
// overwriting or dropping releases one.
template <class I> class TR7InterfaceRef {
public:
  TR7InterfaceRef() = default;
  // Takes a reference of its own on Intf.
  explicit TR7InterfaceRef(I* intf) : FIntf(intf) {
    if (FIntf != nullptr)
      FIntf->AddRef();
  }
  TR7InterfaceRef(const TR7InterfaceRef& other) : TR7InterfaceRef(other.FIntf) {}
  TR7InterfaceRef(TR7InterfaceRef&& other) noexcept : FIntf(other.FIntf) { other.FIntf = nullptr; }
  TR7InterfaceRef& operator=(const TR7InterfaceRef& other) {
    Assign(other.FIntf);
    return *this;
  }
  TR7InterfaceRef& operator=(TR7InterfaceRef&& other) noexcept {
    if (this != &other) {
      I* old = FIntf;
      FIntf = other.FIntf;
      other.FIntf = nullptr;
      if (old != nullptr)
        old->Release();
    }
    return *this;
  }
  ~TR7InterfaceRef() { Clear(); }

  I* Intf() const { return FIntf; }
  bool Assigned() const { return FIntf != nullptr; }

  // Takes a reference on Intf, then releases the one held (so assigning the held one is safe).
  void Assign(I* intf) {
    if (intf != nullptr)
      intf->AddRef();
    Attach(intf);
  }
  // Adopts a reference that the caller already counted, such as an out-parameter's.
  void Attach(I* intf) {
    I* old = FIntf;
    FIntf = intf;
    if (old != nullptr)
      old->Release();
  }
  // Releases the reference and leaves nil. The field is nil before the release runs, so code
  // that the release triggers never sees a dangling reference here.
  void Clear() { Attach(nullptr); }

protected:
  // The interface to call: a wrapper that holds nil raises instead of calling through nil.
  I* Held() const {
    if (FIntf == nullptr)
      RaiseNoHostInterface();
    return FIntf;
  }

  I* FIntf = nullptr;
};

// The host's error interface while a host is connected, nil otherwise.
extern TR7InterfaceRef<IR7ErrorInfo> HostErrorInfo;

// Reports the module's failure to the host, when one is connected: Source and Msg cut to 255
// characters each, the host's answer ignored. Always answers E_FAIL.
HRESULT SetHostError(const AnsiString& Msg, const AnsiString& Source);
// Called inside a catch block (by HostMethod): reports the exception being handled (an empty
// message for one that is not a std::exception) with SetHostError. It may itself raise (it
// allocates, and the host's SetError may raise): only HostMethod calls it for the host.
HRESULT SetHostErrorOfCurrentException(const AnsiString& Source);
// The guard of every method that the host calls on the module's objects (Overview, Conventions),
// built on the one guard GuardedCall: runs Body and answers what it answers. An exception out of
// Body runs Reset (the method's out-parameters back to what its Part names), reports the
// exception to the host under the source that Source gives (asked only then) and answers E_FAIL.
// A failure of the reset or of the reporting is swallowed: the answer stays E_FAIL.
template <class Source, class Body, class Reset>
HRESULT HostMethod(Source&& source, Body&& body, Reset&& reset) noexcept {
  return GuardedCall(
      std::forward<Body>(body),
      [&]() -> HRESULT {
        try {
          reset();
        } catch (...) {
        }
        return SetHostErrorOfCurrentException(source());
      },
      E_FAIL);
}

template <class Source, class Body> HRESULT HostMethod(Source&& source, Body&& body) noexcept {
  return HostMethod(std::forward<Source>(source), std::forward<Body>(body), [] {});
}

// The host's last error as message + ". [" + source + "]"; empty when no host is connected or
// the host cannot say.
void GetHostErrorText(AnsiString& Text);
// Raises EHResultError with the host's error text for a failure; answers any success code as it
// is (S_FALSE is no failure).
HRESULT HResultCheck(HRESULT HR);

// ---------------------------------------------------------------------------------------------
// Wrappers: each method makes exactly one host call and raises EHResultError when it fails. A
// wrapper that holds nil raises EHResultError without calling anything, and an interface that the
// host hands out as nil with a success code is refused the same way. An interface received in an
// out-parameter is released from the receiving wrapper first; after a failure the receiver holds
// nil.

class TR7IDsList : public TR7InterfaceRef<IR7IDsList> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT Item(int32_t Index, TR7ID& Id) const;
  int32_t Count() const;
  // Appends.
  HRESULT Add(const TR7ID& Id) const;
};

class TR7IDsEnum : public TR7InterfaceRef<IR7IDsEnum> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  // True only for S_OK; other success codes (S_FALSE at the end) leave Id unused.
  bool Next(TR7ID& Id) const;
};

class TR7Contour : public TR7InterfaceRef<IR7Contour> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  // Both answer true only for S_OK.
  bool First(TR7ContourCommand& Cmd) const;
  bool Next(TR7ContourCommand& Cmd) const;
  HRESULT AddCommand(const TR7ContourCommand& Cmd) const;
  HRESULT SetCommand(int32_t Index, const TR7ContourCommand& Cmd) const;
  HRESULT DeleteCommand(int32_t Index) const;
  HRESULT GetCommand(int32_t Index, TR7ContourCommand& Cmd) const;
  int32_t CommandCount() const;
};

class TR7ShapeList : public TR7InterfaceRef<IR7ShapeList> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT Delete(int32_t Index) const;
  int32_t Count() const;
  HRESULT GetContour(int32_t Index, TR7Contour& Contour) const;
  HRESULT GetStyleId(int32_t Index, TR7ID& Id) const;
};

class TR7Style : public TR7InterfaceRef<IR7Style> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT GetInfo(TR7StyleInfo& Info) const;
  int32_t ElementCount() const;
  HRESULT GetElement(int32_t Index, TR7StyleElement& Element) const;
};

class TR7MacroAttrsList : public TR7InterfaceRef<IR7MacroAttrsList> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  // Appends.
  HRESULT Add(const TR7MacroAttrs& Rec) const;
};

class TR7ParamsList : public TR7InterfaceRef<IR7ParamsList> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT GetItem(int32_t Index, TR7String255& Value) const;
};

class TR7AddOnManager : public TR7InterfaceRef<IR7AddOnManager> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HWND GetMainWindow() const;
  HWND GetAppWindow() const;
};

class TR7GISDatabase : public TR7InterfaceRef<IR7GISDatabase> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT GetMapInfo(const TR7ID& Id, TR7MapInfo& Info) const;
  HRESULT GetLayerInfo(const TR7ID& Id, TR7LayerInfo& Info) const;
  HRESULT GetStyle(const TR7ID& StyleId, TR7Style& Style) const;
};

class TR7MapProject : public TR7InterfaceRef<IR7MapProject> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT GetCurrentMap(TR7ID& Id) const;
  HRESULT GetCurrentLayer(TR7ID& Id) const;
  HRESULT GetMaps(TR7IDsList& List) const;
  HRESULT GetLayers(const TR7ID& MapId, TR7IDsList& List) const;
};

class TR7MapObjects : public TR7InterfaceRef<IR7MapObjects> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  HRESULT NewContour(TR7Contour& Contour) const;
  HRESULT GetShapes(const TR7ID& Id, TR7ShapeList& Shapes) const;
  HRESULT DeleteObject(const TR7ID& Id) const;
  HRESULT SetShapes(const TR7ID& Id, IR7ShapeList* Shapes) const;
  HRESULT GetLayerObjectsInRect(const TR7ID& LayerId, int32_t A, const TR7Rect& Rect, int32_t B,
                                TR7IDsList& List) const;
  HRESULT BeginUpdate() const;
  HRESULT EndUpdate() const;
  HRESULT EnumLayerObjects(const TR7ID& LayerId, TR7IDsEnum& Enum) const;
  HRESULT GetObjectBounds(const TR7ID& Id, TR7Rect& Rect) const;
};

class TR7MapView : public TR7InterfaceRef<IR7MapView> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;

  bool IsSelected(const TR7ID& Id) const;
  HRESULT Select(const TR7ID& Id) const;
  HRESULT ActionA() const;
  HRESULT GetSelection(TR7IDsList& List) const;
  double GetPixelSize() const;
  HRESULT AddEditor(IR7Editor* Editor) const;
  HRESULT RemoveEditor(IR7Editor* Editor) const;
  HRESULT GetVisibleRect(TR7Rect& Rect) const;
  HRESULT SetVisibleRect(const TR7Rect& Rect) const;
  double PixelsToUnits(int32_t N) const;
  HRESULT DrawContour(int32_t Mode, int32_t Flag, const TR7DrawPen& Pen, const TR7DrawStyle& Style,
                      IR7Contour* Contour) const;
};

// Held from connection to disconnection; the module calls nothing on them.
class TR7GeometryLib : public TR7InterfaceRef<IR7GeometryLib> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;
};
class TR7Preferences : public TR7InterfaceRef<IR7Preferences> {
public:
  using TR7InterfaceRef::TR7InterfaceRef;
};

static_assert(sizeof(TR7IDsList) == sizeof(void*) && sizeof(TR7IDsEnum) == sizeof(void*) &&
              sizeof(TR7Contour) == sizeof(void*) && sizeof(TR7ShapeList) == sizeof(void*) &&
              sizeof(TR7Style) == sizeof(void*) && sizeof(TR7MacroAttrsList) == sizeof(void*) &&
              sizeof(TR7ParamsList) == sizeof(void*) && sizeof(TR7AddOnManager) == sizeof(void*) &&
              sizeof(TR7GISDatabase) == sizeof(void*) && sizeof(TR7MapProject) == sizeof(void*) &&
              sizeof(TR7MapObjects) == sizeof(void*) && sizeof(TR7MapView) == sizeof(void*) &&
              sizeof(TR7GeometryLib) == sizeof(void*) && sizeof(TR7Preferences) == sizeof(void*));

// The add-on as the host sees it: its description record and the interface the host calls.

// The host's stream for the macro picture.
class IStream;

// The add-on's description as the host receives it, copied whole. Naturally aligned without
// padding, like the other records.
struct TR7AddOnInfo {
  // Also the COM class of the factory and the name of the add-on's registry key.
  GUID ClassID;
  TR7ShortString<31> Name;
  // Also the COM class description, the value of the add-on's registry key and the error
  // source of every failure that the COM object reports.
  TR7ShortString<63> Description;
  // The sum of the codes of the host notifications wanted.
  int32_t Events;
  int32_t Version;
};

static_assert(sizeof(TR7AddOnInfo) == 120 && offsetof(TR7AddOnInfo, ClassID) == 0 &&
              offsetof(TR7AddOnInfo, Name) == 16 && offsetof(TR7AddOnInfo, Description) == 48 &&
              offsetof(TR7AddOnInfo, Events) == 112 && offsetof(TR7AddOnInfo, Version) == 116);

constexpr int32_t R7AddOnVersion = 260;

constexpr GUID IID_IR7AddOn = GUIDFromText("{C8F844A1-1878-11D0-9DF1-444553540000}");

// What the host calls on the add-on, in slot order after IUnknown's three.
class IR7AddOn : public IUnknown {
public:
  virtual HRESULT GetInfo(TR7AddOnInfo& Info) = 0;                  // 3
  virtual HRESULT Connect(IUnknown* Host) = 0;                      // 4
  virtual HRESULT Disconnect() = 0;                                 // 5
  virtual HRESULT GetMacroAttrs(IR7MacroAttrsList** List) = 0;      // 6
  virtual HRESULT ExecuteMacro(int32_t Index, int32_t Param) = 0;   // 7
  virtual HRESULT Notify(int32_t Event, IR7ParamsList* Params) = 0; // 8
  virtual HRESULT SaveBitmap(IStream* Stream, HBITMAP Bitmap) = 0;  // 9; S_FALSE for False

protected:
  ~IR7AddOn() = default;
};
