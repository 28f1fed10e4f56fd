// GeoJSON (RFC 7946) in and out of the substitute host: a FeatureCollection becomes one map with
// one layer of map objects, one object per feature, and a project edited by the checker's fixes
// is written back as the same collection. The mapping is described in the README, section
// "GeoJSON".
#pragma once

#include "host/JsonReader.h"
#include "host/ProjectData.h"
#include "host/ProjectFile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Ids of what a GeoJSON layer becomes.
inline constexpr const char* GeoJsonMapId = "map";
inline constexpr const char* GeoJsonLayerId = "layer";
inline constexpr const char* GeoJsonAreaStyle = "area";
inline constexpr const char* GeoJsonLineStyle = "line";
inline constexpr const char* GeoJsonPointStyle = "point";

// One feature of the file and the map object it became.
struct TGeoJsonFeature {
  // The feature's "id" as JSON text ("\"a7\"", "17"); empty when it has none.
  std::string SourceId;
  AnsiString ObjectId;
  // True when the object id is the feature's own; false when it was made up because the
  // feature's id is missing, longer than an object id can be, outside code page 1251, or taken.
  bool OwnId = false;
};

// The file as read, kept for writing the collection back.
struct TGeoJsonSource;

struct TGeoJsonProject {
  TProjectData Project;
  // In the order of the file.
  std::vector<TGeoJsonFeature> Features;
  std::shared_ptr<const TGeoJsonSource> Source;
};

// Reads a FeatureCollection whole, or raises EProjectFile naming the place (the line and column
// for text that is not JSON, else the JSON pointer of the value, and the feature's id where it
// has one). LayerName (UTF-8) names the map and its layer; Where, when given, begins the message.
// RereadPath, when given, is a file whose content Text is: it is kept open and read again for
// writing the collection back, in place of a copy of the text (a save refuses the file if it has
// changed meanwhile). Without it the collection keeps a copy of the text.
TGeoJsonProject ParseGeoJson(std::string_view text, const std::string& layerName,
                             const std::string& where = {}, const std::string& rereadPath = {});
// The same for a text in a buffer of its own, whose pages behind the features read are given back
// meanwhile (they then read as 0) when RereadPath is a file that can be read again.
TGeoJsonProject ParseGeoJson(TTextBuffer& text, const std::string& layerName,
                             const std::string& where = {}, const std::string& rereadPath = {});
// The layer is named after the file, without its folder and extension.
TGeoJsonProject ReadGeoJsonFile(const std::string& path);

// The collection read, with the objects of Project in place of its features: a feature whose
// object is gone is left out, a feature whose shapes are unchanged is written as it was read
// (every member, property and coordinate), and one whose shapes lost commands or shapes is
// written as it was read less the positions and geometry members it lost (and a box that may be
// stale). A change that is no such loss gets a geometry made from the shapes (two coordinates
// per position). Written in one pass in pieces to Sink; raises EProjectFile when the file read
// has changed since.
void WriteGeoJson(const TGeoJsonProject& loaded, const TProjectData& project,
                  const TTextSink& sink);
std::string GeoJsonOfProject(const TGeoJsonProject& loaded, const TProjectData& project);
// The file is replaced only by the whole collection (see WriteTextFile, also for Stop).
void WriteGeoJsonFile(const std::string& path, const TGeoJsonProject& loaded,
                      const TProjectData& project,
                      const volatile std::sig_atomic_t* stop = nullptr);
