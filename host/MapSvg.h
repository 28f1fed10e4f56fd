// A picture of the substitute host's map view as SVG: the objects of some layers, the view's
// rectangle, and what has been drawn over the view (each drawing one marker group).
#pragma once

#include "host/Host.h"
#include "host/ProjectData.h"

#include <string>
#include <vector>

struct TMapSvgOptions {
  // The layers whose objects are shown; empty: every layer of the project.
  std::vector<AnsiString> Layers;
  // The picture's width in pixels; the height follows the shown area.
  double Width = 800;
};

// The shown area is the view's rectangle, grown to hold every shown object and drawing, with a
// margin; map y runs up, so the picture is mirrored top to bottom. Texts go out in UTF-8.
std::string MapViewSvg(const TProjectData& project, const std::vector<THostDrawing>& drawings,
                       const TMapSvgOptions& options = {});
