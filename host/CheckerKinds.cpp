/*
 * Keeps one constant table of the error kinds and finds its rows by node text or by switch name. A
 * lookup walks the table in kind order and returns a pointer into it, or null when nothing
 * matches. The checker's driver relies on the table both to recognize error nodes and to find the
 * boxes of the options dialog, so its strings must equal the window's own.
 */
#include "host/CheckerKinds.h"

#include <algorithm>
#include <cctype>

const std::vector<TCheckerKind>& CheckerKinds() {
  // Built on the first call and not changed afterwards, so pointers to its rows stay good. Kinds
  // run from 1 to 15, which leaves 0 to mean no error in a TReportNode. Text and BoxCaption are
  // separate because OneCommand has "команда" in its node and "комманда" at its box; giving both
  // one spelling would break one of the two searches.
  static const std::vector<TCheckerKind> kinds = {
      {1, "NoShapes", "Объект не содержит ни одной формы", false,
       "Объект не содержит ни одной формы", "the object has no shape at all", true},
      {2, "EmptyShapes", "Объект содержит пустые формы", false, "Объект содержит пустые формы",
       "some of the object's shapes have no commands", true},
      {3, "AllShapesAreEmpty", "Объект содержит только пустые формы", false,
       "Объект содержит только пустые формы", "every shape of the object has no commands", true},
      {4, "NoGeometryShapes", "Объект не содержит форм со стилями, определяющими геометрию объекта",
       true, "Объект не содержит форм со стилями, определяющими геометрию объекта",
       "no shape of the object has a style that defines its geometry", false},
      {5, "VertexMinExceed", "Количество вершин в форме меньше, чем минимальное", true,
       "Количество вершин в форме меньше, чем минимальное",
       "a shape has fewer vertices than its style's minimum", false},
      {6, "VertexMaxExceed", "Количество вершин в форме больше, чем максимальное", true,
       "Количество вершин в форме больше, чем максимальное",
       "a shape has more vertices than its style's maximum", false},
      {7, "SmallObject", "Слишком маленький объект", false, "Слишком маленький объект",
       "a contour spans less than 1e-8 units, too little to check", false},
      {8, "OneCommand", "В контуре всего одна команда", false, "В контуре всего одна комманда",
       "a contour of a single command", false},
      {9, "FirstCommandIsCloseBy", "Первая команда замкнуть", false, "Первая команда замкнуть",
       "a contour begins with a close", false},
      {10, "SamePoints", "Одинаковые точки", false, "Одинаковые точки",
       "a command repeats the point before it", true},
      {11, "SelfIntersect", "Самопересечение", false, "Самопересечение",
       "two edges of a contour cross or touch", false},
      {12, "NearPoints", "Точки расположены слишком близко", true,
       "Точки расположены слишком близко",
       "successive points lie within the near-points distance of each other", false},
      {13, "TwoCloseByNeighbours", "Две команды Замкнуть идут подряд", false,
       "Две команды Замкнуть идут подряд", "two closes follow each other", true},
      {14, "EdgeIsUsedTwice", "Ребро обходится дважды", false, "Ребро обходится дважды",
       "a contour walks an edge a second time", false},
      {15, "DifferentSegments", "Контур содержит разнородные сегменты", false,
       "Контур содержит разнородные сегменты",
       "a contour mixes parts of different types (points, lines, areas)", false},
  };
  return kinds;
}

// Compares whole strings byte for byte, so text from the window must be turned into UTF-8 first,
// as ItemText does; a text with anything added matches no kind.
const TCheckerKind* KindOfText(const std::string& text) {
  for (const TCheckerKind& kind : CheckerKinds())
    if (text == kind.Text)
      return &kind;
  return nullptr;
}

const TCheckerKind* KindOfName(const std::string& name) {
  // Works on a copy, so the caller's name and the table stay as they are: "samepoints" and
  // "SAMEPOINTS" both find SamePoints.
  auto lower = [](std::string s) {
    // The character passes through unsigned char because std::tolower is undefined for negative
    // values other than EOF, which bytes above 127 can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  for (const TCheckerKind& kind : CheckerKinds())
    if (lower(name) == lower(kind.Name))
      return &kind;
  return nullptr;
}

std::string KindNames(bool fixableOnly) {
  std::string names;
  // With fixableOnly the rows left are NoShapes, EmptyShapes, AllShapesAreEmpty, SamePoints and
  // TwoCloseByNeighbours. The separator goes before a name, and the list is empty only at the
  // first, so none leads or trails.
  for (const TCheckerKind& kind : CheckerKinds())
    if (kind.Fixable || !fixableOnly)
      names += (names.empty() ? "" : ", ") + std::string(kind.Name);
  return names;
}
