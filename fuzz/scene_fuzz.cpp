// Fuzz target for the scene loader. Any text as a scene file is either refused with one line
// that names a file, leaving no scene and nothing woken, or loaded live, dumped and stepped
// for a frame without fault. A small content folder (written at start) offers prefabs to
// instance, nest and override, and one that includes itself. A broken expectation aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "engine/ComponentRegistry.h"
#include "engine/SceneLoader.h"
#include "engine/StateDump.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

enum class Tint { RED = 0, GREEN = 1, BLUE = 2 };

}  // namespace

template <>
struct engine::EnumTraits<Tint> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry entries[] = {{0, "RED"}, {1, "GREEN"}, {2, "BLUE"}};
    return entries;
  }
};

namespace {

int gAwakes = 0;

// One field of every kind the loader reads.
class FuzzProbe : public Component {
  QT_COMPONENT(FuzzProbe)
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 size{0, 0};
  Vec3 offset{0, 0, 0};
  Quat turn = QuatIdentity();
  Color color;
  Tint tint = Tint::RED;
  Handle<Node> target;
  Handle<FuzzProbe> peer;
  AssetRef mesh;
  AssetRef spawn;
  std::vector<float> weights;
  std::vector<Handle<Node>> stops;
  std::vector<std::vector<int>> grid;

  void Awake() override { ++gAwakes; }
  void Fields(FieldVisitor& v) override {
    Field(v, "flag", flag);
    Field(v, "count", count);
    Field(v, "speed", speed);
    Field(v, "label", label);
    Field(v, "size", size);
    Field(v, "offset", offset);
    Field(v, "turn", turn);
    Field(v, "color", color);
    Field(v, "tint", tint);
    Field(v, "target", target);
    Field(v, "peer", peer);
    Field(v, "mesh", mesh);
    AssetField(v, "spawn", spawn, "prefab");
    Field(v, "weights", weights);
    Field(v, "stops", stops);
    Field(v, "grid", grid);
  }
};

constexpr const char* kLabel = "fuzz.json";

struct ContentFolder {
  fs::path root;
  ContentFolder() {
    char pattern[] = "/tmp/qt-scene-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    root = pattern;
    fs::create_directories(root / "prefabs");
    Write("Box", R"({"format": 1, "nodes": [{"name": "Box", "components": [{"type": "FuzzProbe",
        "fields": {"target": {"node": "Box/Lid"}, "peer": {"component": "Box:FuzzProbe"}}}],
        "children": [{"name": "Lid"}, {"name": "Lid"}]}]})");
    Write("Outer", R"({"format": 1, "nodes": [{"name": "Outer", "children": [{"prefab": "Box",
        "overrides": {":FuzzProbe.count": 3, "Lid#2": {"active": false}}}],
        "components": [{"type": "FuzzProbe", "fields": {"spawn": "Outer", "stops": [{"node": "Outer/Box/Lid"}]}}]}]})");
    Write("Loop", R"({"format": 1, "nodes": [{"name": "Loop", "children": [{"prefab": "Loop"}]}]})");
  }
  ~ContentFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const char* name, const char* text) {
    std::ofstream(root / "prefabs" / (std::string(name) + ".json")) << text;
  }
};

const ContentFolder& Content() {
  static ContentFolder folder;
  return folder;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "scene_fuzz: %s: %s\n", what, detail.substr(0, 300).c_str());
  std::abort();
}

void CheckRefusal(World& world, const std::string& error) {
  if (error.rfind(std::string(kLabel) + ": ", 0) != 0 && error.rfind("prefabs/", 0) != 0)
    Fail("an error does not name its file", error);
  if (error.find('\n') != std::string::npos) Fail("an error spans lines", error);
  if (!world.LoadedScenes().empty()) Fail("a refused scene was left loaded", error);
  if (gAwakes != 0) Fail("a refused scene woke components", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    ComponentRegistry::Instance().Register<FuzzProbe>();
    return true;
  }();
  (void)registered;
  std::string text(reinterpret_cast<const char*>(data), size);
  SceneLoader loader(Content().root);

  gAwakes = 0;
  World world;
  world.SetBuildList({"fuzz"});
  world.SetSceneBuilder([&](World& w, Scene& scene, std::string& error) {
    return loader.LoadSceneText(w, scene, text, kLabel, error);
  });
  std::string error;
  if (!world.LoadSceneNow(0, false, &error)) {
    CheckRefusal(world, error);
    return 0;
  }
  std::string dump = StateDumpText(BuildStateDump(world));
  if (dump.empty()) Fail("an empty dump", text);
  world.Step(1.0f / 30);
  return 0;
}
