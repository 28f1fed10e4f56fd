#include "host/ProjectFile.h"

#include "host/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

constexpr int32_t IdWidth = 15;
constexpr int32_t MapNameWidth = sizeof(TR7MapInfo::Name) - 1;
constexpr int32_t LayerNameWidth = sizeof(TR7LayerInfo::Name) - 1;

struct TCommandKindName {
  int32_t Kind;
  const char* Name;
};
constexpr TCommandKindName CommandKindNames[] = {
    {R7CmdMoveTo, "move"}, {R7CmdLineTo, "line"},       {R7CmdArcTo, "arc"},
    {R7CmdClose, "close"}, {R7CmdArcClose, "arcclose"}, {R7CmdNone, "none"},
};

// Reads the JSON tree into a project, checking every value on the way; the first problem ends
// the reading.
class TProjectReader {
  // Each id with the place where it was first given. Hashed, so that every look-up (a shape's
  // style, a selected object) costs O(1) and reading stays linear in the size of the file.
  using TIdPlaces = std::unordered_map<AnsiString, std::string>;

public:
  TProjectData Read(const json& root) {
    TProjectData project;
    RequireObject(root, "");
    CheckMembers(root, "",
                 {"styles", "maps", "currentMap", "currentLayer", "selection", "visibleRect"});
    // Styles first: shapes name them, wherever they stand in the file.
    ForEach(root, "styles", "", [&](const json& style, const std::string& place) {
      project.Styles.push_back(ReadStyle(style, place));
    });
    ForEach(root, "maps", "", [&](const json& map, const std::string& place) {
      project.Maps.push_back(ReadMap(map, place, project));
    });
    if (root.contains("currentMap")) {
      const std::string place = "/currentMap";
      project.CurrentMap = ReadText(root["currentMap"], place);
      if (!FMapIds.contains(project.CurrentMap))
        Refuse(place, "no map " + Quoted(project.CurrentMap) + " in the project");
    }
    if (root.contains("currentLayer")) {
      const std::string place = "/currentLayer";
      project.CurrentLayer = ReadText(root["currentLayer"], place);
      if (!FLayerIds.contains(project.CurrentLayer))
        Refuse(place, "no layer " + Quoted(project.CurrentLayer) + " in the project");
    }
    TIdPlaces selected;
    ForEach(root, "selection", "", [&](const json& value, const std::string& place) {
      const AnsiString id = ReadText(value, place);
      if (!FObjectIds.contains(id))
        Refuse(place, "no object " + Quoted(id) + " in the project");
      if (auto [first, added] = selected.emplace(id, place); !added)
        Refuse(place,
               "object " + Quoted(id) + " is selected twice (first at " + first->second + ")");
      project.Selection.push_back(id);
    });
    if (root.contains("visibleRect"))
      project.VisibleRect = ReadRect(root["visibleRect"], "/visibleRect");
    return project;
  }

private:
  [[noreturn]] static void Refuse(const std::string& place, const std::string& problem) {
    throw EProjectFile((place.empty() ? std::string("/") : place) + ": " + problem);
  }

  static void RequireObject(const json& value, const std::string& place) {
    if (!value.is_object())
      Refuse(place, "must be an object");
  }

  static void CheckMembers(const json& object, const std::string& place,
                           std::initializer_list<const char*> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      for (const char* name : allowed)
        known = known || it.key() == name;
      if (!known) {
        const AnsiString name = Cp1251(it.key());
        Refuse(place + "/" + PointerToken(name), "unknown member " + Quoted(name));
      }
    }
  }

  static const json& Required(const json& object, const char* name, const std::string& place) {
    if (!object.contains(name))
      Refuse(place, "missing member " + Quoted(name));
    return object[name];
  }

  // Calls Read for every item of the optional array member Name.
  template <class TRead>
  static void ForEach(const json& object, const char* name, const std::string& place, TRead read) {
    if (!object.contains(name))
      return;
    const std::string arrayPlace = place + "/" + name;
    const json& array = object[name];
    if (!array.is_array())
      Refuse(arrayPlace, "must be an array");
    for (size_t i = 0; i < array.size(); ++i)
      read(array[i], arrayPlace + "/" + std::to_string(i));
  }

  // A text in code page 1251.
  static AnsiString ReadText(const json& value, const std::string& place) {
    if (!value.is_string())
      Refuse(place, "must be a string");
    const std::string& utf8 = value.get_ref<const std::string&>();
    AnsiString text = Cp1251(utf8);
    if (Cp1251ToUtf8(text) != utf8)
      Refuse(place, "holds a character that code page 1251 lacks");
    return text;
  }

  static AnsiString ReadName(const json& object, const std::string& place, int32_t width) {
    if (!object.contains("name"))
      return {};
    AnsiString name = ReadText(object["name"], place + "/name");
    if (name.size() > static_cast<size_t>(width))
      Refuse(place + "/name", "a name has at most " + std::to_string(width) + " characters");
    return name;
  }

  // The member "id": 1 to 15 characters, not taken by another id of its kind.
  static AnsiString ReadId(const json& object, const std::string& place, const char* kind,
                           TIdPlaces& taken) {
    const std::string idPlace = place + "/id";
    const AnsiString id = ReadText(Required(object, "id", place), idPlace);
    if (id.empty())
      Refuse(idPlace, "an id must not be empty");
    if (id.size() > static_cast<size_t>(IdWidth))
      Refuse(idPlace,
             "id " + Quoted(id) + " is longer than " + std::to_string(IdWidth) + " characters");
    if (auto [first, added] = taken.emplace(id, idPlace); !added)
      Refuse(idPlace, std::string("repeated ") + kind + " id " + Quoted(id) + " (first at " +
                          first->second + ")");
    return id;
  }

  static double ReadNumber(const json& value, const std::string& place) {
    if (!value.is_number())
      Refuse(place, "must be a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
      Refuse(place, "number out of range");
    return number;
  }

  static int32_t ReadInt32(const json& value, const std::string& place) {
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    bool fits = false;
    if (value.is_number_unsigned())
      fits = value.get<uint64_t>() <= static_cast<uint64_t>(high);
    else if (value.is_number_integer())
      fits = value.get<int64_t>() >= low && value.get<int64_t>() <= high;
    if (!fits)
      Refuse(place,
             "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int32_t>(value.get<int64_t>());
  }

  static TR7Rect ReadRect(const json& value, const std::string& place) {
    if (!value.is_array() || value.size() != 4)
      Refuse(place, "a rectangle is an array of four numbers [x1, y1, x2, y2]");
    TR7Rect rect{ReadNumber(value[0], place + "/0"), ReadNumber(value[1], place + "/1"),
                 ReadNumber(value[2], place + "/2"), ReadNumber(value[3], place + "/3")};
    if (rect.X1 > rect.X2 || rect.Y1 > rect.Y2)
      Refuse(place, "the minimum corner comes first");
    return rect;
  }

  TStyleData ReadStyle(const json& value, const std::string& place) {
    RequireObject(value, place);
    CheckMembers(value, place, {"id", "flags", "minVertices", "maxVertices", "elements"});
    TStyleData style;
    style.Id = ReadId(value, place, "style", FStyleIds);
    style.Flags = ReadInt32(Required(value, "flags", place), place + "/flags");
    if (value.contains("minVertices"))
      style.MinVertices = ReadInt32(value["minVertices"], place + "/minVertices");
    if (value.contains("maxVertices"))
      style.MaxVertices = ReadInt32(value["maxVertices"], place + "/maxVertices");
    ForEach(value, "elements", place, [&](const json& element, const std::string& elementPlace) {
      RequireObject(element, elementPlace);
      CheckMembers(element, elementPlace, {"field84", "field88"});
      style.Elements.push_back(
          {ReadInt32(Required(element, "field84", elementPlace), elementPlace + "/field84"),
           ReadInt32(Required(element, "field88", elementPlace), elementPlace + "/field88")});
    });
    return style;
  }

  TMapData ReadMap(const json& value, const std::string& place, TProjectData& project) {
    RequireObject(value, place);
    CheckMembers(value, place, {"id", "name", "layers"});
    TMapData map;
    map.Id = ReadId(value, place, "map", FMapIds);
    map.Name = ReadName(value, place, MapNameWidth);
    ForEach(value, "layers", place, [&](const json& layer, const std::string& layerPlace) {
      map.Layers.push_back(ReadLayer(layer, layerPlace, project));
    });
    return map;
  }

  TLayerData ReadLayer(const json& value, const std::string& place, TProjectData& project) {
    RequireObject(value, place);
    CheckMembers(value, place, {"id", "name", "objects"});
    TLayerData layer;
    layer.Id = ReadId(value, place, "layer", FLayerIds);
    layer.Name = ReadName(value, place, LayerNameWidth);
    ForEach(value, "objects", place, [&](const json& object, const std::string& objectPlace) {
      TObjectData data = ReadObject(object, objectPlace);
      data.LayerId = layer.Id;
      layer.Objects.push_back(data.Id);
      project.Objects.emplace(data.Id, std::move(data));
    });
    return layer;
  }

  TObjectData ReadObject(const json& value, const std::string& place) {
    RequireObject(value, place);
    CheckMembers(value, place, {"id", "shapes"});
    TObjectData object;
    object.Id = ReadId(value, place, "object", FObjectIds);
    ForEach(value, "shapes", place, [&](const json& shape, const std::string& shapePlace) {
      object.Shapes.push_back(ReadShape(shape, shapePlace));
    });
    return object;
  }

  TShapeData ReadShape(const json& value, const std::string& place) {
    RequireObject(value, place);
    CheckMembers(value, place, {"style", "commands"});
    TShapeData shape;
    shape.StyleId = ReadText(Required(value, "style", place), place + "/style");
    if (!FStyleIds.contains(shape.StyleId))
      Refuse(place + "/style", "no style " + Quoted(shape.StyleId) + " in the project");
    ForEach(value, "commands", place, [&](const json& command, const std::string& commandPlace) {
      shape.Commands.push_back(ReadCommand(command, commandPlace));
    });
    return shape;
  }

  static TCommandData ReadCommand(const json& value, const std::string& place) {
    RequireObject(value, place);
    CheckMembers(value, place, {"kind", "at", "bulge"});
    const std::string kindPlace = place + "/kind";
    const json& kindValue = Required(value, "kind", place);
    if (!kindValue.is_string())
      Refuse(kindPlace, "must be a string");
    const std::string& kindName = kindValue.get_ref<const std::string&>();
    const TCommandKindName* kind = nullptr;
    for (const TCommandKindName& known : CommandKindNames)
      if (kindName == known.Name)
        kind = &known;
    if (kind == nullptr)
      Refuse(kindPlace, "unknown command kind " + Quoted(Cp1251(kindName)) +
                            " (move, line, arc, close, arcclose or none)");
    TCommandData cmd;
    cmd.Kind = kind->Kind;
    if (cmd.HasPoint()) {
      const std::string atPlace = place + "/at";
      const json& at = Required(value, "at", place);
      if (!at.is_array() || at.size() != 2)
        Refuse(atPlace, "a point is an array of two numbers [x, y]");
      cmd.X = ReadNumber(at[0], atPlace + "/0");
      cmd.Y = ReadNumber(at[1], atPlace + "/1");
    } else if (value.contains("at")) {
      Refuse(place + "/at", "a " + Quoted(kind->Name) + " command takes no point");
    }
    if (cmd.HasBulge())
      cmd.Bulge = ReadNumber(Required(value, "bulge", place), place + "/bulge");
    else if (value.contains("bulge"))
      Refuse(place + "/bulge", "a " + Quoted(kind->Name) + " command takes no bulge");
    return cmd;
  }

  TIdPlaces FStyleIds, FMapIds, FLayerIds, FObjectIds;
};

// ---------------------------------------------------------------------------------------------
// Writing: one line per style and per map object, the frame around them indented.

[[noreturn]] void RefuseToWrite(const std::string& problem) {
  throw EProjectFile("cannot be written: " + problem);
}

std::string Utf8(const AnsiString& text) {
  return Cp1251ToUtf8(text);
}

std::string TextJson(const AnsiString& text) {
  return json(Utf8(text)).dump();
}

double Finite(double value, const AnsiString& objectId) {
  if (!std::isfinite(value))
    RefuseToWrite("object " + Quoted(objectId) + " has a number that is not finite");
  return value;
}

ordered_json CommandJson(const TCommandData& cmd, const AnsiString& objectId) {
  ordered_json out;
  for (const TCommandKindName& known : CommandKindNames)
    if (known.Kind == cmd.Kind)
      out["kind"] = known.Name;
  if (out.empty())
    RefuseToWrite("object " + Quoted(objectId) + " has a command of kind " +
                  std::to_string(cmd.Kind));
  if (cmd.HasPoint())
    out["at"] = {Finite(cmd.X, objectId), Finite(cmd.Y, objectId)};
  if (cmd.HasBulge())
    out["bulge"] = Finite(cmd.Bulge, objectId);
  return out;
}

ordered_json ObjectJson(const TObjectData& object) {
  ordered_json out;
  out["id"] = Utf8(object.Id);
  ordered_json shapes = ordered_json::array();
  for (const TShapeData& shape : object.Shapes) {
    ordered_json commands = ordered_json::array();
    for (const TCommandData& cmd : shape.Commands)
      commands.push_back(CommandJson(cmd, object.Id));
    shapes.push_back({{"style", Utf8(shape.StyleId)}, {"commands", std::move(commands)}});
  }
  out["shapes"] = std::move(shapes);
  return out;
}

ordered_json StyleJson(const TStyleData& style) {
  ordered_json out;
  out["id"] = Utf8(style.Id);
  out["flags"] = style.Flags;
  out["minVertices"] = style.MinVertices;
  out["maxVertices"] = style.MaxVertices;
  ordered_json elements = ordered_json::array();
  for (const TStyleElementData& element : style.Elements)
    elements.push_back({{"field84", element.Field84}, {"field88", element.Field88}});
  out["elements"] = std::move(elements);
  return out;
}

// "[" + the items, one per line at Indent, + "]".
std::string ListJson(const std::vector<std::string>& items, const std::string& indent) {
  if (items.empty())
    return "[]";
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "\n" : ",\n") + indent + items[i];
  return out + "\n" + indent.substr(2) + "]";
}

std::string LayerJson(const TLayerData& layer, const TProjectData& project) {
  std::vector<std::string> objects;
  for (const AnsiString& id : layer.Objects) {
    const TObjectData* object = project.FindObject(id);
    if (object == nullptr)
      RefuseToWrite("layer " + Quoted(layer.Id) + " lists object " + Quoted(id) +
                    ", which the project lacks");
    objects.push_back(ObjectJson(*object).dump());
  }
  const std::string indent = "          ";
  return "{\n" + indent + "\"id\": " + TextJson(layer.Id) + ",\n" + indent +
         "\"name\": " + TextJson(layer.Name) + ",\n" + indent +
         "\"objects\": " + ListJson(objects, indent + "  ") + "\n        }";
}

std::string MapJson(const TMapData& map, const TProjectData& project) {
  std::vector<std::string> layers;
  for (const TLayerData& layer : map.Layers)
    layers.push_back(LayerJson(layer, project));
  const std::string indent = "      ";
  return "{\n" + indent + "\"id\": " + TextJson(map.Id) + ",\n" + indent +
         "\"name\": " + TextJson(map.Name) + ",\n" + indent +
         "\"layers\": " + ListJson(layers, indent + "  ") + "\n    }";
}

} // namespace

TProjectData ParseProject(std::string_view text, const std::string& where) {
  // The message is in code page 1251, the file name included.
  const std::string prefix = where.empty() ? std::string() : Cp1251(where) + ": ";
  const json root = ParseJsonText<json>(text, prefix);
  try {
    return TProjectReader().Read(root);
  } catch (const EProjectFile& e) {
    throw EProjectFile(prefix + e.Message);
  }
}

TProjectData ReadProjectFile(const std::string& path) {
  return ParseProject(ReadTextFile(path), path);
}

std::string ProjectToJson(const TProjectData& project) {
  std::vector<std::string> styles;
  for (const TStyleData& style : project.Styles)
    styles.push_back(StyleJson(style).dump());
  std::vector<std::string> maps;
  for (const TMapData& map : project.Maps)
    maps.push_back(MapJson(map, project));
  json selection = json::array();
  for (const AnsiString& id : project.Selection)
    selection.push_back(Utf8(id));
  const TR7Rect& r = project.VisibleRect;
  for (double v : {r.X1, r.Y1, r.X2, r.Y2})
    if (!std::isfinite(v))
      RefuseToWrite("the visible rectangle has a number that is not finite");

  std::string out = "{\n  \"styles\": " + ListJson(styles, "    ") + ",\n";
  out += "  \"maps\": " + ListJson(maps, "    ") + ",\n";
  if (!project.CurrentMap.empty())
    out += "  \"currentMap\": " + TextJson(project.CurrentMap) + ",\n";
  if (!project.CurrentLayer.empty())
    out += "  \"currentLayer\": " + TextJson(project.CurrentLayer) + ",\n";
  out += "  \"selection\": " + selection.dump() + ",\n";
  out += "  \"visibleRect\": " + json::array({r.X1, r.Y1, r.X2, r.Y2}).dump() + "\n}\n";

  // A project that the reader would refuse (an id of 16 characters, a shape whose style the
  // project lacks) or read as another one (an object that no layer lists) is not written.
  TProjectData back;
  try {
    back = ParseProject(out);
  } catch (const EProjectFile& e) {
    RefuseToWrite(e.Message);
  }
  if (!(back == project))
    RefuseToWrite("it would read back as another project (an object that no layer lists, or "
                  "that another layer lists)");
  return out;
}

void WriteProjectFile(const std::string& path, const TProjectData& project) {
  WriteTextFile(path, ProjectToJson(project));
}
