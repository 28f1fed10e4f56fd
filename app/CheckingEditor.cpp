/*
 * Everything that shows a marker goes through Draw, so the three host events and the clearing
 * share one pen, one style and one pixel-to-unit scale. Clear leans on the second drawing to
 * erase, then lets the contours go, and the destructor ends in Clear. Detach empties the list and
 * drops the add-on, which turns that final Clear into a no-op.
 */
#include "app/CheckingEditor.h"

TR7DrawStyle MarkerStyle() {
  return TR7DrawStyle{0, MarkerColor, MarkerColor, 0};
}

TCheckingEditor::TCheckingEditor(TR7CustomAddon* AddOn)
    : FAddOn(AddOn), FConnection(AddOn->Connection()) {}

TCheckingEditor::~TCheckingEditor() {
  // A failing host must not stop the editor from going away.
  try {
    Clear();
  } catch (...) {
  }
}

void TCheckingEditor::AddContour(IR7Contour* Contour) {
  FMarkers.emplace_back(Contour);
}

void TCheckingEditor::Draw() {
  // Tested before the connection: Detach leaves FConnection as it was, and a null add-on cannot be
  // asked for its own.
  if (FAddOn == nullptr)
    return;
  // The view this editor was attached to went with its host; a later host's view never had it.
  if (FAddOn->Connection() != FConnection)
    RaiseNoHostInterface();
  const TR7MapView& view = FAddOn->MapView();
  TR7DrawPen pen{};
  pen.Kind = 0;
  pen.SetWidth(1.0);
  pen.SetPixelSize(view.GetPixelSize());
  pen.Color = MarkerColor;
  const double d = view.PixelsToUnits(MarkerPointPixels);
  pen.SetPointRadius(d);
  const TR7DrawStyle style = MarkerStyle();

  const size_t count = FMarkers.size();
  for (size_t i = 0; i < count; ++i) {
    const TR7Contour& marker = FMarkers[i];
    if (marker.CommandCount() != 1) {
      view.DrawContour(MarkerDrawMode, MarkerDrawFlag, pen, style, marker.Intf());
      continue;
    }
    TR7ContourCommand first{};
    marker.First(first);
    const TR7Point p = first.Point();
    // Two counter-clockwise half circles around the point.
    TR7Contour circle;
    FAddOn->MapObjects().NewContour(circle);
    TR7ContourCommand cmd{};
    cmd.Kind = R7CmdMoveTo;
    // For the point (100, 50) and d = 3 the path runs from (97, 50) to (103, 50) and back. The
    // second arc sets just its end point, relying on Kind and the bulge still standing in cmd.
    cmd.SetPoint(TR7Point{p.X - d, p.Y});
    circle.AddCommand(cmd);
    cmd.Kind = R7CmdArcTo;
    cmd.SetPoint(TR7Point{p.X + d, p.Y});
    cmd.SetBulge(1.0);
    circle.AddCommand(cmd);
    cmd.SetPoint(TR7Point{p.X - d, p.Y});
    circle.AddCommand(cmd);
    view.DrawContour(MarkerDrawMode, MarkerDrawFlag, pen, style, circle.Intf());
  }
}

void TCheckingEditor::Clear() {
  Draw();
  while (!FMarkers.empty()) {
    TR7Contour marker = std::move(FMarkers.back());
    FMarkers.pop_back();
  }
}

void TCheckingEditor::Detach() {
  FAddOn = nullptr;
  FMarkers.clear();
}

int32_t TCheckingEditor::GetOptions() {
  return CheckingEditorOptions;
}

void TCheckingEditor::Paint() {
  Draw();
}

void TCheckingEditor::PaintArea(const TR7EditorRecord&) {
  Draw();
}

void TCheckingEditor::Refresh() {
  Draw();
}
