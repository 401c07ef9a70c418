// collider_layouts: the authoring command for collider layouts (docs/collider-layouts.md). It saves
// the layout of a collider base in a level scene, saves its inverse, applies a layout file to the
// scene file, prints a layout file and writes the layouts worked out from the shape meshes. It also
// saves, applies and prints lighting presets (docs/lighting-presets.md).
#include "constraints/ColliderGrid.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/Serializer.h"
#include "engine/render/Light.h"
#include "presentation/AssetsHolder.h"
#include "presentation/DirectionalLightMain.h"
#include "presentation/ExtraLightInner.h"
#include "presentation/LightsData.h"
#include "presentation/MovingPointLightScript.h"
#include "engine/NodePath.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "flow/Enums.h"
#include "flow/GameComponents.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs one command per call: main turns the arguments into Options, and the chosen command
// function returns the exit status. Helpers hand trouble back as an optional Failure, which the
// command prints through Fail. Scene commands read the file's text once and load it into a World
// of their own. The two commands that change a scene first alter the loaded components, then write
// the outcome as byte-range edits of the original text, found with SpanReader and PlaceOf and
// spliced by ApplyEdits. The edited text must load again and compare equal before WriteAtomically
// replaces the file.
constexpr const char* kUsage =
    "usage: collider_layouts --data-dir DIR [--content DIR] COMMAND ...\n"
    "  save SCENE NODE          save the layout of the collider base NODE under its shape's mesh name\n"
    "  save-inverse SCENE NODE  save its complement under the mesh name with \"_in\" made \"_out\"\n"
    "  apply SCENE NODE [NAME]  switch the cells of NODE as the layout file NAME says (default: the\n"
    "                           shape's mesh name) and write SCENE back\n"
    "  print NAME               print the layout file NAME\n"
    "  generate [NAME ...]      write the layouts worked out from the shape meshes (every shape when\n"
    "                           no NAME is given)\n"
    "  lights-save SCENE        save the scene's three marked lights as the lighting preset of its\n"
    "                           colour set (the AssetsHolder's colorSet)\n"
    "  lights-apply SCENE       put the preset of the scene's colour set onto its three lights and\n"
    "                           write SCENE back\n"
    "  lights-print SET         print the lighting preset of colour set SET (PURPLE, GRAY, ...)\n"
    "SCENE is a scene file; NODE is a node path in it as state dumps write them (\"Level/Side/Shape/\n"
    "CollidersBase\"). Layout files live in DIR/Resources/CollidersData, lighting presets in\n"
    "DIR/Resources/LightsData. --content is the folder\n"
    "with scenes/ and prefabs/ (default: the one holding SCENE's folder \"scenes\", else the game's).\n";

// Exit statuses.
constexpr int kOk = 0;
// The command was understood but could not be carried out, for example because a file is
// unreadable or a layout is missing.
constexpr int kRefused = 1;
// The command line itself is at fault: an unknown option, a wrong number of arguments, or a node,
// shape or colour set that does not exist.
constexpr int kBadArguments = 2;

// One line on standard error, and the status to exit with.
struct Failure {
  // Becomes the exit status of the process, so it is kRefused or kBadArguments, never kOk.
  int status;
  std::string message;
};

// Prints the message and returns the status, so a command can end with "return Fail(*f)". Helpers
// do not print; they return a Failure, and an empty optional means success.
int Fail(const Failure& f) {
  std::cerr << "collider_layouts: " << f.message << "\n";
  return f.status;
}

// What ParseOptions gathers. The first argument that is not an option becomes the command and the
// later ones its args, in order; an empty content means that ContentRootFor has to choose the
// folder.
struct Options {
  fs::path dataDir;
  fs::path content;
  std::string command;
  std::vector<std::string> args;
};

// Walks the arguments once, left to right. Options may stand before, between or after the command
// and its arguments, and a repeated option keeps its last value. On failure or help, o may be only
// partly filled.
std::optional<Failure> ParseOptions(const std::vector<std::string>& argv, Options& o, bool& help) {
  bool haveData = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // Help ends the parse at once, before the checks for a command and a data folder. Order
    // matters: "--help --bogus" shows the usage, while "--bogus --help" fails on the unknown
    // option.
    if (a == "--help" || a == "-h") {
      help = true;
      return std::nullopt;
    }
    // A bare "--" and anything with a single dash other than "-h" fall through and count as the
    // command or one of its arguments.
    if (a.rfind("--", 0) == 0 && a.size() > 2) {
      std::string flag = a, value;
      // Tells "--data-dir=" from "--data-dir". Both leave value empty here, but the first must be
      // reported as an empty value, while the second takes the next argument.
      bool inline_ = false;
      if (auto eq = a.find('='); eq != std::string::npos) {
        flag = a.substr(0, eq);
        value = a.substr(eq + 1);
        inline_ = true;
      }
      if (flag != "--data-dir" && flag != "--content") return Failure{kBadArguments, "unknown option " + flag};
      if (!inline_) {
        if (i + 1 >= argv.size()) return Failure{kBadArguments, flag + ": missing value"};
        // The next argument is taken whatever it looks like, even when it starts with "--"; the
        // increment keeps the loop from reading it a second time.
        value = argv[++i];
      }
      if (value.empty()) return Failure{kBadArguments, flag + ": empty value"};
      if (flag == "--data-dir") {
        o.dataDir = value;
        haveData = true;
      } else {
        o.content = value;
      }
      continue;
    }
    if (o.command.empty())
      o.command = a;
    else
      o.args.push_back(a);
  }
  if (o.command.empty())
    return Failure{kBadArguments,
                   "no command (save, save-inverse, apply, print, generate, lights-save, lights-apply, lights-print)"};
  // Required for every command, so it is checked here and the commands can use o.dataDir without
  // testing it.
  if (!haveData) return Failure{kBadArguments, "--data-dir: missing (the folder that holds Resources/CollidersData)"};
  return std::nullopt;
}

// Both bounds are inclusive. The argument shape is only the text shown after "expected". Commands
// call this first, so that indexing o.args afterwards stays in range.
std::optional<Failure> CheckArgCount(const Options& o, std::size_t min, std::size_t max, const char* shape) {
  if (o.args.size() < min || o.args.size() > max) return Failure{kBadArguments, o.command + ": expected " + shape};
  return std::nullopt;
}

// --- the scene, loaded without waking anything ---

struct LoadedScene {
  // Each loaded scene has its own World, so the second load that checks an edit cannot mix with
  // the first one or its log.
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  // Not owned: it refers to the scene that LoadScene created in world, so it must not be used
  // after this struct is gone.
  engine::Scene* scene = nullptr;
  std::string label;  // how messages name the file
};

// An explicit --content wins. Otherwise "game/scenes/a.json" gives "game", and a scene in a folder
// of another name gives the root built into the program.
fs::path ContentRootFor(const Options& o, const fs::path& scenePath) {
  if (!o.content.empty()) return o.content;
  // Made absolute first, so that a bare "a.json" given from inside the scenes folder still has a
  // parent folder whose name can be compared.
  const fs::path folder = fs::absolute(scenePath).parent_path();
  if (folder.filename() == "scenes") return folder.parent_path();
  return QT_CONTENT_DIR;
}

// Takes the text apart from the path, so the apply commands can load edited text that has not been
// written anywhere yet. The path then serves only as the label in messages.
std::optional<Failure> LoadScene(const fs::path& contentRoot, const fs::path& path, std::string_view text,
                                 LoadedScene& out) {
  const engine::SceneLoader loader(contentRoot);
  out.label = path.string();
  out.scene = &out.world->CreateHolderScene("authoring");
  std::string error;
  if (!loader.LoadSceneText(*out.world, *out.scene, text, out.label, error)) return Failure{kRefused, error};
  return std::nullopt;
}

std::optional<Failure> ReadFile(const fs::path& path, std::string& text) {
  // Binary mode keeps the bytes as they are in the file: SpanReader's offsets count them, and line
  // endings must come through an edit unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{kRefused, path.string() + ": cannot read"};
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return std::nullopt;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The "<=" keeps the empty part after a trailing slash: "A/" gives "A" and "", and an empty path
  // gives one empty part. The result therefore always has at least one part.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The node at a dump path among the scene's roots.
engine::Node* FindNode(const engine::Scene& scene, std::string_view path) {
  const std::vector<std::string> parts = SplitPath(path);
  // Refuses an empty path and a path with a leading slash, since both start with an empty part.
  if (parts.empty() || parts[0].empty()) return nullptr;
  engine::Node* node = engine::NthNamed(scene.Roots(), parts[0]);
  // Descends one level per part and stops at the first part that finds no node, which leaves node
  // null for the caller to report.
  for (std::size_t i = 1; node && i < parts.size(); ++i) node = engine::NthNamed(node->Children(), parts[i]);
  return node;
}

// How a dump path names `node` among its siblings: "Name", or "Name#n" from its second namesake on.
std::string PathPart(const engine::Node& node, const std::vector<std::unique_ptr<engine::Node>>& siblings) {
  int seen = 0;
  for (const auto& s : siblings) {
    // Compares addresses rather than names, so only namesakes standing before the node are
    // counted. Among siblings A, B, A the first A gives "A" and the last gives "A#2".
    if (s.get() == &node) break;
    if (s->Name() == node.Name()) ++seen;
  }
  return seen == 0 ? node.Name() : node.Name() + "#" + std::to_string(seen + 1);
}

// Both failures are argument errors, because the path came from the command line. When it
// succeeds, base is not null and belongs to the loaded scene, so loaded must outlive it.
std::optional<Failure> FindBase(const LoadedScene& loaded, const std::string& path, CollidersBaseScript*& base) {
  engine::Node* node = FindNode(*loaded.scene, path);
  if (!node) return Failure{kBadArguments, loaded.label + ": no node \"" + path + "\""};
  base = node->GetComponent<CollidersBaseScript>();
  if (!base) return Failure{kBadArguments, loaded.label + ": node \"" + path + "\" carries no CollidersBaseScript"};
  return std::nullopt;
}

// --- commands that save ---

int Save(const Options& o, bool inverse) {
  if (auto f = CheckArgCount(o, 2, 2, "SCENE NODE")) return Fail(*f);
  const fs::path scenePath = o.args[0];
  std::string text;
  if (auto f = ReadFile(scenePath, text)) return Fail(*f);
  LoadedScene loaded;
  if (auto f = LoadScene(ContentRootFor(o, scenePath), scenePath, text, loaded)) return Fail(*f);
  CollidersBaseScript* base = nullptr;
  if (auto f = FindBase(loaded, o.args[1], base)) return Fail(*f);
  // Remembers how long the world's log is, so that lines written while loading are not shown as
  // the outcome of the save.
  const std::size_t before = loaded.world->LogLines().size();
  const bool saved = inverse ? base->SerializeInvert(o.dataDir) : base->SerializeNormal(o.dataDir);
  const auto& lines = loaded.world->LogLines();
  // The serializer reports its reason through the log. The last line is used only if the call
  // added one; otherwise it would be an unrelated line from loading, or there might be none.
  if (!saved) return Fail({kRefused, lines.size() > before ? lines.back() : "the layout was not saved"});
  for (std::size_t i = before; i < lines.size(); ++i) std::cout << lines[i] << "\n";
  return kOk;
}

// --- print ---

int Print(const Options& o) {
  if (auto f = CheckArgCount(o, 1, 1, "NAME")) return Fail(*f);
  const std::string& name = o.args[0];
  const Serializer::LoadResult r = Serializer::Load(name, o.dataDir);
  if (!r.ok()) return Fail({kRefused, r.error});
  // A missing file is not a load error: Load can succeed with no data, so the two cases need
  // separate tests and messages.
  if (!r.data) return Fail({kRefused, Serializer::LayoutPath(o.dataDir, name).string() + ": no such layout file"});
  const std::vector<std::int32_t>& layout = *r.data;
  const auto on = std::count(layout.begin(), layout.end(), 1);
  std::cout << name << ": " << layout.size() << " cells, " << on << " on\n";
  if (layout.size() == static_cast<std::size_t>(ColliderGrid::kCellCount)) {
    // The grid seen from above: +z up, +x to the right.
    for (int row = ColliderGrid::kSide - 1; row >= 0; --row) {
      std::string line;
      for (int col = 0; col < ColliderGrid::kSide; ++col) {
        const std::int32_t v = layout[static_cast<std::size_t>(ColliderGrid::Index(row, col))];
        // Only 1 and 0 are proper cell values; anything else shows as "?" so that a bad file can
        // still be looked at.
        line += v == 1 ? '#' : v == 0 ? '.' : '?';
      }
      std::cout << line << "\n";
    }
    return kOk;
  }
  // A layout of another size has no known grid shape, so its raw numbers are printed kSide to a
  // line, the last line being shorter when they do not divide evenly.
  for (std::size_t i = 0; i < layout.size(); i += ColliderGrid::kSide) {
    std::string line;
    for (std::size_t k = i; k < layout.size() && k < i + ColliderGrid::kSide; ++k)
      line += (k > i ? " " : "") + std::to_string(layout[k]);
    std::cout << line << "\n";
  }
  return kOk;
}

// --- generate ---

int Generate(const Options& o) {
  std::vector<std::string> names = o.args;
  if (names.empty()) {
    // Walks the enum values 1 to 195, so a shape added with a higher value needs this bound
    // raised.
    for (int v = 1; v < 196; ++v) names.emplace_back(MeshTypeToName(static_cast<EMeshType>(v)));
  }
  // All names are checked before the first file is written, so a misspelt last name leaves the
  // data folder untouched. A failure in the second loop, however, leaves the layouts already
  // written in place.
  for (const std::string& name : names) {
    if (MeshTypeFromName(name) == EMeshType::NONE)
      return Fail({kBadArguments, "generate: \"" + name + "\" is not a shape name"});
  }
  for (const std::string& name : names) {
    const auto layout = ColliderGrid::ShapeLayout(name);
    if (!layout) return Fail({kRefused, "generate: no mesh for " + name});
    std::string error;
    if (!Serializer::Save(*layout, name, o.dataDir, error)) return Fail({kRefused, error});
    std::cout << "generated " << name << ": " << std::count(layout->begin(), layout->end(), 1) << " of "
              << layout->size() << " cells on\n";
  }
  return kOk;
}

// --- apply: editing the scene text in place ---

// A JSON value with the byte range it takes in the text, enough to edit the text in place.
struct JsonSpan {
  enum class Kind { Object, Array, String, Other };
  // Declared here and defined below because the types contain each other: a Member holds a
  // JsonSpan by value, so it needs the finished JsonSpan, while the vector here accepts the
  // unfinished Member.
  struct Member;
  // Other covers numbers, true, false and null. For these only the byte range is kept, and a
  // caller that needs the value reads it from the text.
  Kind kind = Kind::Other;
  // For strings, objects and arrays the range includes the quotes or brackets. In {"a": 1} the
  // object is [0, 8) and the value of "a" is [6, 7).
  std::size_t begin = 0, end = 0;  // [begin, end)
  std::vector<Member> members;     // objects, in file order
  std::vector<JsonSpan> items;     // arrays
  std::string text;                // strings, decoded

  // Returns null when the key is absent and also when this is not an object, as members is then
  // empty. The pointer leads into the tree, so the tree must stay alive and unchanged while it is
  // used.
  const JsonSpan* Find(std::string_view key) const;
};
struct JsonSpan::Member {
  std::string key;
  // The offset of the key's opening quote, which is where a new member can be put in front of this
  // one.
  std::size_t keyBegin = 0;
  JsonSpan value;
};

const JsonSpan* JsonSpan::Find(std::string_view key) const {
  // Duplicate keys: the last one is the one the loader saw.
  const JsonSpan* found = nullptr;
  for (const Member& m : members) {
    if (m.key == key) found = &m.value;
  }
  return found;
}

// Reads text that nlohmann::json has already accepted, so it only needs to find the ranges.
class SpanReader {
 public:
  // Only a view is kept, so the text must outlive the reader. The finished spans hold offsets and
  // decoded copies, and these offsets are meaningful only for this same text.
  explicit SpanReader(std::string_view text) : t_(text) {}
  JsonSpan Read() {
    Skip();
    return Value();
  }

 private:
  void Skip() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  // Writes a code point as one to four UTF-8 bytes, so decoded names compare equal to the names of
  // the loaded nodes. For example 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  unsigned Hex4() {
    unsigned v = 0;
    for (int i = 0; i < 4 && p_ < t_.size(); ++i, ++p_) {
      const char c = t_[p_];
      // Setting bit 0x20 turns "A" to "F" into lower case, so one subtraction serves both cases.
      // The digits are taken first, because they sort below the letters.
      v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  }
  // Expects p_ on the opening quote and leaves it just past the closing one. An escaped quote is
  // consumed together with its backslash, so it does not end the loop.
  std::string String() {
    std::string out;
    ++p_;  // the opening quote
    while (p_ < t_.size() && t_[p_] != '"') {
      if (t_[p_] != '\\') {
        out += t_[p_++];
        continue;
      }
      ++p_;
      const char e = p_ < t_.size() ? t_[p_++] : '\\';
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && p_ + 1 < t_.size() && t_[p_] == '\\' && t_[p_ + 1] == 'u') {
            p_ += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        // The remaining escapes, quote, backslash and slash, stand for themselves.
        default: out += e;
      }
    }
    ++p_;  // the closing quote
    return out;
  }
  // Expects p_ on the first byte of a value and leaves it just past the last one, which is what
  // makes end right. It calls itself for members and items, so recursion goes as deep as the JSON
  // is nested.
  JsonSpan Value() {
    JsonSpan v;
    v.begin = p_;
    const char c = p_ < t_.size() ? t_[p_] : '\0';
    if (c == '{') {
      v.kind = JsonSpan::Kind::Object;
      ++p_;
      Skip();
      while (p_ < t_.size() && t_[p_] != '}') {
        JsonSpan::Member m;
        m.keyBegin = p_;
        m.key = String();
        Skip();
        ++p_;  // ':'
        Skip();
        m.value = Value();
        v.members.push_back(std::move(m));
        Skip();
        if (p_ < t_.size() && t_[p_] == ',') ++p_;
        Skip();
      }
      ++p_;
    } else if (c == '[') {
      v.kind = JsonSpan::Kind::Array;
      ++p_;
      Skip();
      while (p_ < t_.size() && t_[p_] != ']') {
        v.items.push_back(Value());
        Skip();
        if (p_ < t_.size() && t_[p_] == ',') ++p_;
        Skip();
      }
      ++p_;
    } else if (c == '"') {
      v.kind = JsonSpan::Kind::String;
      v.text = String();
    } else {
      // A bare number or word has no closing mark, so it runs up to the next comma, bracket or
      // white space. Leaving those out keeps them in place when the value is replaced.
      while (p_ < t_.size() && t_[p_] != ',' && t_[p_] != '}' && t_[p_] != ']' && t_[p_] != ' ' && t_[p_] != '\t' &&
             t_[p_] != '\n' && t_[p_] != '\r')
        ++p_;
    }
    v.end = p_;
    return v;
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

struct Edit {
  // The offset refers to the original text, not to the text after earlier edits; a length of 0
  // makes the edit an insertion.
  std::size_t at = 0, length = 0;
  std::string text;
};

// Uses the JSON library for the quotes and escapes, so a node name containing a quote or backslash
// still makes a valid key.
std::string Quote(const std::string& s) { return nlohmann::json(s).dump(); }
const char* Flag(bool on) { return on ? "true" : "false"; }

// How members are laid out in an object: on lines of their own (with the last member's
// indentation) or on one line.
struct Layout {
  bool multiline = false;
  std::string indent;
};

Layout LayoutOf(std::string_view text, const JsonSpan& object) {
  Layout l;
  if (object.members.empty()) return l;
  const std::size_t firstKey = object.members.front().keyBegin;
  // Only the gap between the opening brace and the first key decides: a line break there means
  // that new members get lines of their own.
  l.multiline = text.substr(object.begin, firstKey - object.begin).find('\n') != std::string_view::npos;
  if (l.multiline) {
    const std::size_t lastKey = object.members.back().keyBegin;
    const std::size_t lineStart = text.rfind('\n', lastKey) + 1;
    l.indent = std::string(text.substr(lineStart, lastKey - lineStart));
  }
  return l;
}

// Appends members (each "\"key\": value") to `object`.
Edit AppendMembers(std::string_view text, const JsonSpan& object, const std::vector<std::string>& members) {
  std::string joined;
  if (object.members.empty()) {
    for (std::size_t i = 0; i < members.size(); ++i) joined += (i ? ", " : "") + members[i];
    // An empty object has no member to put a comma after, so the text goes directly behind the
    // opening brace.
    return {object.begin + 1, 0, joined};
  }
  const Layout l = LayoutOf(text, object);
  for (const std::string& m : members) joined += (l.multiline ? ",\n" + l.indent : std::string(", ")) + m;
  // Inserts right after the last value, before any white space and the closing brace, so the brace
  // keeps its line. For {"a": 1} the edit is ', "b": 2' at offset 7, giving {"a": 1, "b": 2}.
  return {object.members.back().value.end, 0, joined};
}

// Where a built node is written in the scene file: its own node object, or a path inside the
// prefab instance whose content it belongs to.
struct Place {
  const JsonSpan* node = nullptr;      // the node's own object in the file, or
  const JsonSpan* instance = nullptr;  // the instance object whose overrides reach it,
  std::string relPath;                 // by this path relative to the instance root
};

std::optional<Failure> PlaceOf(const JsonSpan& doc, const engine::Scene& scene, const engine::Node& target,
                               const std::string& label, Place& out) {
  // The way from the target up to its root, then reversed, so the walk can follow the built nodes
  // and the file's objects down together.
  std::vector<const engine::Node*> chain;
  for (const engine::Node* n = &target; n; n = n->Parent()) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  const auto cannot = [&](const std::string& why) {
    return Failure{kRefused, label + ": cannot find " + target.Name() + " in the file: " + why};
  };

  const JsonSpan* nodes = doc.Find("nodes");
  if (!nodes || nodes->kind != JsonSpan::Kind::Array) return cannot("no \"nodes\"");
  std::size_t rootIndex = 0;
  while (rootIndex < scene.Roots().size() && scene.Roots()[rootIndex].get() != chain[0]) ++rootIndex;
  // Roots and children are built in file order; a name that differs means the file was not read
  // the way this walk assumes.
  const auto sameName = [](const JsonSpan& object, const engine::Node& node) {
    const JsonSpan* name = object.Find("name");
    // An object without a name string passes, because there is nothing to compare; position alone
    // then decides.
    return !name || name->kind != JsonSpan::Kind::String || name->text == node.Name();
  };
  if (rootIndex >= nodes->items.size() || !sameName(nodes->items[rootIndex], *chain[0]))
    return cannot("the roots differ from the file's");
  Place place{&nodes->items[rootIndex], nullptr, ""};
  for (std::size_t step = 1; step < chain.size(); ++step) {
    const engine::Node& parent = *chain[step - 1];
    const engine::Node& child = *chain[step];
    const std::string part = PathPart(child, parent.Children());
    // Once inside an instance's prefab content there are no more objects in the scene file to
    // follow, so the rest of the walk only lengthens the path.
    if (place.instance) {
      place.relPath += "/" + part;
      continue;
    }
    std::size_t index = static_cast<std::size_t>(child.SiblingIndex());
    const JsonSpan* children = place.node->Find("children");
    const std::size_t written = children && children->kind == JsonSpan::Kind::Array ? children->items.size() : 0;
    if (place.node->Find("prefab")) {
      // An instance's children are its prefab's, then the ones the file adds.
      const std::size_t fromPrefab = parent.ChildCount() - written;
      if (index < fromPrefab) {
        // The path starts at the child, without the instance's own name: a CollidersBase under
        // Shape in the instance Side gives "Shape/CollidersBase".
        place = Place{nullptr, place.node, part};
        continue;
      }
      index -= fromPrefab;
    }
    if (index >= written || !sameName(children->items[index], child))
      return cannot("the children of " + parent.Name() + " differ from the file's");
    place.node = &children->items[index];
  }
  if (place.relPath.find(':') != std::string::npos) return cannot("a node name holds ':'");
  out = place;
  return std::nullopt;
}

// The edits that switch `cells` (node and wanted flag) as wanted.
std::optional<Failure> CellEdits(std::string_view text, const JsonSpan& doc, const engine::Scene& scene,
                                 const std::vector<std::pair<const engine::Node*, bool>>& cells,
                                 const std::string& label, std::vector<Edit>& edits) {
  // New override entries, gathered per instance so each instance gets one insertion.
  std::vector<std::pair<const JsonSpan*, std::vector<std::string>>> added;
  for (const auto& [cell, on] : cells) {
    Place place;
    if (auto f = PlaceOf(doc, scene, *cell, label, place)) return f;
    const JsonSpan* object = place.node;
    if (place.instance) {
      const JsonSpan* overrides = place.instance->Find("overrides");
      const JsonSpan* entry = overrides ? overrides->Find(place.relPath) : nullptr;
      // An override that already exists for the node is edited in place below; only a node without
      // one needs a new entry, and that waits in added.
      if (!entry) {
        auto it = std::find_if(added.begin(), added.end(), [&](auto& a) { return a.first == place.instance; });
        if (it == added.end()) it = added.insert(added.end(), {place.instance, {}});
        it->second.push_back(Quote(place.relPath) + ": {\"active\": " + Flag(on) + "}");
        continue;
      }
      object = entry;
    }
    if (const JsonSpan* active = object->Find("active")) {
      // Replaces just the old value, which leaves the key, the spacing and the other members as
      // they are.
      edits.push_back({active->begin, active->end - active->begin, Flag(on)});
    } else if (object->members.empty()) {
      edits.push_back({object->begin + 1, 0, std::string("\"active\": ") + Flag(on)});
    } else if (place.instance) {
      // An override entry: the flag goes first.
      edits.push_back({object->members.front().keyBegin, 0, std::string("\"active\": ") + Flag(on) + ", "});
    } else {
      // A node: the flag goes after its first member (its name, or its prefab).
      edits.push_back({object->members.front().value.end, 0, std::string(", \"active\": ") + Flag(on)});
    }
  }
  for (const auto& [instance, entries] : added) {
    if (const JsonSpan* overrides = instance->Find("overrides")) {
      edits.push_back(AppendMembers(text, *overrides, entries));
      continue;
    }
    // A new overrides object holds one entry a line (unless it has only one), indented from the
    // line the instance starts on.
    std::string body;
    // A single entry stays on one line as {"Shape/Cell": {"active": false}}; several are spread
    // over lines, two spaces deeper than the members around them.
    if (entries.size() > 1) {
      const Layout l = LayoutOf(text, *instance);
      std::string indent = l.indent;
      // An instance written on one line has no member indentation to copy, so the leading blanks
      // of the line it starts on are used.
      if (!l.multiline) {
        const std::size_t lineStart = text.rfind('\n', instance->begin) + 1;
        indent = std::string(text.substr(lineStart, text.find_first_not_of(" \t", lineStart) - lineStart));
      }
      for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? ",\n" : "\n") + indent + "  " + entries[i];
      body = "{" + body + "\n" + indent + "}";
    } else {
      body = "{" + entries[0] + "}";
    }
    edits.push_back(AppendMembers(text, *instance, {"\"overrides\": " + body}));
  }
  return std::nullopt;
}

// Takes the text by value, so the caller keeps the original for comparison. The edits must not
// overlap, as every offset was measured in the unedited text.
std::string ApplyEdits(std::string text, const std::vector<Edit>& edits) {
  // From the end backwards, so the offsets still to come stay valid; of two insertions at one
  // offset the later one goes in first, so they end up in the order given.
  std::vector<std::size_t> order(edits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices because the tie between equal offsets is settled by the order given. With edits
  // at 10 and 40, the one at 40 is applied first and cannot shift the one at 10.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return edits[a].at != edits[b].at ? edits[a].at > edits[b].at : a > b;
  });
  for (std::size_t i : order) text.replace(edits[i].at, edits[i].length, edits[i].text);
  return text;
}

// Writes a second file and renames it over the target, so a write that fails halfway leaves the
// old scene whole.
std::optional<Failure> WriteAtomically(const fs::path& path, const std::string& text) {
  fs::path tmp = path;
  // The temporary file stands beside the target because a rename cannot cross file systems. The
  // process id keeps two runs from writing to the same one.
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, since buffered bytes may only reach the disk here, and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      return Failure{kRefused, path.string() + ": cannot write"};
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return Failure{kRefused, path.string() + ": cannot replace: " + ec.message()};
  }
  return std::nullopt;
}

// Switches the cells in the loaded scene first and then writes only the cells that differ, so the
// rest of the file keeps its formatting.
int Apply(const Options& o) {
  if (auto f = CheckArgCount(o, 2, 3, "SCENE NODE [NAME]")) return Fail(*f);
  const fs::path scenePath = o.args[0];
  const std::string& nodePath = o.args[1];
  const fs::path contentRoot = ContentRootFor(o, scenePath);
  std::string text;
  if (auto f = ReadFile(scenePath, text)) return Fail(*f);
  LoadedScene loaded;
  if (auto f = LoadScene(contentRoot, scenePath, text, loaded)) return Fail(*f);
  CollidersBaseScript* base = nullptr;
  if (auto f = FindBase(loaded, nodePath, base)) return Fail(*f);

  std::string name;
  if (o.args.size() == 3) {
    name = o.args[2];
  } else {
    bool isBlock = false;
    if (!base->GetMeshName(name, isBlock))
      return Fail({kRefused, "the parent of " + nodePath + " carries no shape piece; name the layout"});
  }
  const Serializer::LoadResult r = Serializer::Load(name, o.dataDir);
  if (!r.ok()) return Fail({kRefused, r.error});
  if (!r.data) return Fail({kRefused, Serializer::LayoutPath(o.dataDir, name).string() + ": no such layout file"});
  // Taken before the switch; comparing it with the layout read afterwards gives the cells that
  // really changed.
  const std::vector<std::int32_t> before = base->GetLayout();
  if (!base->SetActiveColliders(*r.data)) return Fail({kRefused, loaded.world->LogLines().back()});
  // Read back from the component rather than taken from the file, so that it has the same form as
  // before and as the layout compared after reloading.
  const std::vector<std::int32_t> wanted = base->GetLayout();

  std::vector<std::pair<const engine::Node*, bool>> changed;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // Cell i of a layout is child i of the base node, so the order of the children must match the
    // order of the layout.
    if (wanted[i] != before[i]) changed.emplace_back(base->GetNode()->Child(i), wanted[i] == 1);
  }
  // A scene that already holds the layout is not rewritten; the message then reports 0 cells
  // switched and the command still succeeds.
  if (!changed.empty()) {
    // CellEdits works with pointers into this tree, so it has to live until the edits are made.
    const JsonSpan doc = SpanReader(text).Read();
    std::vector<Edit> edits;
    if (auto f = CellEdits(text, doc, *loaded.scene, changed, loaded.label, edits)) return Fail(*f);
    const std::string edited = ApplyEdits(text, edits);
    // The file is replaced only once it loads again with exactly the wanted layout.
    LoadedScene check;
    if (auto f = LoadScene(contentRoot, scenePath, edited, check))
      return Fail({kRefused, "the edited scene does not load: " + f->message});
    CollidersBaseScript* again = nullptr;
    // FindBase returns a Failure when the node is gone, and the "||" then skips the comparison, so
    // again is not used while null.
    if (FindBase(check, nodePath, again) || again->GetLayout() != wanted)
      return Fail({kRefused, loaded.label + ": the edited scene does not hold the layout; the file is left as it was"});
    if (auto f = WriteAtomically(scenePath, edited)) return Fail(*f);
  }
  std::cout << "applied " << name << " to " << nodePath << ": " << changed.size() << " of " << wanted.size()
            << " cells switched\n";
  return kOk;
}


// --- lighting presets ---

std::optional<Failure> AssetsOf(const LoadedScene& loaded, AssetsHolder*& assets) {
  assets = nullptr;
  for (const auto& root : loaded.scene->Roots()) {
    // The first root that yields an AssetsHolder decides; later roots are not searched.
    if (!assets) assets = root->GetComponentInChildren<AssetsHolder>(true);
  }
  if (!assets) return Failure{kRefused, loaded.label + ": no AssetsHolder (it names the level's colour set)"};
  return std::nullopt;
}

int LightsSave(const Options& o) {
  if (auto f = CheckArgCount(o, 1, 1, "SCENE")) return Fail(*f);
  const fs::path scenePath = o.args[0];
  std::string text;
  if (auto f = ReadFile(scenePath, text)) return Fail(*f);
  LoadedScene loaded;
  if (auto f = LoadScene(ContentRootFor(o, scenePath), scenePath, text, loaded)) return Fail(*f);
  AssetsHolder* assets = nullptr;
  if (auto f = AssetsOf(loaded, assets)) return Fail(*f);
  std::string error;
  LightsData::Lights lights;
  // The order of the two calls matters: Capture reads the lights that FindLightsIn filled in, and
  // the "||" skips it when they were not found. Both report through the same error string.
  if (!LightsData::FindLightsIn(*loaded.scene, lights, error) ||
      !LightsData::Save(LightsData::Capture(lights, assets->GetColorSet()), o.dataDir, error))
    return Fail({kRefused, loaded.label + ": " + error});
  std::cout << "saved the lights of " << loaded.label << " as "
            << LightsData::PresetPath(o.dataDir, assets->GetColorSet())->string() << "\n";
  return kOk;
}

std::string Num(float f) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string Array(std::initializer_list<float> v) {
  std::string out = "[";
  // The size is 1 while only the bracket has been written, so the first number gets no separator.
  for (float f : v) out += (out.size() > 1 ? ", " : "") + Num(f);
  return out + "]";
}

// Numbers and arrays of numbers equal to within the precision a scene file needs.
bool SameNumbers(std::string_view a, std::string_view b) {
  // Parses with exceptions turned off: text that is not JSON becomes a value that is neither
  // number nor array, and so counts as different.
  const nlohmann::json x = nlohmann::json::parse(a, nullptr, false), y = nlohmann::json::parse(b, nullptr, false);
  auto near = [](const nlohmann::json& p, const nlohmann::json& q) {
    return p.is_number() && q.is_number() && std::abs(p.get<double>() - q.get<double>()) <= 1e-4;
  };
  if (near(x, y)) return true;
  if (!x.is_array() || !y.is_array() || x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!near(x[i], y[i])) return false;
  }
  return true;
}

// Sets member `key` of `object` to `value`: replaced when present (and different), else appended.
void SetMember(std::string_view text, const JsonSpan& object, const std::string& key, const std::string& value,
               std::vector<Edit>& edits) {
  if (const JsonSpan* v = object.Find(key)) {
    // A value that is already close enough keeps its spelling, so 0.50 is not rewritten as 0.5 and
    // applying a preset twice changes nothing the second time.
    if (SameNumbers(text.substr(v->begin, v->end - v->begin), value)) return;
    edits.push_back({v->begin, v->end - v->begin, value});
  } else {
    edits.push_back(AppendMembers(text, object, {Quote(key) + ": " + value}));
  }
}

// The edits that write a light's node rotation (when `rotation`) and its Light's fields.
std::optional<Failure> LightEdits(std::string_view text, const JsonSpan& doc, const LoadedScene& loaded,
                                  const engine::Light& light, bool rotation, bool range, std::vector<Edit>& edits) {
  Place place;
  if (auto f = PlaceOf(doc, *loaded.scene, *light.GetNode(), loaded.label, place)) return f;
  // Only a light with an object of its own in the scene file can be edited here; overrides are not
  // written for lights.
  if (!place.node) return Failure{kRefused, loaded.label + ": " + light.GetNode()->Name() + " is part of a prefab instance"};
  if (rotation) {
    // Degrees in (-180, 180], to a thousandth.
    auto tidy = [](float a) {
      // fmod keeps the sign of its argument, so the result lies between -360 and 360 and one step
      // of 360 either way is enough: 350 becomes -10, and -180 becomes 180.
      float d = std::fmod(a, 360.0f);
      if (d > 180.0f) d -= 360.0f;
      if (d <= -180.0f) d += 360.0f;
      d = std::round(d * 1000.0f) / 1000.0f;
      // Negative zero compares equal to zero, so this turns it into plain 0; otherwise the file
      // would show "-0".
      return d == 0.0f ? 0.0f : d;
    };
    // Read from the node after the preset was applied, and local because the file gives a node's
    // rotation relative to its parent.
    const engine::Vec3 e = light.GetNode()->LocalEulerAngles();
    SetMember(text, *place.node, "rotation", Array({tidy(e.x), tidy(e.y), tidy(e.z)}), edits);
  }
  const JsonSpan* components = place.node->Find("components");
  const JsonSpan* component = nullptr;
  if (components && components->kind == JsonSpan::Kind::Array) {
    for (const JsonSpan& c : components->items) {
      const JsonSpan* type = c.Find("type");
      // The loop does not stop at a match, so with several Light components the last one in the
      // file is edited.
      if (type && type->kind == JsonSpan::Kind::String && type->text == "Light") component = &c;
    }
  }
  if (!component) return Failure{kRefused, loaded.label + ": " + light.GetNode()->Name() + ": no Light in the file"};
  const engine::Color c = light.color;
  std::vector<std::pair<std::string, std::string>> fields = {{"color", Array({c.r, c.g, c.b, c.a})},
                                                             {"intensity", Num(light.intensity)}};
  if (range) fields.emplace_back("range", Num(light.range));
  const JsonSpan* f = component->Find("fields");
  if (!f || f->kind != JsonSpan::Kind::Object) {
    // With no fields object to extend, all the values go into a new one as a single insertion.
    std::string body;
    for (const auto& [k, v] : fields) body += (body.empty() ? "" : ", ") + Quote(k) + ": " + v;
    edits.push_back(AppendMembers(text, *component, {"\"fields\": {" + body + "}"}));
    return std::nullopt;
  }
  for (const auto& [k, v] : fields) SetMember(text, *f, k, v, edits);
  return std::nullopt;
}

bool SameLight(const engine::Light& a, const engine::Light& b) {
  auto near = [](float x, float y) { return std::abs(x - y) <= 1e-4f; };
  // A quaternion and its negative describe the same rotation, so the test takes the size of the
  // dot product, which is 1 for equal rotations, whatever its sign.
  const engine::Quat qa = a.GetNode()->Rotation(), qb = b.GetNode()->Rotation();
  return near(a.color.r, b.color.r) && near(a.color.g, b.color.g) && near(a.color.b, b.color.b) &&
         near(a.color.a, b.color.a) && near(a.intensity, b.intensity) && near(a.range, b.range) &&
         std::abs(std::abs(glm::dot(qa, qb)) - 1.0f) <= 1e-4f;
}

// Puts the preset onto the loaded lights, then writes their values into the text. The lights serve
// as the go-between, so LightEdits needs no knowledge of the preset format.
int LightsApply(const Options& o) {
  if (auto f = CheckArgCount(o, 1, 1, "SCENE")) return Fail(*f);
  const fs::path scenePath = o.args[0];
  const fs::path contentRoot = ContentRootFor(o, scenePath);
  std::string text;
  if (auto f = ReadFile(scenePath, text)) return Fail(*f);
  LoadedScene loaded;
  if (auto f = LoadScene(contentRoot, scenePath, text, loaded)) return Fail(*f);
  AssetsHolder* assets = nullptr;
  if (auto f = AssetsOf(loaded, assets)) return Fail(*f);
  std::string error;
  LightsData::Lights l;
  if (!LightsData::FindLightsIn(*loaded.scene, l, error)) return Fail({kRefused, loaded.label + ": " + error});
  const LightsData::LoadResult preset = LightsData::Load(assets->GetColorSet(), o.dataDir);
  if (!preset.ok()) return Fail({kRefused, preset.error});
  if (!preset.data)
    return Fail({kRefused, LightsData::PresetPath(o.dataDir, assets->GetColorSet())->string() + ": no such preset file"});
  // Must come before LightEdits, which reads the values from the lights and not from the preset.
  if (!LightsData::Apply(l, *preset.data, error)) return Fail({kRefused, loaded.label + ": " + error});

  const JsonSpan doc = SpanReader(text).Read();
  std::vector<Edit> edits;
  // The two flags are rotation and range: the main and extra lights get their rotation written,
  // the point light its range instead.
  if (auto f = LightEdits(text, doc, loaded, *l.main, true, false, edits)) return Fail(*f);
  if (auto f = LightEdits(text, doc, loaded, *l.extra, true, false, edits)) return Fail(*f);
  if (auto f = LightEdits(text, doc, loaded, *l.point, false, true, edits)) return Fail(*f);
  const std::string edited = ApplyEdits(text, edits);
  // The file is replaced only once it loads again with exactly these lights.
  LoadedScene check;
  if (auto f = LoadScene(contentRoot, scenePath, edited, check))
    return Fail({kRefused, "the edited scene does not load: " + f->message});
  LightsData::Lights again;
  if (!LightsData::FindLightsIn(*check.scene, again, error) || !again.main || !again.extra || !again.point || !SameLight(*again.main, *l.main) ||
      !SameLight(*again.extra, *l.extra) || !SameLight(*again.point, *l.point))
    return Fail({kRefused, loaded.label + ": the edited scene does not hold the preset; the file is left as it was"});
  // Compares whole texts, so a scene that already holds the preset passes the check above and is
  // left unwritten.
  if (edited != text) {
    if (auto f = WriteAtomically(scenePath, edited)) return Fail(*f);
  }
  std::cout << "applied " << *LightsData::FileName(assets->GetColorSet()) << " to " << loaded.label << "\n";
  return kOk;
}

int LightsPrint(const Options& o) {
  if (auto f = CheckArgCount(o, 1, 1, "SET")) return Fail(*f);
  std::optional<EColorSet> set;
  // Finds the set by comparing names, which must match exactly, for the values 0 to 7; a colour
  // set added beyond 7 needs this bound raised.
  for (std::int32_t v = 0; v < 8; ++v) {
    if (o.args[0] == ToString(static_cast<EColorSet>(v))) set = static_cast<EColorSet>(v);
  }
  if (!set) return Fail({kBadArguments, "lights-print: \"" + o.args[0] + "\" is not a colour set"});
  const LightsData::LoadResult r = LightsData::Load(*set, o.dataDir);
  if (!r.ok()) return Fail({kRefused, r.error});
  if (!r.data) return Fail({kRefused, LightsData::PresetPath(o.dataDir, *set)->string() + ": no such preset file"});
  const LightsData& d = *r.data;
  auto color = [](const LightsData::ColorSerializer& c) { return Array({c.r, c.g, c.b, c.a}); };
  auto euler = [](const LightsData::QuaternionSerializer& q) {
    // Normalized before the conversion, because the stored numbers need not form a unit quaternion
    // and the angles are only meaningful for one.
    const engine::Vec3 e = engine::ToEuler(engine::Normalized(q.QTR()));
    return Array({e.x, e.y, e.z});
  };
  std::cout << *LightsData::FileName(d.colorSet) << "\n"
            << "main light:   intensity " << Num(d.directionalLightMainIntensity) << ", colour "
            << color(*d.directionalLightMainColor) << ", rotation " << euler(*d.directionalLightMainRotation) << "\n"
            << "extra light:  intensity " << Num(d.extraInnerLightIntensity) << ", colour "
            << color(*d.extraInnerLightColor) << ", rotation " << euler(*d.extraInnerLightRotation) << "\n"
            << "point light:  intensity " << Num(d.movingPointLightIntensity) << ", colour "
            << color(*d.movingPointLightMainColor) << ", range " << Num(d.movingPointLightRange) << "\n";
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> argv_(argv + 1, argv + argc);
  Options o;
  bool help = false;
  if (auto f = ParseOptions(argv_, o, help)) return Fail(*f);
  if (help) {
    std::cout << kUsage;
    return kOk;
  }
  // Failures nobody expects (the file system, memory) still end with one line.
  try {
    // These are the commands that load a scene, and the component types have to be registered
    // before that. The others work from names, meshes and data files alone.
    if (o.command == "save" || o.command == "save-inverse" || o.command == "apply" || o.command == "lights-save" ||
        o.command == "lights-apply")
      RegisterGameComponents();
    if (o.command == "lights-save") return LightsSave(o);
    if (o.command == "lights-apply") return LightsApply(o);
    if (o.command == "lights-print") return LightsPrint(o);
    if (o.command == "save") return Save(o, false);
    if (o.command == "save-inverse") return Save(o, true);
    if (o.command == "apply") return Apply(o);
    if (o.command == "print") return Print(o);
    if (o.command == "generate") return Generate(o);
  } catch (const std::exception& e) {
    return Fail({kRefused, e.what()});
  }
  return Fail({kBadArguments, "unknown command \"" + o.command + "\" (save, save-inverse, apply, print, generate)"});
}
