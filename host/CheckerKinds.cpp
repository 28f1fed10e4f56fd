/*
 * Holds one fixed table that ties each error kind's number to its switch name, node text, severity
 * and options-box caption, and finds entries in it by text or by name. Both searches go through
 * the table in order and return a pointer into it, or null when nothing matches.
 */
#include "host/CheckerKinds.h"

#include <algorithm>
#include <cctype>

const std::vector<TCheckerKind>& CheckerKinds() {
  // Built on the first call and kept until the program ends, so pointers to its entries stay
  // valid. Numbers start at 1, which leaves 0 free for nodes that are no error. Node text and box
  // caption are separate because both are matched exactly: for kind 8 they differ by one letter.
  static const std::vector<TCheckerKind> kinds = {
      {1, "NoShapes", "Объект не содержит ни одной формы", false,
       "Объект не содержит ни одной формы"},
      {2, "EmptyShapes", "Объект содержит пустые формы", false, "Объект содержит пустые формы"},
      {3, "AllShapesAreEmpty", "Объект содержит только пустые формы", false,
       "Объект содержит только пустые формы"},
      {4, "NoGeometryShapes", "Объект не содержит форм со стилями, определяющими геометрию объекта",
       true, "Объект не содержит форм со стилями, определяющими геометрию объекта"},
      {5, "VertexMinExceed", "Количество вершин в форме меньше, чем минимальное", true,
       "Количество вершин в форме меньше, чем минимальное"},
      {6, "VertexMaxExceed", "Количество вершин в форме больше, чем максимальное", true,
       "Количество вершин в форме больше, чем максимальное"},
      {7, "SmallObject", "Слишком маленький объект", false, "Слишком маленький объект"},
      {8, "OneCommand", "В контуре всего одна команда", false, "В контуре всего одна комманда"},
      {9, "FirstCommandIsCloseBy", "Первая команда замкнуть", false, "Первая команда замкнуть"},
      {10, "SamePoints", "Одинаковые точки", false, "Одинаковые точки"},
      {11, "SelfIntersect", "Самопересечение", false, "Самопересечение"},
      {12, "NearPoints", "Точки расположены слишком близко", true,
       "Точки расположены слишком близко"},
      {13, "TwoCloseByNeighbours", "Две команды Замкнуть идут подряд", false,
       "Две команды Замкнуть идут подряд"},
      {14, "EdgeIsUsedTwice", "Ребро обходится дважды", false, "Ребро обходится дважды"},
      {15, "DifferentSegments", "Контур содержит разнородные сегменты", false,
       "Контур содержит разнородные сегменты"},
  };
  return kinds;
}

// Compares whole texts byte for byte, so a node text that was cut or has anything added finds
// nothing.
const TCheckerKind* KindOfText(const std::string& text) {
  for (const TCheckerKind& kind : CheckerKinds())
    if (text == kind.Text)
      return &kind;
  return nullptr;
}

const TCheckerKind* KindOfName(const std::string& name) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  for (const TCheckerKind& kind : CheckerKinds())
    if (lower(name) == lower(kind.Name))
      return &kind;
  return nullptr;
}
