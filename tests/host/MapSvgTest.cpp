#include "host/MapSvg.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using C = TCommandData;

// Well formed as far as a picture needs: every tag closed in order, attribute values quoted.
bool WellFormed(const std::string& xml) {
  std::vector<std::string> open;
  size_t at = xml.find("?>");
  if (xml.rfind("<?xml", 0) != 0 || at == std::string::npos)
    return false;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const size_t end = xml.find('>', at);
    if (end == std::string::npos)
      return false;
    std::string tag = xml.substr(at + 1, end - at - 1);
    at = end + 1;
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0)
      return false;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1))
        return false;
      open.pop_back();
    } else if (tag.back() != '/') {
      open.push_back(tag.substr(0, tag.find(' ')));
    }
  }
  return open.empty();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TProjectData Village() {
  TProjectData project;
  project.AddStyle("area", 1);
  project.AddMap("M", "Map");
  project.AddLayer("M", "L1", "Plots");
  project.AddLayer("M", "L2", "Roads");
  project.AddObject("L1", "a&b")
      .Shapes.push_back(
          {"area",
           {C::MoveTo(0, 0), C::LineTo(10, 0), C::ArcTo(10, 10, 1), C::LineTo(0, 10), C::Close()}});
  project.AddObject("L1", Cp1251("дом")).Shapes.push_back({"area", {C::MoveTo(20, 0)}});
  project.AddObject("L2", "road")
      .Shapes.push_back(
          {"area", {C::MoveTo(0, 20), C::LineTo(1e300 * 1e300, 0), C::LineTo(30, 20)}});
  project.VisibleRect = {0, 0, 40, 40};
  return project;
}

TEST(MapSvg, ObjectsTheViewAndOneGroupPerMarker) {
  THostDrawing circle;
  circle.Pen.Color = 0x00FFFF00;
  circle.Commands = {C::MoveTo(9.5, 20), C::ArcTo(10.5, 20, 1), C::ArcTo(9.5, 20, 1)};
  THostDrawing segment;
  segment.Commands = {C::MoveTo(0, 0), C::LineTo(10, 10)};
  const std::string svg = MapViewSvg(Village(), {circle, segment}, {{}, 440});
  EXPECT_TRUE(WellFormed(svg)) << svg;
  EXPECT_EQ(Count(svg, "<g class=\"marker\""), 2u);
  EXPECT_EQ(Count(svg, "class=\"object\""), 3u);
  EXPECT_NE(svg.find("stroke=\"#00FFFF\""), std::string::npos);
  // The view of 40 by 40 plus a margin of 2 each side: 10 pixels a map unit, y mirrored.
  EXPECT_NE(svg.find("width=\"440.000\" height=\"440.000\""), std::string::npos);
  // The half circle bulges out to the right of the square's side, as on the map.
  EXPECT_NE(svg.find("d=\"M 20.000 420.000 L 120.000 420.000 A 50.000 50.000 0 0 0 120.000 "
                     "320.000 L 20.000 320.000 Z\""),
            std::string::npos)
      << svg;
  // Texts in UTF-8, escaped; a point that is not finite is left out of its path.
  EXPECT_NE(svg.find("data-id=\"a&amp;b\""), std::string::npos);
  EXPECT_NE(svg.find("data-id=\"дом\""), std::string::npos);
  EXPECT_NE(svg.find("d=\"M 20.000 220.000 L 320.000 220.000\""), std::string::npos);
}

TEST(MapSvg, OnlyTheLayersAsked) {
  const std::string svg = MapViewSvg(Village(), {}, {{"L2"}, 800});
  EXPECT_TRUE(WellFormed(svg));
  EXPECT_EQ(Count(svg, "class=\"object\""), 1u);
  EXPECT_NE(svg.find("data-id=\"road\""), std::string::npos);
  EXPECT_EQ(Count(svg, "<g class=\"marker\""), 0u);
}

TEST(MapSvg, AnEmptyProjectIsStillAPicture) {
  const std::string svg = MapViewSvg(TProjectData{}, {});
  EXPECT_TRUE(WellFormed(svg));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
}

} // namespace
