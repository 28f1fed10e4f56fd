#include "host/ProjectFile.h"

#include "host/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
using namespace std::string_view_literals;

constexpr int32_t IdWidth = 15;
constexpr int32_t MapNameWidth = sizeof(TR7MapInfo::Name) - 1;
constexpr int32_t LayerNameWidth = sizeof(TR7LayerInfo::Name) - 1;

struct TCommandKindName {
  int32_t Kind;
  std::string_view Name;
};
constexpr TCommandKindName CommandKindNames[] = {
    {R7CmdMoveTo, "move"}, {R7CmdLineTo, "line"},       {R7CmdArcTo, "arc"},
    {R7CmdClose, "close"}, {R7CmdArcClose, "arcclose"}, {R7CmdNone, "none"},
};

// Reads a project in one pass over the text, checking every value on the way; the first
// problem ends the reading. What a value names (a shape's style, the current map and layer, the
// selection) may stand anywhere in the file, so those names are resolved at the end.
class TProjectReader {
  // Each id with the offset where it was first given. Hashed, so that every look-up costs O(1)
  // and reading stays linear in the size of the file. Places are offsets in the text, made
  // JSON pointers only for a message.
  using TIdPlaces = std::unordered_map<AnsiString, size_t>;

public:
  explicit TProjectReader(TJsonReader& reader) : R(reader) {}
  // Text (the reader's) is given back behind the objects read, in steps, its digest taken first;
  // the file at Path is read again, and must give the same digest, for a message that names a
  // place given back.
  TProjectReader(TJsonReader& reader, TTextBuffer& text, std::string path)
      : R(reader), FGivenBack(std::in_place, text), FPath(std::move(path)) {
    R.SetWholeText([this] { return TextAgain(); });
  }
  ~TProjectReader() {
    if (FGivenBack)
      R.SetWholeText({});
  }
  TProjectReader(const TProjectReader&) = delete;
  TProjectReader& operator=(const TProjectReader&) = delete;

  TProjectData Read() {
    TProjectData project;
    bool haveCurrentMap = false, haveCurrentLayer = false;
    size_t currentMapPlace = 0, currentLayerPlace = 0;
    std::vector<std::pair<AnsiString, size_t>> selection;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "styles"sv) {
        ForEach([&] { project.Styles.push_back(ReadStyle()); });
      } else if (name == "maps"sv) {
        ForEach([&] { project.Maps.push_back(ReadMap(project)); });
      } else if (name == "currentMap"sv) {
        currentMapPlace = R.ValueStart();
        project.CurrentMap = ReadText();
        haveCurrentMap = true;
      } else if (name == "currentLayer"sv) {
        currentLayerPlace = R.ValueStart();
        project.CurrentLayer = ReadText();
        haveCurrentLayer = true;
      } else if (name == "selection"sv) {
        ForEach([&] {
          const size_t place = R.ValueStart();
          selection.emplace_back(ReadText(), place);
        });
      } else if (name == "visibleRect"sv) {
        project.VisibleRect = ReadRect();
      } else {
        UnknownMember(name);
      }
    }
    R.Finish();

    for (const TStyleUse& use : FStyleUses)
      if (!FStyleIds.contains(use.Style))
        Refuse(use.Place, "no style " + Quoted(use.Style) + " in the project");
    if (haveCurrentMap && !FMapIds.contains(project.CurrentMap))
      Refuse(currentMapPlace, "no map " + Quoted(project.CurrentMap) + " in the project");
    if (haveCurrentLayer && !FLayerIds.contains(project.CurrentLayer))
      Refuse(currentLayerPlace, "no layer " + Quoted(project.CurrentLayer) + " in the project");
    TIdPlaces selected;
    for (const auto& [id, place] : selection) {
      if (!project.Objects.contains(id))
        Refuse(place, "no object " + Quoted(id) + " in the project");
      if (auto [first, added] = selected.emplace(id, place); !added)
        Refuse(place, "object " + Quoted(id) + " is selected twice (first at " +
                          R.PointerOf(first->second) + ")");
      project.Selection.push_back(id);
    }
    return project;
  }

private:
  // A shape's style, resolved once the whole file is read.
  struct TStyleUse {
    AnsiString Style;
    size_t Place;
  };

  [[noreturn]] void Refuse(size_t place, const std::string& problem) const {
    R.RefuseAt(place, problem);
  }

  std::string Problem(const std::string& pointer, const std::string& problem) const {
    return R.Prefix() + (pointer.empty() ? std::string("/") : pointer) + ": " + problem;
  }

  [[noreturn]] void UnknownMember(const std::string& name) const {
    R.Refuse("unknown member " + Quoted(Cp1251(name)));
  }

  // Reads every item of an array with Read.
  template <class TRead> void ForEach(TRead read) {
    R.BeginArray();
    while (R.NextItem())
      read();
  }

  // A text in code page 1251. The host hands its texts out up to their first NUL, so a text
  // that holds one would be read as another.
  AnsiString ReadText() {
    if (R.Peek() != TJsonType::String)
      R.Refuse("must be a string");
    AnsiString text;
    if (!ExactCp1251(R.ReadString(), text))
      R.Refuse("holds a character that code page 1251 lacks");
    if (text.find('\0') != AnsiString::npos)
      R.Refuse("holds a NUL character (\\u0000), which a text of the host cannot hold");
    return text;
  }

  AnsiString ReadName(size_t width) {
    AnsiString name = ReadText();
    if (name.size() > width)
      R.Refuse("a name has at most " + std::to_string(width) + " characters");
    return name;
  }

  // An id: 1 to 15 characters.
  AnsiString ReadIdText(size_t place) {
    AnsiString id = ReadText();
    if (id.empty())
      Refuse(place, "an id must not be empty");
    if (id.size() > static_cast<size_t>(IdWidth))
      Refuse(place,
             "id " + Quoted(id) + " is longer than " + std::to_string(IdWidth) + " characters");
    return id;
  }

  [[noreturn]] void RepeatedId(size_t place, const char* kind, const AnsiString& id,
                               size_t first) const {
    Refuse(place, std::string("repeated ") + kind + " id " + Quoted(id) + " (first at " +
                      R.PointerOf(first) + ")");
  }

  // An id not taken by another id of its kind.
  AnsiString ReadId(const char* kind, TIdPlaces& taken) {
    const size_t place = R.ValueStart();
    AnsiString id = ReadIdText(place);
    if (auto [first, added] = taken.emplace(id, place); !added)
      RepeatedId(place, kind, id, first->second);
    return id;
  }

  // An object's id takes its place among the project's objects at once, so that one look-up
  // both refuses a repeated id and finds where the object goes. Where an id was first given is
  // needed only for the message, and found then among the places of the ids read.
  TObjectData& ReadObjectId(TProjectData& project, TObjectData& object) {
    const size_t place = R.ValueStart();
    object.Id = ReadIdText(place);
    const auto [slot, added] = project.Objects.try_emplace(object.Id);
    if (!added)
      RepeatedId(place, "object", object.Id, FirstObjectIdPlace(object.Id, place));
    FObjectIdPlaces.push_back(place);
    return slot->second;
  }

  // Where Id was first given among the object ids read before the one at Place.
  size_t FirstObjectIdPlace(const AnsiString& id, size_t place) const {
    for (size_t first : FObjectIdPlaces) {
      TJsonReader again(R.WholeText(), R.Prefix(), first);
      if (AnsiString text; ExactCp1251(again.ReadString(), text) && text == id)
        return first;
    }
    return place;
  }

  // The whole text read again from the file, when it is the same as the one read; else empty.
  std::string_view TextAgain() {
    if (!FAgain) {
      FAgain.emplace();
      try {
        std::string again = ReadTextFile(FPath);
        TContentDigest now;
        now.Add(again);
        if (again.size() == R.Text().size() && now.Value() == FGivenBack->Digest().Value())
          FAgain = std::move(again);
      } catch (const EProjectFile&) {
      }
    }
    return *FAgain;
  }

  // Just after an object: refused when it lacks the member.
  void Require(bool present, const char* name) const {
    if (!present)
      R.Refuse("missing member " + Quoted(name));
  }

  double ReadNumber() {
    if (R.Peek() != TJsonType::Number)
      R.Refuse("must be a number");
    return R.ReadNumber().Value;
  }

  int32_t ReadInt32() {
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    const bool number = R.Peek() == TJsonType::Number;
    const TJsonNumber value = number ? R.ReadNumber() : TJsonNumber{};
    if (!number || !value.IsInteger || value.Integer < low || value.Integer > high)
      R.Refuse("must be a whole number from " + std::to_string(low) + " to " +
               std::to_string(high));
    return static_cast<int32_t>(value.Integer);
  }

  // An array of Count numbers into Out, or the problem with it: the array as a whole (Shape)
  // unless it has Count items, then its first item that is not a number. The value is read
  // whole either way.
  std::string ReadNumbers(size_t count, double* out, const std::string& shape) {
    if (R.Peek() != TJsonType::Array) {
      const std::string problem = Problem(R.Pointer(), shape);
      R.SkipValue();
      return problem;
    }
    size_t items = 0;
    std::string problem;
    R.BeginArray();
    while (R.NextItem()) {
      if (R.Peek() == TJsonType::Number) {
        const double value = R.ReadNumber().Value;
        if (items < count)
          out[items] = value;
      } else {
        if (problem.empty())
          problem = Problem(R.Pointer(), "must be a number");
        R.SkipValue();
      }
      ++items;
    }
    if (items != count)
      return Problem(R.Pointer(), shape);
    return problem;
  }

  TR7Rect ReadRect() {
    const size_t place = R.ValueStart();
    double v[4];
    if (const std::string problem =
            ReadNumbers(4, v, "a rectangle is an array of four numbers [x1, y1, x2, y2]");
        !problem.empty())
      throw EProjectFile(problem);
    const TR7Rect rect{v[0], v[1], v[2], v[3]};
    if (rect.X1 > rect.X2 || rect.Y1 > rect.Y2)
      Refuse(place, "the minimum corner comes first");
    return rect;
  }

  TStyleData ReadStyle() {
    TStyleData style;
    bool id = false, flags = false;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "id"sv) {
        style.Id = ReadId("style", FStyleIds);
        id = true;
      } else if (name == "flags"sv) {
        style.Flags = ReadInt32();
        flags = true;
      } else if (name == "minVertices"sv) {
        style.MinVertices = ReadInt32();
      } else if (name == "maxVertices"sv) {
        style.MaxVertices = ReadInt32();
      } else if (name == "elements"sv) {
        ForEach([&] { style.Elements.push_back(ReadElement()); });
      } else {
        UnknownMember(name);
      }
    }
    Require(id, "id");
    Require(flags, "flags");
    return style;
  }

  TStyleElementData ReadElement() {
    TStyleElementData element;
    bool field84 = false, field88 = false;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "field84"sv) {
        element.Field84 = ReadInt32();
        field84 = true;
      } else if (name == "field88"sv) {
        element.Field88 = ReadInt32();
        field88 = true;
      } else {
        UnknownMember(name);
      }
    }
    Require(field84, "field84");
    Require(field88, "field88");
    return element;
  }

  TMapData ReadMap(TProjectData& project) {
    TMapData map;
    bool id = false;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "id"sv) {
        map.Id = ReadId("map", FMapIds);
        id = true;
      } else if (name == "name"sv) {
        map.Name = ReadName(MapNameWidth);
      } else if (name == "layers"sv) {
        ForEach([&] { map.Layers.push_back(ReadLayer(project)); });
      } else {
        UnknownMember(name);
      }
    }
    Require(id, "id");
    return map;
  }

  TLayerData ReadLayer(TProjectData& project) {
    TLayerData layer;
    bool id = false;
    std::vector<TObjectData*> objects;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "id"sv) {
        layer.Id = ReadId("layer", FLayerIds);
        id = true;
      } else if (name == "name"sv) {
        layer.Name = ReadName(LayerNameWidth);
      } else if (name == "objects"sv) {
        // The array's bracket and all before it stay: the pointers of messages name its member.
        const size_t kept = R.ValueStart() + 1;
        ForEach([&] {
          objects.push_back(&ReadObject(project));
          if (FGivenBack)
            FGivenBack->Step(R, kept);
        });
      } else {
        UnknownMember(name);
      }
    }
    Require(id, "id");
    layer.Objects.reserve(objects.size());
    for (TObjectData* object : objects)
      layer.Objects.push_back(object->Id);
    return layer;
  }

  // The object in its place among the project's objects.
  TObjectData& ReadObject(TProjectData& project) {
    TObjectData object;
    TObjectData* slot = nullptr;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "id"sv) {
        slot = &ReadObjectId(project, object);
      } else if (name == "shapes"sv) {
        ForEach([&] { object.Shapes.push_back(ReadShape()); });
      } else {
        UnknownMember(name);
      }
    }
    Require(slot != nullptr, "id");
    *slot = std::move(object);
    return *slot;
  }

  TShapeData ReadShape() {
    TShapeData shape;
    bool style = false;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "style"sv) {
        const size_t stylePlace = R.ValueStart();
        shape.StyleId = ReadText();
        style = true;
        // Shapes in a row mostly share their style: the last one found needs no look-up.
        if (FKnownStyle.empty() || shape.StyleId != FKnownStyle) {
          if (FStyleIds.contains(shape.StyleId))
            FKnownStyle = shape.StyleId;
          else
            FStyleUses.push_back({shape.StyleId, stylePlace});
        }
      } else if (name == "commands"sv) {
        // Gathered in a list kept for the next shape, so each shape allocates once.
        FCommands.clear();
        ForEach([&] { FCommands.push_back(ReadCommand()); });
        shape.Commands = FCommands;
      } else {
        UnknownMember(name);
      }
    }
    Require(style, "style");
    return shape;
  }

  // The form that ProjectToJson writes, {"kind": K, "at": [x, y], "bulge": b} with the members
  // in that order, is read straight; any other form, and any problem, is left to the general
  // reading from the same place, which gives the same command or the same message.
  bool ReadPlainCommand(TCommandData& cmd) {
    const size_t start = R.Offset();
    const TCommandKindName* kind = nullptr;
    if (R.Take("{") && R.Take("\"kind\"") && R.Take(":"))
      for (const TCommandKindName& known : CommandKindNames)
        if (R.TakeQuoted(known.Name)) {
          kind = &known;
          break;
        }
    bool plain = kind != nullptr;
    cmd = TCommandData{};
    if (plain) {
      cmd.Kind = kind->Kind;
      if (cmd.HasPoint())
        plain = R.Take(",") && R.Take("\"at\"") && R.Take(":") && R.Take("[") &&
                R.TakeNumber(cmd.X) && R.Take(",") && R.TakeNumber(cmd.Y) && R.Take("]");
      if (plain && cmd.HasBulge())
        plain = R.Take(",") && R.Take("\"bulge\"") && R.Take(":") && R.TakeNumber(cmd.Bulge);
    }
    if (plain && R.Take("}"))
      return true;
    R.Rewind(start);
    return false;
  }

  // The members of a command may come in any order; they are checked once all are read, the
  // kind first.
  TCommandData ReadCommand() {
    TCommandData plain;
    if (ReadPlainCommand(plain))
      return plain;
    std::string kindName;
    bool kindIsText = false, haveKind = false, haveAt = false, haveBulge = false;
    size_t kindPlace = 0, atPlace = 0, bulgePlace = 0;
    double at[2] = {0, 0};
    std::string atProblem;
    bool bulgeIsNumber = false;
    double bulge = 0;
    R.BeginObject();
    std::string name;
    while (R.NextMember(name)) {
      if (name == "kind"sv) {
        haveKind = true;
        kindPlace = R.ValueStart();
        kindIsText = R.Peek() == TJsonType::String;
        if (kindIsText)
          kindName = R.ReadString();
        else
          R.SkipValue();
      } else if (name == "at"sv) {
        haveAt = true;
        atPlace = R.ValueStart();
        // Whether a point belongs here at all is decided by the kind.
        atProblem = ReadNumbers(2, at, "a point is an array of two numbers [x, y]");
      } else if (name == "bulge"sv) {
        haveBulge = true;
        bulgePlace = R.ValueStart();
        bulgeIsNumber = R.Peek() == TJsonType::Number;
        if (bulgeIsNumber)
          bulge = R.ReadNumber().Value;
        else
          R.SkipValue();
      } else {
        UnknownMember(name);
      }
    }
    Require(haveKind, "kind");
    if (!kindIsText)
      Refuse(kindPlace, "must be a string");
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
      Require(haveAt, "at");
      if (!atProblem.empty())
        throw EProjectFile(atProblem);
      cmd.X = at[0];
      cmd.Y = at[1];
    } else if (haveAt) {
      Refuse(atPlace, "a " + Quoted(std::string(kind->Name)) + " command takes no point");
    }
    if (cmd.HasBulge()) {
      Require(haveBulge, "bulge");
      if (!bulgeIsNumber)
        Refuse(bulgePlace, "must be a number");
      cmd.Bulge = bulge;
    } else if (haveBulge) {
      Refuse(bulgePlace, "a " + Quoted(std::string(kind->Name)) + " command takes no bulge");
    }
    return cmd;
  }

  TJsonReader& R;
  std::optional<TTextGivenBack> FGivenBack;
  std::string FPath;
  std::optional<std::string> FAgain;
  std::vector<TCommandData> FCommands;
  TIdPlaces FStyleIds, FMapIds, FLayerIds;
  // Where each object id was given, in the order read.
  std::vector<size_t> FObjectIdPlaces;
  std::vector<TStyleUse> FStyleUses;
  AnsiString FKnownStyle;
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
  const std::string_view name = CommandKindName(cmd.Kind);
  if (name.empty())
    RefuseToWrite("object " + Quoted(objectId) + " has a command of kind " +
                  std::to_string(cmd.Kind));
  ordered_json out;
  out["kind"] = std::string(name);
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

std::string_view CommandKindName(int32_t kind) {
  for (const TCommandKindName& known : CommandKindNames)
    if (known.Kind == kind)
      return known.Name;
  return {};
}

TProjectData ParseProject(std::string_view text, const std::string& where) {
  // The message is in code page 1251, the file name included.
  TJsonReader reader(text, where.empty() ? std::string() : Cp1251(where) + ": ");
  return TProjectReader(reader).Read();
}

TProjectData ParseProjectFile(TTextBuffer& text, const std::string& path) {
  const std::string prefix = Cp1251(path) + ": ";
  struct stat info {};
  if (path == StandardStream || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) != text.size())
    return ParseProject(text.View(), path);
  TJsonReader reader(text.View(), prefix);
  return TProjectReader(reader, text, path).Read();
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
