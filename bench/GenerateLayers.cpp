// Writes a large layer in both forms the host reads: a project file and a GeoJSON feature
// collection of the same objects. Each object is one ring of ten vertices on a grid; one object
// in a hundred has an error (its ring crosses itself, or it repeats a vertex).
//
//   GenerateLayers N OUT     writes OUT.json and OUT.geojson with N objects
#include "host/ProjectFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int RingVertices = 10;
constexpr int ErrorEvery = 100;

// The ring of object I: a circle of radius 4 in its own 10 by 10 cell.
std::vector<TCommandData> Ring(long i, long columns) {
  const double cx = 10.0 * static_cast<double>(i % columns) + 5;
  const double cy = 10.0 * static_cast<double>(i / columns) + 5;
  std::vector<TCommandData> ring;
  for (int k = 0; k < RingVertices; ++k) {
    const double a = 2 * std::numbers::pi * k / RingVertices;
    // Six decimals, as map coordinates usually come.
    const double x = std::round((cx + 4 * std::cos(a)) * 1e6) / 1e6;
    const double y = std::round((cy + 4 * std::sin(a)) * 1e6) / 1e6;
    ring.push_back(k == 0 ? TCommandData::MoveTo(x, y) : TCommandData::LineTo(x, y));
  }
  if (i % ErrorEvery == ErrorEvery - 1) {
    if ((i / ErrorEvery) % 2 == 0)
      // Two neighbours of a convex ring swapped: the edges 2-4 and 3-5 then cross once.
      std::swap(ring[3], ring[4]);
    else
      ring.insert(ring.begin() + 5, TCommandData::LineTo(ring[4].X, ring[4].Y));
  }
  ring.push_back(TCommandData::Close());
  return ring;
}

void WriteGeoJson(const std::string& path, const TProjectData& project) {
  std::ofstream out(path, std::ios::binary);
  out << "{\"type\": \"FeatureCollection\", \"features\": [\n";
  char number[32];
  bool first = true;
  for (const AnsiString& id : project.Maps[0].Layers[0].Objects) {
    out << (first ? "" : ",\n") << "{\"type\": \"Feature\", \"id\": \"" << id
        << "\", \"properties\": {}, \"geometry\": {\"type\": \"Polygon\", \"coordinates\": [[";
    first = false;
    const std::vector<TCommandData>& ring = project.FindObject(id)->Shapes[0].Commands;
    for (size_t k = 0; k <= ring.size() - 1; ++k) {
      // The close repeats the first position.
      const TCommandData& p = k + 1 == ring.size() ? ring[0] : ring[k];
      std::snprintf(number, sizeof number, "%.15g", p.X);
      out << (k == 0 ? "[" : ", [") << number;
      std::snprintf(number, sizeof number, "%.15g", p.Y);
      out << ", " << number << "]";
    }
    out << "]]}}";
  }
  out << "\n]}\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::atol(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: GenerateLayers N OUT (writes OUT.json and OUT.geojson)\n");
    return 2;
  }
  const long n = std::atol(argv[1]);
  const long columns = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
  TProjectData project;
  project.AddStyle("area", 1, 3);
  project.AddMap("map", "Generated");
  project.AddLayer("map", "layer", "Generated");
  for (long i = 0; i < n; ++i)
    project.AddObject("layer", "o" + std::to_string(i + 1))
        .Shapes.push_back({"area", Ring(i, columns)});
  project.CurrentMap = "map";
  project.CurrentLayer = "layer";
  project.VisibleRect = {0, 0, 10.0 * columns, 10.0 * columns};
  try {
    WriteProjectFile(std::string(argv[2]) + ".json", project);
    WriteGeoJson(std::string(argv[2]) + ".geojson", project);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", Cp1251ToUtf8(e.Message).c_str());
    return 2;
  }
  return 0;
}
