// The map editor of the checker window: holds the geometry of the selected error as host
// contours (markers) and draws them over the host's map view. A marker of one command is a
// point and is drawn as a small circle around it. Markers come off the view by being drawn a
// second time, so every Draw that shows them is matched by one that takes them off.
#pragma once

#include "addon/R7AddonD.h"
#include "addon/R7AddonImp.h"

#include <cstdint>
#include <vector>

// DrawContour's mode and flag for the markers; their roles are the host's.
constexpr int32_t MarkerDrawMode = 7;
constexpr int32_t MarkerDrawFlag = 1;
// Aqua as a COLORREF.
constexpr int32_t MarkerColor = 0x00FFFF00;
// The radius of a point's circle, in pixels.
constexpr int32_t MarkerPointPixels = 6;
// What GetOptions answers for an editor inside a library.
constexpr int32_t CheckingEditorOptions = 0x404;

class TCheckingEditor : public TR7CustomEditor {
public:
  // The add-on is not owned and must outlive the editor; it reaches the host. The editor belongs
  // to the add-on's current connection: once another one has begun, drawing raises.
  explicit TCheckingEditor(TR7CustomAddon* AddOn);
  // Clears (takes the markers off the view) first.
  ~TCheckingEditor() override;

  // Keeps a reference on the contour; draws nothing.
  void AddContour(IR7Contour* Contour);
  // Draws every marker once, asking the view for both scale values first, even with none. A
  // failing host call raises at once; markers not yet drawn stay undrawn.
  void Draw();
  // Draw, then lets go of the markers from the last to the first. A failing Draw keeps them.
  void Clear();
  // Forgets the markers without drawing and lets go of the add-on: for an editor that outlives
  // its host's connection. Drawing does nothing afterwards.
  void Detach();

  int32_t MarkerCount() const { return static_cast<int32_t>(FMarkers.size()); }
  // The add-on's connection the editor was made in.
  uint32_t Connection() const { return FConnection; }

  int32_t GetOptions() override;
  void Paint() override;
  void PaintArea(const TR7EditorRecord& Area) override;
  void Refresh() override;

private:
  TR7CustomAddon* FAddOn;
  uint32_t FConnection;
  std::vector<TR7Contour> FMarkers;
};

// The constant style record of every marker drawing.
TR7DrawStyle MarkerStyle();
