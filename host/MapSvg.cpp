/*
 * Builds the SVG text in two passes over the same geometry. The first gathers the objects of the
 * wanted layers and grows one box over the view, those objects and the drawings. The second turns
 * each command list into path data through a picture fixed to that box. The box must be complete,
 * margin included, before the picture is made, because the picture copies it and derives its scale
 * and height from it once.
 */
#include "host/MapSvg.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The share of the shown area's larger side that is added around it.
constexpr double MarginShare = 0.05;

// A growing bounding rectangle. While Any is false the coordinates mean nothing.
struct TBox {
  bool Any = false;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

  // A rectangle with a NaN or infinite side is ignored whole, so one bad shape cannot spoil the
  // scale of the picture.
  void Include(const TR7Rect& r) {
    if (!std::isfinite(r.X1) || !std::isfinite(r.Y1) || !std::isfinite(r.X2) ||
        !std::isfinite(r.Y2))
      return;
    // The first rectangle replaces the zeros instead of merging with them; otherwise a map around
    // (5000, 5000) would be stretched back to the origin.
    if (!Any) {
      *this = TBox{true, r.X1, r.Y1, r.X2, r.Y2};
      return;
    }
    X1 = std::min(X1, r.X1);
    Y1 = std::min(Y1, r.Y1);
    X2 = std::max(X2, r.X2);
    Y2 = std::max(Y2, r.Y2);
  }
};

// Wraps the commands as the single shape of a temporary object, so drawings are measured by the
// same ObjectBounds as the project's objects.
void IncludeCommands(TBox& box, const std::vector<TCommandData>& commands) {
  TObjectData object;
  object.Shapes.push_back({"", commands});
  TR7Rect bounds;
  if (ObjectBounds(object, bounds))
    box.Include(bounds);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Covers text content and double-quoted attributes; an apostrophe needs no escape there. Bytes of
// multi-byte UTF-8 characters match none of the cases and pass unchanged.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// A host COLORREF (0x00BBGGRR) as "#RRGGBB".
std::string ColorText(int32_t color) {
  // Exactly "#", six digits and the terminator; the masks keep each part to two digits. 0x000000FF
  // gives "#FF0000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                (color >> 16) & 0xFF);
  return text;
}

// Map coordinates to picture coordinates.
class TPicture {
public:
  // One scale serves both axes, so shapes keep their proportions. The box must be wider than zero,
  // since its width is the divisor.
  TPicture(const TBox& box, double width) : FBox(box) {
    FScale = width / (box.X2 - box.X1);
    FWidth = width;
    FHeight = (box.Y2 - box.Y1) * FScale;
  }

  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  std::string Point(double x, double y) const {
    return Number((x - FBox.X1) * FScale) + " " + Number((FBox.Y2 - y) * FScale);
  }
  double Length(double mapLength) const { return mapLength * FScale; }

  // The commands as path data; commands without a usable point are left out.
  std::string Path(const std::vector<TCommandData>& commands) const {
    std::string d;
    bool open = false;
    double lastX = 0, lastY = 0, ringX = 0, ringY = 0;
    // Draws from the last point, so lastX and lastY may move on only after the call. An arc that
    // has no usable geometry becomes a straight line.
    auto arcTo = [&](double x, double y, double bulge) {
      TArcGeometry arc;
      if (!std::isfinite(bulge) || !ArcGeometry(lastX, lastY, x, y, bulge, arc)) {
        d += " L " + Point(x, y);
        return;
      }
      // A bulge beyond 1 is the larger arc. A positive one runs counter-clockwise on the map and
      // so in the picture, which in the picture's y-down coordinates is the negative direction
      // (sweep flag 0).
      const double radius = Length(arc.Radius);
      // A bulge of 0.5 gives the flags "0 0", and -2 gives "1 1".
      d += " A " + Number(radius) + " " + Number(radius) + " 0 " +
           (std::fabs(bulge) > 1 ? "1 " : "0 ") + (bulge > 0 ? "0 " : "1 ") + Point(x, y);
    };
    for (const TCommandData& cmd : commands) {
      // The next usable command then continues from the last point kept.
      if (cmd.HasPoint() && (!std::isfinite(cmd.X) || !std::isfinite(cmd.Y)))
        continue;
      // A path must begin with M, so the first point starts a ring even when its command is a line
      // or an arc.
      if (cmd.Kind == R7CmdMoveTo || (cmd.HasPoint() && !open)) {
        d += (d.empty() ? "M " : " M ") + Point(cmd.X, cmd.Y);
        ringX = lastX = cmd.X;
        ringY = lastY = cmd.Y;
        open = true;
        continue;
      }
      if (!open)
        continue;
      switch (cmd.Kind) {
      case R7CmdLineTo:
        d += " L " + Point(cmd.X, cmd.Y);
        break;
      case R7CmdArcTo:
        arcTo(cmd.X, cmd.Y, cmd.Bulge);
        break;
      case R7CmdClose:
        d += " Z";
        break;
      case R7CmdArcClose:
        arcTo(ringX, ringY, cmd.Bulge);
        d += " Z";
        break;
      default:
        continue;
      }
      // After a closing command SVG's current point is the ring's start, and the tracked point has
      // to follow it for a later arc to be computed from the right place.
      if (cmd.HasPoint()) {
        lastX = cmd.X;
        lastY = cmd.Y;
      } else {
        lastX = ringX;
        lastY = ringY;
      }
    }
    return d;
  }

private:
  TBox FBox;
  double FScale = 1;
  double FWidth = 0;
  double FHeight = 0;
};

} // namespace

std::string MapViewSvg(const TProjectData& project, const std::vector<THostDrawing>& drawings,
                       const TMapSvgOptions& options) {
  // Pointers into the project, in map, layer and object order, which is also the painting order.
  // Ids that the project does not know are passed over.
  std::vector<const TObjectData*> objects;
  for (const TMapData& map : project.Maps)
    for (const TLayerData& layer : map.Layers) {
      if (!options.Layers.empty() &&
          std::find(options.Layers.begin(), options.Layers.end(), layer.Id) == options.Layers.end())
        continue;
      for (const AnsiString& id : layer.Objects)
        if (const TObjectData* object = project.FindObject(id))
          objects.push_back(object);
    }

  TBox box;
  const TR7Rect& view = project.VisibleRect;
  const bool hasView = view.X2 > view.X1 && view.Y2 > view.Y1;
  if (hasView)
    box.Include(view);
  for (const TObjectData* object : objects) {
    TR7Rect bounds;
    if (ObjectBounds(*object, bounds))
      box.Include(bounds);
  }
  for (const THostDrawing& drawing : drawings)
    IncludeCommands(box, drawing.Commands);
  // With nothing to show, a unit square gives the picture an extent to scale.
  if (!box.Any)
    box = TBox{true, 0, 0, 1, 1};
  const double margin = std::max({box.X2 - box.X1, box.Y2 - box.Y1, 1e-9}) * MarginShare;
  // An area of 10 by 4 gets 0.5 on every side and becomes 11 by 5; at width 800 the height is
  // 363.636.
  box = TBox{true, box.X1 - margin, box.Y1 - margin, box.X2 + margin, box.Y2 + margin};
  const TPicture picture(box, options.Width > 0 ? options.Width : 800);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(picture.Width()) +
         "\" height=\"" + Number(picture.Height()) + "\" viewBox=\"0 0 " + Number(picture.Width()) +
         " " + Number(picture.Height()) + "\">\n";
  svg += "  <rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
  // An SVG rectangle is placed by its top left corner, which is X1 and Y2 on the map because y is
  // flipped. Length(1) is the scale itself.
  if (hasView)
    svg += "  <rect class=\"view\" x=\"" + Number((view.X1 - box.X1) * picture.Length(1)) +
           "\" y=\"" + Number((box.Y2 - view.Y2) * picture.Length(1)) + "\" width=\"" +
           Number(picture.Length(view.X2 - view.X1)) + "\" height=\"" +
           Number(picture.Length(view.Y2 - view.Y1)) +
           "\" fill=\"none\" stroke=\"#999999\" stroke-dasharray=\"6 4\"/>\n";
  svg += "  <g class=\"objects\" fill=\"#E8F0E0\" fill-opacity=\"0.6\" stroke=\"#405040\" "
         "stroke-width=\"1\" fill-rule=\"evenodd\">\n";
  for (const TObjectData* object : objects)
    for (size_t i = 0; i < object->Shapes.size(); ++i) {
      const std::string d = picture.Path(object->Shapes[i].Commands);
      if (d.empty())
        continue;
      // The shape number is its index in the object, so it stays true when an empty shape before
      // it was left out.
      svg += "    <path class=\"object\" data-id=\"" + Escaped(Cp1251ToUtf8(object->Id)) +
             "\" data-shape=\"" + std::to_string(i) + "\" d=\"" + d + "\"/>\n";
    }
  svg += "  </g>\n";
  for (size_t i = 0; i < drawings.size(); ++i) {
    const std::string d = picture.Path(drawings[i].Commands);
    // The group is written even without a path, so data-index matches the position in drawings.
    // Coming after the objects, markers are painted over them.
    svg += "  <g class=\"marker\" data-index=\"" + std::to_string(i) +
           "\" fill=\"none\" stroke=\"" + ColorText(drawings[i].Pen.Color) +
           "\" stroke-width=\"2.5\">";
    if (!d.empty())
      svg += "<path d=\"" + d + "\"/>";
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}
