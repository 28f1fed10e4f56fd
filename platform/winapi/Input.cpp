/*
 * Holds the pointer's position, the handle of the cursor shown and a table of cursors in one state
 * built at first use. The system cursors go into the table first, so their handles are fixed;
 * cursors loaded from a module's resources follow and can be destroyed, which the system ones
 * refuse. GetIconInfo turns a stored cursor into bitmaps, and WriteCursorResource produces the
 * bytes that LoadCursor reads.
 */
#include "platform/winapi/Input.h"

#include "platform/winapi/HandleTable.h"
#include "platform/winapi/Resources.h"

#include <cstring>
#include <string>

namespace {

struct TCursor {
  POINT HotSpot;
  TBitmapData Picture;
  TBitmapData Mask;
  // Set only by SystemCursor; it is what makes DestroyCursor refuse.
  bool System = false;
};

// System cursors get the handles 1 to 7 in the order of kSystemCursors; module
// cursors count on from there and are never reused.
constexpr const char* kSystemCursors[] = {IDC_ARROW,   IDC_IBEAM, IDC_WAIT, IDC_CROSS,
                                          IDC_SIZEALL, IDC_NO,    IDC_HAND};

struct TInputState {
  POINT CursorPos;
  THandleTable<TCursor> Cursors;
  HCURSOR Shown = 0;
};

// A plain 32 x 32 picture for a system cursor: a frame, the hot spot in the middle.
TCursor SystemCursor() {
  TCursor cursor;
  cursor.HotSpot = POINT{16, 16};
  cursor.System = true;
  for (TBitmapData* data : {&cursor.Picture, &cursor.Mask}) {
    data->Width = data->Height = 32;
    data->BitCount = 1;
    data->Palette = {RGB(0, 0, 0), RGB(255, 255, 255)};
    data->Pixels.assign(32 * 32, RGB(0, 0, 0));
  }
  return cursor;
}

// Never destroyed, like the window table: modules destroy their cursors at their own shut-down.
TInputState& State() {
  static TInputState* state = [] {
    auto* s = new TInputState;
    // Relies on a new table counting from 1: entry i gets handle i + 1, which LoadCursor returns
    // without looking into the table.
    for (size_t i = 0; i < std::size(kSystemCursors); ++i)
      s->Cursors.Add(SystemCursor());
    // Handle 1 is IDC_ARROW, the first name in the list.
    s->Shown = 1;
    return s;
  }();
  return *state;
}

// Low byte first whatever the machine: the bytes 44, 1, 0, 0 give 300. Each byte is widened before
// its shift, as an int could not hold a high byte moved up by 24.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// On false the cursor may be half filled; LoadCursor then drops it.
bool ReadCursorResource(const uint8_t* bytes, size_t size, TCursor& cursor) {
  constexpr size_t kHead = 8;
  if (bytes == nullptr || size < kHead)
    return false;
  cursor.HotSpot = POINT{bytes[0] | (bytes[1] << 8), bytes[2] | (bytes[3] << 8)};
  const size_t pictureSize = ReadU32(bytes + 4);
  // Size is at least 8 here, so the subtraction cannot wrap, while adding 8 to a huge picture size
  // might. The mask takes the rest: of 300 bytes with a picture of 200, 92 remain.
  if (pictureSize > size - kHead)
    return false;
  return ReadPackedDib(bytes + kHead, pictureSize, cursor.Picture) &&
         ReadPackedDib(bytes + kHead + pictureSize, size - kHead - pictureSize, cursor.Mask);
}

} // namespace

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr)
    return FALSE;
  *point = State().CursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Points outside the screen sizes of GetSystemMetrics are kept as given.
  State().CursorPos = POINT{x, y};
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN:
    return 1024;
  case SM_CYSCREEN:
    return 768;
  case SM_CXCURSOR:
  case SM_CYCURSOR:
    return 32;
  default:
    return 0;
  }
}

HCURSOR LoadCursor(HMODULE module, const char* name) {
  if (name == nullptr)
    return 0;
  auto& state = State();
  if (module == nullptr) {
    for (size_t i = 0; i < std::size(kSystemCursors); ++i)
      if (std::strcmp(kSystemCursors[i], name) == 0)
        return static_cast<HCURSOR>(i + 1);
    return 0;
  }
  HRSRC resource = FindResource(module, name, RT_CURSOR);
  TCursor cursor;
  // The size and the bytes are asked for only once a resource is found; a null pointer to the
  // bytes is turned down by ReadCursorResource.
  if (resource == nullptr ||
      !ReadCursorResource(static_cast<const uint8_t*>(LoadResource(module, resource)),
                          SizeofResource(module, resource), cursor))
    return 0;
  return state.Cursors.Add(std::move(cursor));
}

BOOL DestroyCursor(HCURSOR cursor) {
  const TCursor* found = State().Cursors.Find(cursor);
  if (found == nullptr || found->System)
    return FALSE;
  State().Cursors.Erase(cursor);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto& state = State();
  const HCURSOR previous = state.Shown;
  // Stored as given, without a look-up, so GetCursor returns exactly what was set, 0 included.
  state.Shown = cursor;
  return previous;
}

HCURSOR GetCursor() {
  return State().Shown;
}

BOOL GetIconInfo(HCURSOR cursor, ICONINFO* info) {
  const TCursor* found = State().Cursors.Find(cursor);
  if (found == nullptr || info == nullptr)
    return FALSE;
  info->fIcon = FALSE;
  info->xHotspot = static_cast<DWORD>(found->HotSpot.x);
  info->yHotspot = static_cast<DWORD>(found->HotSpot.y);
  // Each call makes a new pair, so two calls leave four bitmaps to delete.
  info->hbmColor = CreateBitmapFromData(found->Picture);
  info->hbmMask = CreateBitmapFromData(found->Mask);
  return TRUE;
}

std::vector<uint8_t> WriteCursorResource(POINT hotSpot, const TBitmapData& picture,
                                         const TBitmapData& mask) {
  const std::vector<uint8_t> pictureBytes = WritePackedDib(picture);
  const std::vector<uint8_t> maskBytes = WritePackedDib(mask);
  const auto size = static_cast<uint32_t>(pictureBytes.size());
  // Must mirror ReadCursorResource: low byte first, so a hot spot at 300 is written as 44, 1. Only
  // the low 16 bits of a coordinate are kept.
  std::vector<uint8_t> out = {
      static_cast<uint8_t>(hotSpot.x),  static_cast<uint8_t>(hotSpot.x >> 8),
      static_cast<uint8_t>(hotSpot.y),  static_cast<uint8_t>(hotSpot.y >> 8),
      static_cast<uint8_t>(size),       static_cast<uint8_t>(size >> 8),
      static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  out.insert(out.end(), pictureBytes.begin(), pictureBytes.end());
  out.insert(out.end(), maskBytes.begin(), maskBytes.end());
  return out;
}
