// GEOS's validity test over a GeoJSON feature collection, the yardstick of bench/host-check.sh:
// each feature's geometry is handed as its text to GEOS's own GeoJSON reader and tested with
// GEOSisValid, one feature at a time. Prints the features read and those found invalid.
//
//   GeosCheckLayer FILE.geojson
#include "host/JsonReader.h"

#include <geos_c.h>

#include <cstdio>
#include <string>

namespace {

void Quiet(const char*, ...) {}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: GeosCheckLayer FILE.geojson\n");
    return 2;
  }
  GEOSContextHandle_t handle = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(handle, Quiet);
  GEOSContext_setErrorHandler_r(handle, Quiet);
  GEOSGeoJSONReader* geoJson = GEOSGeoJSONReader_create_r(handle);
  long features = 0, invalid = 0, unread = 0;
  try {
    // Read whole into memory, as orbisk-host reads its input.
    const std::string text = ReadTextFile(argv[1]);
    TJsonReader reader(text, std::string(argv[1]) + ": ");
    std::string name, geometry;
    reader.BeginObject();
    while (reader.NextMember(name)) {
      if (name != "features") {
        reader.SkipValue();
        continue;
      }
      reader.BeginArray();
      while (reader.NextItem()) {
        ++features;
        reader.BeginObject();
        while (reader.NextMember(name)) {
          if (name != "geometry") {
            reader.SkipValue();
            continue;
          }
          reader.Peek();
          const size_t start = reader.ValueStart();
          reader.SkipValue();
          geometry.assign(std::string_view(text).substr(start, reader.Offset() - start));
          GEOSGeometry* shape = GEOSGeoJSONReader_readGeometry_r(handle, geoJson, geometry.c_str());
          if (shape == nullptr) {
            ++unread;
            continue;
          }
          if (GEOSisValid_r(handle, shape) != 1)
            ++invalid;
          GEOSGeom_destroy_r(handle, shape);
        }
      }
    }
    reader.Finish();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", Cp1251ToUtf8(e.Message).c_str());
    return 2;
  }
  std::printf("%ld features, %ld invalid, %ld not read by GEOS\n", features, invalid, unread);
  GEOSGeoJSONReader_destroy_r(handle, geoJson);
  GEOS_finish_r(handle);
  return invalid > 0 ? 1 : 0;
}
