#include "checks/CheckObjectGraph.h"

#include "Libraries/DiZor/XLists.h"
#include "platform/rtl/SysUtils.h"

#include <array>

TCheckOptions CheckOptions;

const TGCheckingErrorKindInfo& GetCheckingErrorKindInfo(TGCheckingErrorKind kind) {
  static const std::array<TGCheckingErrorKindInfo, CheckingErrorKindCount> kinds = {{
      {ekNoShapes, Cp1251("Объект не содержит ни одной формы"), esError, &TCheckOptions::NoShapes},
      {ekEmptyShapes, Cp1251("Объект содержит пустые формы"), esError, &TCheckOptions::EmptyShapes},
      {ekAllShapesAreEmpty, Cp1251("Объект содержит только пустые формы"), esError,
       &TCheckOptions::AllShapesAreEmpty},
      {ekNoGeometryShapes,
       Cp1251("Объект не содержит форм со стилями, определяющими геометрию объекта"), esWarning,
       &TCheckOptions::NoGeometryShapes},
      {ekVertexMinExceed, Cp1251("Количество вершин в форме меньше, чем минимальное"), esWarning,
       &TCheckOptions::VertexMinExceed},
      {ekVertexMaxExceed, Cp1251("Количество вершин в форме больше, чем максимальное"), esWarning,
       &TCheckOptions::VertexMaxExceed},
      {ekSmallObject, Cp1251("Слишком маленький объект"), esError, &TCheckOptions::SmallObject},
      {ekOneCommand, Cp1251("В контуре всего одна команда"), esError, &TCheckOptions::OneCommand},
      {ekFirstCommandIsCloseBy, Cp1251("Первая команда замкнуть"), esError,
       &TCheckOptions::FirstCommandIsCloseBy},
      {ekSamePoints, Cp1251("Одинаковые точки"), esError, &TCheckOptions::SamePoints},
      {ekSelfIntersect, Cp1251("Самопересечение"), esError, &TCheckOptions::SelfIntersect},
      {ekNearPoints, Cp1251("Точки расположены слишком близко"), esWarning,
       &TCheckOptions::NearPoints},
      {ekTwoCloseByNeighbours, Cp1251("Две команды Замкнуть идут подряд"), esError,
       &TCheckOptions::TwoCloseByNeighbours},
      {ekEdgeIsUsedTwice, Cp1251("Ребро обходится дважды"), esError,
       &TCheckOptions::EdgeIsUsedTwice},
      {ekDifferentSegments, Cp1251("Контур содержит разнородные сегменты"), esError,
       &TCheckOptions::DifferentSegments},
  }};
  if (kind < 1 || kind > CheckingErrorKindCount)
    throw Exception(Format("Invalid checking error kind %d", {static_cast<int>(kind)}));
  return kinds[kind - 1];
}

AnsiString ContourTypeText(TContourType type) {
  switch (type) {
  case ctPoint:
    return Cp1251("Точечный");
  case ctLinear:
    return Cp1251("Линейный");
  case ctArea:
    return Cp1251("Площадной");
  }
  return AnsiString();
}

TContourType GetContourType(const TContour& contour) {
  const int32_t count = contour.Count();
  if (count == 0)
    throw Exception(Cp1251("GetContourType: пустой контур"));
  if (count == 1)
    return ctPoint;
  TComplexCommand last;
  contour.GetCommand(count - 1, last);
  return last.Kind == ckCloseBy || last.Kind == ckArcCloseBy ? ctArea : ctLinear;
}

// ---------------------------------------------------------------------------------------------
// TErrorContour

TErrorContour* TErrorContour::CreateFromContour(const TContour& contour) {
  auto* part = new TErrorContour;
  try {
    part->FContour.Assign(&contour);
    part->UpdateType();
  } catch (...) {
    delete part;
    throw;
  }
  return part;
}

TErrorContour* TErrorContour::CreateCopy(const TErrorContour& source) {
  auto* part = new TErrorContour;
  try {
    part->Assign(source);
  } catch (...) {
    delete part;
    throw;
  }
  return part;
}

void TErrorContour::Assign(const TErrorContour& source) {
  if (&source == this)
    return;
  FContourType = source.FContourType;
  FContour.Assign(&source.FContour);
}

TContourType TErrorContour::UpdateType() {
  FContourType = GetContourType(FContour);
  return FContourType;
}

// ---------------------------------------------------------------------------------------------
// TErrorContourList

void TErrorContourList::Assign(const TErrorContourList& source) {
  // Clearing first would free the very items to be copied.
  if (&source == this)
    return;
  Clear();
  for (int32_t i = 0; i < source.Count(); ++i) {
    TErrorContour* copy = TErrorContour::CreateCopy(*source.GetItem(i));
    try {
      Add(copy);
    } catch (...) {
      delete copy;
      throw;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TGCheckingError

TGCheckingError* TGCheckingError::CreateCopy(const TGCheckingError& source) {
  auto* error = new TGCheckingError;
  try {
    error->Assign(source);
  } catch (...) {
    delete error;
    throw;
  }
  return error;
}

void TGCheckingError::Assign(const TGCheckingError& source) {
  // The lists are cleared before they are refilled from the source.
  if (&source == this)
    return;
  FKind = source.FKind;
  FCommandIndex = source.FCommandIndex;
  FShapeIndex = source.FShapeIndex;
  FPoint = source.FPoint;
  FSegments[0] = source.FSegments[0];
  FSegments[1] = source.FSegments[1];
  FContourList.Assign(source.FContourList);
  FPointList.Clear();
  for (int32_t i = 0; i < source.FPointList.Count(); ++i) {
    TDPoint p;
    source.FPointList.GetItem(i, p);
    FPointList.Add(p);
  }
}

const TGSegment& TGCheckingError::Segments(int32_t index) const {
  CheckArrayIndex(index, 2);
  return FSegments[index];
}

void TGCheckingError::SetSegments(int32_t index, const TGSegment& segment) {
  CheckArrayIndex(index, 2);
  FSegments[index] = segment;
}
