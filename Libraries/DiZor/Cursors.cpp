/*
 * Loads cursors by name from the module's resources into the table of Screen, which must exist by
 * then. AddCursors hands out consecutive indexes from the shared NextCursor, and
 * CursorsInitialization then replaces single entries.
 */
#include "Libraries/DiZor/Cursors.h"

#include "platform/rtl/ModuleInstance.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/Input.h"

int32_t NextCursor = 1;

namespace {

// In index order from 1.
constexpr const char* kCursorNames[] = {
    "CR_CROSS_PLUS",  "CR_CROSS_MINUS",      "CR_HAND",          "CR_FIGURE_COPY",
    "CR_ARROW_FRAME", "CR_ARROW_FRAME_PLUS", "CR_FIGURE_SELECT", "CR_ARROW_VERTEX",
    "CR_FIGURE_MOVE", "CR_VERTEX",           "CR_VERTEX_MOVE",   "CR_ARROW_CONNECTIONPOINT",
    "CR_CROSS_ARC",   "CR_CROSS_CURVE",      "CR_CROSS_ELLIPSE", "CR_CROSS_LINE",
    "CR_CROSS_RECT",  "CR_CROSS_STAMP",      "CR_CROSS_TEXT",    "CR_ORTO_ROTATE",
    "CR_ROTATE_EX",   "CR_ROTATE_CENTER",    "FIND_OBJECT"};

constexpr int32_t kHandIndex = 3;

} // namespace

int32_t AddCursors(std::span<const char* const> names) {
  const int32_t first = NextCursor;
  for (size_t i = 0; i < names.size(); ++i)
    Screen->SetCursors(first + static_cast<int32_t>(i), LoadCursor(HInstance(), names[i]));
  // Moves on by the full number of names, loaded or not: 23 names from 1 leave 24.
  NextCursor += static_cast<int32_t>(names.size());
  return first;
}

void CursorsInitialization() {
  AddCursors(kCursorNames);
  Screen->SetCursors(crCross, LoadCursor(HInstance(), "CR_CROSS"));
  // Replaces "CR_HAND", the third name, which sits at index 3 as long as NextCursor was 1 when the
  // list was added.
  Screen->SetCursors(kHandIndex, LoadCursor(nullptr, IDC_HAND));
  Screen->SetCursors(crHandPoint, LoadCursor(nullptr, IDC_HAND));
}

void CursorsFinalization() {}
