/*
 * Copies contours between host and module one command at a time, and drives a layered walk over
 * map objects. Execute passes the ids to ProcessObject; the shape walker fetches that object's
 * shapes and hands each contour with its style id to ProcessShape; the geometry walker drops
 * shapes whose style lacks flag bit 0, and the last class fetches the style object itself. The
 * indexes and style limits are walker state that overriding operations read during the call.
 */
#include "addon/MObjEnum.h"

#include "Libraries/DiZor/VuDirUvize.h"
#include "addon/R7AddonImp.h"

#include <memory>

namespace {

// An id that the host wrote is kept to its first 15 characters, whatever its length byte says.
TR7ID NormalisedId(const TR7ID& Id) {
  // Text clamps the length and From zeroes the tail: a length byte of 200 becomes 15, and ids with
  // equal text end up with equal bytes.
  return TR7ID::From(Id.Text());
}

} // namespace

// Contour bridge

void R7PointToDPoint(const TR7Point& Src, TDPoint& Dst) {
  Dst = DPoint(Src.X, Src.Y);
}

void DPointToR7Point(const TDPoint& Src, TR7Point& Dst) {
  Dst = R7Point(Src.X, Src.Y);
}

void R7CommandToComplexCommand(const TR7ContourCommand& Src, TComplexCommand& Dst) {
  switch (Src.Kind) {
  case R7CmdNone:
    Dst.Kind = ckNone;
    break;
  case R7CmdMoveTo:
    Dst.Kind = ckMoveTo;
    R7PointToDPoint(Src.Point(), Dst.Point);
    break;
  case R7CmdLineTo:
    Dst.Kind = ckLineTo;
    R7PointToDPoint(Src.Point(), Dst.Point);
    break;
  case R7CmdArcTo:
    Dst.Kind = ckArcTo;
    R7PointToDPoint(Src.Point(), Dst.Point);
    Dst.Bulge = Src.Bulge();
    break;
  case R7CmdClose:
    Dst.Kind = ckCloseBy;
    break;
  // The closing bulge lies over the point's X, hence CloseBulge; Bulge would read the bytes at
  // offset 20, which this kind does not carry.
  case R7CmdArcClose:
    Dst.Kind = ckArcCloseBy;
    Dst.Bulge = Src.CloseBulge();
    break;
  default:
    break;
  }
}

void ComplexCommandToR7Command(const TComplexCommand& Src, TR7ContourCommand& Dst) {
  TR7Point p;
  switch (Src.Kind) {
  case ckMoveTo:
    DPointToR7Point(Src.Point, p);
    R7MoveTo(p, Dst);
    break;
  case ckLineTo:
    DPointToR7Point(Src.Point, p);
    R7LineTo(p, Dst);
    break;
  case ckArcTo:
    DPointToR7Point(Src.Point, p);
    R7ArcTo(p, Src.Bulge, Dst);
    break;
  case ckCloseBy:
    Dst.Kind = R7CmdClose;
    break;
  case ckArcCloseBy:
    Dst.Kind = R7CmdArcClose;
    Dst.SetCloseBulge(Src.Bulge);
    break;
  case ckNone:
    Dst.Kind = R7CmdNone;
    break;
  }
}

void ContourToR7Contour(const TContour& Contour, const TR7Contour& Dst) {
  const int32_t count = Contour.Count();
  for (int32_t i = 0; i < count; ++i) {
    TComplexCommand cmd;
    Contour.GetCommand(i, cmd);
    // Zeroed, so the bytes that the kind does not use carry nothing of an earlier command.
    TR7ContourCommand hostCmd{};
    ComplexCommandToR7Command(cmd, hostCmd);
    Dst.AddCommand(hostCmd);
  }
}

void R7ContourToContour(const TR7Contour& Src, TContour& Contour) {
  TR7ContourCommand hostCmd{};
  bool more = Src.First(hostCmd);
  while (more) {
    // Fresh for every command: a kind that the conversion does not know leaves it ckNone rather
    // than a copy of the command before it.
    TComplexCommand cmd;
    cmd.Kind = ckNone;
    R7CommandToComplexCommand(hostCmd, cmd);
    Contour.Add(cmd);
    // Cleared so that a host writing only the fields of the next kind leaves zeroes beside them.
    hostCmd = TR7ContourCommand{};
    more = Src.Next(hostCmd);
  }
}

// TTMObjectEnum

TTMObjectEnum::TTMObjectEnum(TR7CustomAddon* AddOn, const TR7IDsList& IDs)
    : FIDs(IDs), FAddOn(AddOn) {}

void TTMObjectEnum::Execute() {
  if (FIDs.Count() == 0)
    return;
  // Fixed before the loop: ids that ProcessObject appends to the same host list are not walked,
  // and removing some makes a later Item ask past the end.
  const int32_t count = FIDs.Count();
  for (int32_t i = 0; i < count; ++i) {
    FObjectIndex = i;
    TR7ID id{};
    FIDs.Item(i, id);
    ProcessObject(NormalisedId(id));
  }
}

// TTMObjectShapeEnum

void TTMObjectShapeEnum::ProcessObject(const TR7ID& Id) {
  FShapeIndex = 0;
  TR7ShapeList shapes;
  AddOn()->MapObjects().GetShapes(Id, shapes);
  BeginObject(shapes.Count());
  const int32_t count = shapes.Count();
  for (int32_t i = 0; i < count; ++i) {
    TR7ID styleId{};
    shapes.GetStyleId(i, styleId);
    styleId = NormalisedId(styleId);
    TR7Contour contour;
    shapes.GetContour(i, contour);
    ProcessShape(contour, styleId);
    // Advances after ProcessShape returns, also for a shape that the override ignored: with three
    // shapes the calls see 0, 1 and 2, and EndObject reads 3.
    ++FShapeIndex;
  }
  EndObject();
}

// TTMObjectShapeDefineGeometryEnumBase

TTMObjectShapeDefineGeometryEnumBase::TTMObjectShapeDefineGeometryEnumBase(TR7CustomAddon* AddOn,
                                                                           const TR7IDsList& IDs)
    : TTMObjectShapeEnum(AddOn, IDs), FStyleCache(new TStringList) {
  // Find searches by halving, which works only on a sorted list.
  FStyleCache->SetSorted(true);
}

TTMObjectShapeDefineGeometryEnumBase::~TTMObjectShapeDefineGeometryEnumBase() {
  FreeStringsAndObjects(FStyleCache);
}

// A hit answers from the cached holder without a host call; a miss asks the host and stores the
// answer. If the host fails, the exception leaves before the limits or the cache change.
int32_t TTMObjectShapeDefineGeometryEnumBase::GetStyleInfo(const TR7ID& StyleId) {
  const AnsiString key = StyleId.Text();
  int32_t index = 0;
  if (FStyleCache->Find(key, index)) {
    const auto* holder = static_cast<const TCacheStyleHolder*>(FStyleCache->GetObject(index));
    FMinVertices = holder->MinVertices();
    FMaxVertices = holder->MaxVertices();
    return holder->StyleFlags();
  }

  TR7Style style;
  AddOn()->GISDatabase().GetStyle(StyleId, style);
  TR7StyleInfo info{};
  style.GetInfo(info);
  FMinVertices = info.MinVertices;
  FMaxVertices = info.MaxVertices;
  // Owned here until the cache has taken it.
  auto holder = std::make_unique<TCacheStyleHolder>(info.MinVertices, info.MaxVertices, info.Flags);
  FStyleCache->AddObject(key, holder.get());
  holder.release();
  return info.Flags;
}

void TTMObjectShapeDefineGeometryEnumBase::ProcessShape(const TR7Contour& Contour,
                                                        const TR7ID& StyleId) {
  // Called for its side effect as well: it sets the limits that ProcessGeometryShape may read.
  // Flags 5 pass the test, flags 4 do not.
  if ((GetStyleInfo(StyleId) & 1) != 0)
    ProcessGeometryShape(Contour, StyleId);
}

// TTMObjectShapeDefineGeometryEnum

void TTMObjectShapeDefineGeometryEnum::ProcessGeometryShape(const TR7Contour& Contour,
                                                            const TR7ID& StyleId) {
  TR7Style style;
  // The cache keeps only numbers, so the style object has to come from the host again. The limits
  // that ProcessShape looked up for the same id still stand.
  AddOn()->GISDatabase().GetStyle(StyleId, style);
  ProcessStyledShape(Contour, style);
}

// Map name

void GetMapName(TR7CustomAddon* AddOn, const TR7ID& MapId, const AnsiString& Default,
                AnsiString& Name) {
  // A failing host answer arrives here as an exception from the wrapper. An empty name that was
  // read successfully stays empty and does not become Default.
  try {
    TR7MapInfo info{};
    AddOn->GISDatabase().GetMapInfo(MapId, info);
    Name = info.Name.Text();
  } catch (...) {
    Name = Default;
  }
}
