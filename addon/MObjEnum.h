// Between the host's map objects and the module's geometry: conversion of host points, commands
// and contours to the contour model and back, and the walk over map objects, their shapes and
// the shapes' styles, each step handed to a virtual operation.
#pragma once

#include "Libraries/DiZor/Contours.h"
#include "Libraries/DiZor/Geomet.h"
#include "addon/R7Addon.h"
#include "addon/R7AddonD.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Contour bridge. The host kind is the own kind plus one, and the host's 0 is the own ckNone.
// A command conversion writes the kind and exactly the fields that kind carries; every other
// field of the target keeps what it held.

void R7PointToDPoint(const TR7Point& Src, TDPoint& Dst);
void DPointToR7Point(const TDPoint& Src, TR7Point& Dst);
// A host kind outside 0 to 5 writes nothing at all, the kind included.
void R7CommandToComplexCommand(const TR7ContourCommand& Src, TComplexCommand& Dst);
// An own kind outside the enumeration writes nothing at all.
void ComplexCommandToR7Command(const TComplexCommand& Src, TR7ContourCommand& Dst);
// The host contours are taken as const references: the wrappers' calls change the host's
// contour, never the reference held.
// Appends every command of Contour to Dst, which is not emptied first.
void ContourToR7Contour(const TContour& Contour, const TR7Contour& Dst);
// Appends the host's commands, First then Next until one answers false, to Contour, which is not
// emptied first. A command of a kind outside 0 to 5 is appended as ckNone, so the command
// indexes stay those of the host contour.
void R7ContourToContour(const TR7Contour& Src, TContour& Contour);

// ---------------------------------------------------------------------------------------------
// Map-object walk. A walker is made for a list of ids, run once with Execute and freed by its
// maker. The walk catches nothing: a failing host call or an exception of an operation ends it
// at once, without EndObject for the object in hand.

class TTMObjectEnum : public TObject {
public:
  // AddOn is not owned; its host services are the walker's way to the host. The walker holds
  // its own reference to IDs.
  TTMObjectEnum(TR7CustomAddon* AddOn, const TR7IDsList& IDs);

  // ProcessObject for each id in order; nothing at all for an empty list.
  void Execute();

  TR7CustomAddon* AddOn() const { return FAddOn; }
  const TR7IDsList& IDs() const { return FIDs; }
  // The position in IDs of the object being walked.
  int32_t ObjectIndex() const { return FObjectIndex; }

protected:
  virtual void ProcessObject(const TR7ID& Id) = 0;

private:
  TR7IDsList FIDs;
  TR7CustomAddon* FAddOn;
  int32_t FObjectIndex = 0;
};

// Walks the shapes of each object: BeginObject, ProcessShape per shape, EndObject once (also for
// an object without shapes).
class TTMObjectShapeEnum : public TTMObjectEnum {
public:
  using TTMObjectEnum::TTMObjectEnum;

  // While a shape is handed on, its position in the object's shape list (every shape counts);
  // after an object, the number of its shapes.
  int32_t ShapeIndex() const { return FShapeIndex; }

protected:
  void ProcessObject(const TR7ID& Id) override;
  // StyleId holds at most 15 characters.
  virtual void ProcessShape(const TR7Contour& Contour, const TR7ID& StyleId) = 0;
  virtual void EndObject() {}
  virtual void BeginObject(int32_t /*ShapeCount*/) {}

private:
  int32_t FShapeIndex = 0;
};

// One style's description as the cache keeps it.
class TCacheStyleHolder : public TObject {
public:
  TCacheStyleHolder(int32_t MinVertices, int32_t MaxVertices, int32_t StyleFlags)
      : FMinVertices(MinVertices), FMaxVertices(MaxVertices), FStyleFlags(StyleFlags) {}

  int32_t MinVertices() const { return FMinVertices; }
  int32_t MaxVertices() const { return FMaxVertices; }
  int32_t StyleFlags() const { return FStyleFlags; }

private:
  int32_t FMinVertices;
  int32_t FMaxVertices;
  int32_t FStyleFlags;
};

// Passes on only the shapes whose style defines geometry (bit 0 of its flags). Style
// descriptions are read once per style id and walker; ids that differ only in letter case share
// one entry.
class TTMObjectShapeDefineGeometryEnumBase : public TTMObjectShapeEnum {
public:
  TTMObjectShapeDefineGeometryEnumBase(TR7CustomAddon* AddOn, const TR7IDsList& IDs);
  ~TTMObjectShapeDefineGeometryEnumBase() override;

  // The style's flags; MinVertices and MaxVertices := its limits.
  int32_t GetStyleInfo(const TR7ID& StyleId);

  // The limits of the style looked up last; MaxVertices 0 means no maximum.
  int32_t MinVertices() const { return FMinVertices; }
  int32_t MaxVertices() const { return FMaxVertices; }
  // Sorted; each line a style id, its object the owned TCacheStyleHolder.
  const TStringList& StyleCache() const { return *FStyleCache; }

protected:
  void ProcessShape(const TR7Contour& Contour, const TR7ID& StyleId) override;
  virtual void ProcessGeometryShape(const TR7Contour& Contour, const TR7ID& StyleId) = 0;

private:
  TStringList* FStyleCache;
  int32_t FMinVertices = 0;
  int32_t FMaxVertices = 0;
};

// Hands each geometry shape on with its style object, fetched anew for every shape.
class TTMObjectShapeDefineGeometryEnum : public TTMObjectShapeDefineGeometryEnumBase {
public:
  using TTMObjectShapeDefineGeometryEnumBase::TTMObjectShapeDefineGeometryEnumBase;

protected:
  void ProcessGeometryShape(const TR7Contour& Contour, const TR7ID& StyleId) override;
  // MinVertices and MaxVertices hold the limits of Style.
  virtual void ProcessStyledShape(const TR7Contour& Contour, const TR7Style& Style) = 0;
};

// ---------------------------------------------------------------------------------------------

// Name := the map's name as the host holds it; Default when reading it raises anything.
void GetMapName(TR7CustomAddon* AddOn, const TR7ID& MapId, const AnsiString& Default,
                AnsiString& Name);
