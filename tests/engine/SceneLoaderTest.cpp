// Scene and prefab files: a good scene read back through the dump, prefab instances with
// overrides and nesting, references across prefab boundaries, the content lists, and a table
// of malformed files that must each be refused with file and JSON path, leaving nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <span>

#include "engine/Assets.h"
#include "engine/ComponentRegistry.h"
#include "engine/LevelList.h"
#include "engine/SceneLoader.h"
#include "engine/StateDump.h"
#include "engine/StoreService.h"
#include "flow/GameComponents.h"
#include "support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

enum class Facing { NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3 };

}  // namespace

template <>
struct engine::EnumTraits<Facing> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry entries[] = {{0, "NORTH"}, {1, "EAST"}, {2, "SOUTH"}, {3, "WEST"}};
    return entries;
  }
};

namespace {

// Every kind of field the visitor knows.
class LoaderProbe : public Component {
  QT_COMPONENT(LoaderProbe)
 public:
  static inline int awakes = 0;
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 size{0, 0};
  Vec3 offset{0, 0, 0};
  Quat turn = QuatIdentity();
  Color tint = Color::White();
  Facing facing = Facing::NORTH;
  Handle<Node> target;
  Handle<LoaderProbe> peer;
  AssetRef mesh;
  AssetRef spawn;
  std::vector<float> weights;
  std::vector<Handle<Node>> stops;

  void Awake() override { ++awakes; }
  void Fields(FieldVisitor& v) override {
    Field(v, "flag", flag);
    Field(v, "count", count);
    Field(v, "speed", speed);
    Field(v, "label", label);
    Field(v, "size", size);
    Field(v, "offset", offset);
    Field(v, "turn", turn);
    Field(v, "tint", tint);
    Field(v, "facing", facing);
    Field(v, "target", target);
    Field(v, "peer", peer);
    Field(v, "mesh", mesh);
    AssetField(v, "spawn", spawn, "prefab");
    Field(v, "weights", weights);
    Field(v, "stops", stops);
  }
};

class LoaderMark : public Component {
  QT_COMPONENT(LoaderMark)
 public:
  static inline int awakes = 0;
  int value = 0;
  Handle<LoaderProbe> probe;
  void Awake() override { ++awakes; }
  void Fields(FieldVisitor& v) override {
    Field(v, "value", value);
    Field(v, "probe", probe);
  }
};

const fs::path kData = fs::path(QT_SOURCE_DIR) / "tests/data/scenes";
const fs::path kContent = fs::path(QT_CONTENT_DIR);

class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComponentRegistry::Instance().Register<LoaderProbe>();
    ComponentRegistry::Instance().Register<LoaderMark>();
    LoaderProbe::awakes = 0;
    LoaderMark::awakes = 0;
    world.SetSceneBuilder(MakeSceneBuilder(kData));
    world.SetBuildList({"boot", "good"});
  }

  // Loads scenes/good.json as the active scene.
  void LoadGood() {
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow("good", 1, false, &error)) << error;
  }

  // The dump entry with this path (fails the test when there is none).
  ojson Entry(const ojson& dump, const std::string& path) {
    for (auto& n : dump["nodes"]) {
      if (n["path"] == path) return n;
    }
    ADD_FAILURE() << "no node " << path << " in the dump";
    return ojson::object();
  }
  ojson Fields(const ojson& entry, std::size_t component) { return entry["components"][component]["fields"]; }

  World world;
};

void ExpectVec(const ojson& j, Vec3 expected, float tol = 1e-4f) {
  ASSERT_TRUE(j.is_array() && j.size() == 3) << j.dump();
  EXPECT_NEAR(j[0].get<float>(), expected.x, tol) << j.dump();
  EXPECT_NEAR(j[1].get<float>(), expected.y, tol) << j.dump();
  EXPECT_NEAR(j[2].get<float>(), expected.z, tol) << j.dump();
}

TEST_F(SceneLoaderTest, GoodSceneReadsBackThroughTheDump) {
  LoadGood();
  ojson dump = BuildStateDump(world);
  EXPECT_EQ(dump["activeScene"], (ojson{{"name", "good"}, {"buildIndex", 1}}));

  std::vector<std::string> paths;
  for (auto& n : dump["nodes"]) paths.push_back(n["path"]);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"Level", "Level/Kostka", "Level/Kostka/Sides", "Level/Kostka/Sides/Side",
                                      "Level/Kostka/Sides/Side#2", "Level/Kostka/Sides/Side#3", "Level/Crate",
                                      "Level/Crate/Lid", "Level/Crate/Bolt", "Level/Crate/Bolt/Head", "Camera"}));

  ojson kostka = Entry(dump, "Level/Kostka");
  EXPECT_EQ(kostka["tag"], "Cube");
  EXPECT_EQ(kostka["layer"], "ColliderBase");
  ExpectVec(kostka["localPosition"], {1, 2, 3});
  ExpectVec(kostka["localEuler"], {0, 90, 0});
  ExpectVec(kostka["localScale"], {2, 2, 2});

  ojson probe = Fields(kostka, 0);
  EXPECT_EQ(probe["flag"], true);
  EXPECT_EQ(probe["count"], 7);
  EXPECT_EQ(probe["speed"].get<float>(), 0.1f);
  EXPECT_NE(StateDumpText(probe).find("\"speed\": 0.1,"), std::string::npos)
      << "float written with its own digits";
  EXPECT_EQ(probe["label"], "main");
  EXPECT_EQ(probe["size"], ojson::parse("[1.5, 2.0]"));
  ExpectVec(probe["offset"], {0, 0.25f, -1});
  ExpectVec(probe["turn"], {30, 45, 0});
  EXPECT_EQ(probe["tint"], ojson::parse("[1.0, 0.5, 0.25, 1.0]"));
  EXPECT_EQ(probe["facing"], "WEST");
  EXPECT_EQ(probe["target"], "Level/Kostka/Sides/Side#2");
  EXPECT_EQ(probe["peer"], "Level/Crate:LoaderProbe");
  EXPECT_EQ(probe["mesh"], "Models/Turn");
  EXPECT_EQ(probe["spawn"], "Bolt");
  EXPECT_EQ(probe["weights"], ojson::parse("[0.5, 1.0, 2.0]"));
  EXPECT_EQ(probe["stops"], ojson::parse(R"(["Level/Kostka", null, "Level/Crate/Bolt/Head"])"));
  EXPECT_EQ(kostka["components"][1]["type"], "LoaderMark");
  EXPECT_EQ(kostka["components"][1]["enabled"], false);
  EXPECT_EQ(Fields(kostka, 1)["probe"], "Level/Kostka:LoaderProbe");  // by component id

  ojson hidden = Entry(dump, "Level/Kostka/Sides/Side#2");
  EXPECT_EQ(hidden["activeSelf"], false);
  EXPECT_EQ(hidden["activeInHierarchy"], false);
  EXPECT_EQ(hidden["layer"], 12);  // an unnamed layer reads as its number
  // The world pose composes the parent's: Kostka turned 90 about y, scaled 2, at (1, 2, 3).
  ExpectVec(hidden["position"], {1 - 2, 2, 3});
  ExpectVec(Entry(dump, "Level/Kostka/Sides/Side#3")["localEuler"], {0, 0, 90});
  ExpectVec(Entry(dump, "Level/Kostka/Sides/Side#3")["lossyScale"], {2, 2, 2});
}

TEST_F(SceneLoaderTest, PrefabInstanceTakesOverridesAndNestedPrefabs) {
  LoadGood();
  ojson dump = BuildStateDump(world);

  ojson crate = Entry(dump, "Level/Crate");
  ExpectVec(crate["localPosition"], {5, 0, 0});
  ASSERT_EQ(crate["components"].size(), 2u);  // the prefab's own, then the one the instance adds
  ojson crateProbe = Fields(crate, 0);
  EXPECT_EQ(crateProbe["label"], "crate");
  // Inner references point at this instance's nodes, not at the template's.
  EXPECT_EQ(crateProbe["target"], "Level/Crate/Lid");
  EXPECT_EQ(crateProbe["peer"], "Level/Crate/Bolt:LoaderProbe");
  EXPECT_EQ(crateProbe["spawn"], "Crate");  // a prefab may name itself as an asset
  EXPECT_EQ(Fields(crate, 1)["probe"], "Level/Crate/Bolt:LoaderProbe");

  EXPECT_EQ(Fields(Entry(dump, "Level/Crate/Lid"), 0)["value"], 42);  // flat override

  ojson bolt = Entry(dump, "Level/Crate/Bolt");
  EXPECT_EQ(bolt["activeSelf"], false);  // nested override of a node property
  ExpectVec(bolt["localPosition"], {0, 0.5f, 0});
  ojson boltProbe = Fields(bolt, 0);
  EXPECT_EQ(boltProbe["label"], "loose");
  EXPECT_EQ(boltProbe["count"], 2);                // the outer prefab's override of the inner one
  EXPECT_EQ(boltProbe["target"], "Level/Kostka");  // an override reaching out of the prefab

  // The templates stay out of the loaded scenes and never wake up.
  EXPECT_EQ(world.FindObjectsOfType<LoaderProbe>(true).size(), 3u);
  EXPECT_EQ(LoaderProbe::awakes, 2);  // the inactive bolt's probe waits for its node
  Node* crateTemplate = world.Service<AssetCatalog>().FindPrefab("Crate");
  ASSERT_NE(crateTemplate, nullptr);
  EXPECT_FALSE(crateTemplate->GetScene()->IsLive());
  EXPECT_EQ(crateTemplate->Find("Lid")->GetComponent<LoaderMark>()->value, 1);  // overrides left it alone
}

TEST_F(SceneLoaderTest, InstancesMadeAtRunTimeRemapInnerReferencesAndKeepOuterOnes) {
  LoadGood();
  Node* level = world.FindByPath("Level");
  Node* kostka = world.FindByPath("Level/Kostka");

  // A fresh copy of the template: every reference lands inside the copy, the nested prefab's too.
  Node* crateTemplate = world.Service<AssetCatalog>().FindPrefab("Crate");
  ASSERT_NE(crateTemplate, nullptr);
  Node* fresh = world.Instantiate(*crateTemplate, level);
  auto* probe = fresh->GetComponent<LoaderProbe>();
  EXPECT_EQ(probe->target.Get(), fresh->Find("Lid"));
  EXPECT_EQ(probe->peer.Get(), fresh->Find("Bolt")->GetComponent<LoaderProbe>());
  EXPECT_EQ(fresh->Find("Bolt")->GetComponent<LoaderProbe>()->target.Get(), fresh->Find("Bolt/Head"));

  // A copy of the loaded instance: its inner references move to the copy, the one that
  // reaches out of it (the bolt's override target) still points at the scene's cube.
  Node* instance = world.FindByPath("Level/Crate");
  Node* copy = world.Instantiate(*instance, level);
  EXPECT_EQ(copy->GetComponent<LoaderProbe>()->target.Get(), copy->Find("Lid"));
  EXPECT_EQ(copy->Find("Bolt")->GetComponent<LoaderProbe>()->target.Get(), kostka);
  EXPECT_EQ(kostka->GetComponent<LoaderProbe>()->peer.Get(), instance->GetComponent<LoaderProbe>());

  ojson dump = BuildStateDump(world);
  EXPECT_EQ(Entry(dump, "Level/Crate#3")["components"][0]["fields"]["target"], "Level/Crate#3/Lid");
}

TEST_F(SceneLoaderTest, LoadingTwiceReusesTemplatesAndBuildsEqualScenes) {
  LoadGood();
  std::string first = StateDumpText(BuildStateDump(world)["nodes"]);
  Node* templ = world.Service<AssetCatalog>().FindPrefab("Crate");
  std::string error;
  ASSERT_TRUE(world.LoadSceneNow("good", 1, false, &error)) << error;
  EXPECT_EQ(StateDumpText(BuildStateDump(world)["nodes"]), first);
  EXPECT_EQ(world.Service<AssetCatalog>().FindPrefab("Crate"), templ);
}

// --- refused files ---

// A scene that is fine up to the part each case breaks: "A" with a probe, "B" with a mark.
std::string SceneText(const std::string& nodes) {
  return R"({"format": 1, "name": "case", "nodes": [)" + nodes + "]}";
}
const std::string kA = R"({"name": "A", "components": [{"type": "LoaderProbe"}]})";
const std::string kB = R"({"name": "B", "components": [{"type": "LoaderMark"}]})";
std::string WithProbe(const std::string& fields) {
  return SceneText(kA + ", " + kB + R"(, {"name": "C", "components": [{"type": "LoaderProbe", "fields": )" +
                   fields + "}]}");
}
std::string Deep(int levels) {
  std::string s = R"({"name": "n")";
  for (int i = 0; i < levels; ++i) s += R"(, "children": [{"name": "n")";
  for (int i = 0; i < levels; ++i) s += "}]";
  return SceneText(s + "}");
}

struct BadCase {
  const char* what;
  std::string text;
  std::string file;  // the file the message must name
  std::string path;  // the JSON path it must name
  std::string message;
};

TEST_F(SceneLoaderTest, MalformedFilesAreRefusedWithFileAndPathAndLeaveNothing) {
  const std::string c2 = "nodes[2].components[0].fields.";
  const std::vector<BadCase> cases = {
      {"malformed JSON", "{\n  \"format\": 1,\n  \"nodes\": [}\n", "case.json", "parse error at line 3",
       "syntax error"},
      {"not an object", "[]", "case.json", "(root)", "expected an object"},
      {"no format", R"({"nodes": []})", "case.json", "format", "missing"},
      {"future format", R"({"format": 2, "nodes": []})", "case.json", "format", "unsupported format 2"},
      {"unknown top key", R"({"format": 1, "nodes": [], "extra": 0})", "case.json", "extra",
       "unknown key \"extra\""},
      {"node without a name", SceneText(kA + R"(, {"tag": "X"})"), "case.json", "nodes[1]", "needs a \"name\""},
      {"misspelt node key", SceneText(kA + R"(, {"name": "X", "positon": [0, 0, 0]})"), "case.json",
       "nodes[1].positon", "unknown key \"positon\""},
      {"wrong vector element", SceneText(R"({"name": "X", "position": [0, "y", 0]})"), "case.json",
       "nodes[0].position", "element 1: expected a number"},
      {"two rotations", SceneText(R"({"name": "X", "rotation": [0, 0, 0], "quaternion": [0, 0, 0, 1]})"),
       "case.json", "nodes[0]", "not both"},
      {"zero quaternion", SceneText(R"({"name": "X", "quaternion": [0, 0, 0, 0]})"), "case.json",
       "nodes[0].quaternion", "no direction"},
      {"unknown layer", SceneText(R"({"name": "X", "layer": "Colliders"})"), "case.json", "nodes[0].layer",
       "no layer named \"Colliders\""},
      {"layer out of range", SceneText(R"({"name": "X", "layer": 32})"), "case.json", "nodes[0].layer", "0 to 31"},
      {"unknown component",
       SceneText(kA + R"(, {"name": "X", "children": [{"name": "Y", "components": [{"type": "Nope"}]}]})"),
       "case.json", "nodes[1].children[0].components[0].type", "unknown component type \"Nope\""},
      {"unknown field", WithProbe(R"({"cuont": 3})"), "case.json", c2 + "cuont",
       "unknown field \"cuont\" of LoaderProbe"},
      {"string for an integer", WithProbe(R"({"count": "7"})"), "case.json", c2 + "count", "expected an integer"},
      {"fraction for an integer", WithProbe(R"({"count": 1.5})"), "case.json", c2 + "count",
       "expected an integer"},
      {"integer out of range", WithProbe(R"({"count": 3000000000})"), "case.json", c2 + "count", "out of range"},
      {"float out of range", WithProbe(R"({"speed": 1e39})"), "case.json", c2 + "speed",
       "out of range for a float"},
      {"bad enum name", WithProbe(R"({"facing": "UP"})"), "case.json", c2 + "facing",
       "no enumerator \"UP\" (one of NORTH, EAST, SOUTH, WEST)"},
      {"bad colour", WithProbe(R"({"tint": "#12345G"})"), "case.json", c2 + "tint", "expected a colour"},
      {"array expected", WithProbe(R"({"weights": 3})"), "case.json", c2 + "weights", "expected an array"},
      {"bad list element", WithProbe(R"({"weights": [1, "a"]})"), "case.json", c2 + "weights[1]",
       "expected a number"},
      {"dangling node", WithProbe(R"({"target": {"node": "A/Pivot"}})"), "case.json", c2 + "target",
       "no node \"A/Pivot\""},
      {"dangling id", WithProbe(R"({"target": {"node": "#pivot"}})"), "case.json", c2 + "target",
       "no node with id \"pivot\""},
      {"dangling list element", WithProbe(R"({"stops": [{"node": "A"}, {"node": "Z"}]})"), "case.json",
       c2 + "stops[1]", "no node \"Z\""},
      {"missing component type", WithProbe(R"({"peer": {"component": "A:LoaderMark"}})"), "case.json", c2 + "peer",
       "no component LoaderMark on node \"A\""},
      {"component of the wrong type", WithProbe(R"({"peer": {"component": "B:LoaderMark"}})"), "case.json",
       c2 + "peer", "does not fit a LoaderProbe reference"},
      {"component for a node field", WithProbe(R"({"target": {"component": "A:LoaderProbe"}})"), "case.json",
       c2 + "target", "expected a node reference"},
      {"missing prefab asset", WithProbe(R"({"spawn": "Nope"})"), "case.json", c2 + "spawn", "no prefab \"Nope\""},
      {"duplicate id", SceneText(R"({"name": "X", "id": "x"}, {"name": "Y", "id": "x"})"), "case.json",
       "nodes[1].id", "duplicate id \"x\""},
      {"nested too deep", Deep(120), "case.json",
       "nodes[0]" +
           [] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += ".children[0]";
             return s;
           }(),
       "nested deeper than 100"},
      {"missing prefab", SceneText(kA + R"(, {"prefab": "Nope"})"), "case.json", "nodes[1].prefab",
       "no prefab \"Nope\" (no file prefabs/Nope.json)"},
      {"escaping prefab name", SceneText(R"({"prefab": "../scenes/good"})"), "case.json", "nodes[0].prefab",
       "bad prefab name"},
      {"prefab cycle", SceneText(kA + R"(, {"prefab": "CycleA"})"), "prefabs/CycleB.json",
       "nodes[0].children[0].prefab", "prefab cycle: CycleA -> CycleB -> CycleA"},
      {"fault inside a prefab", SceneText(kA + R"(, {"prefab": "BadField"})"), "prefabs/BadField.json",
       "nodes[0].components[0].fields.cuont", "unknown field \"cuont\""},
      {"override of a missing node",
       SceneText(kA + R"(, {"prefab": "Bolt", "overrides": {"Nope:LoaderProbe.count": 1}})"), "case.json",
       "nodes[1].overrides[\"Nope:LoaderProbe.count\"]", "no node \"Nope\" in prefab \"Bolt\""},
      {"override of a missing component",
       SceneText(R"({"prefab": "Bolt", "overrides": {"Head:LoaderProbe.count": 1}})"), "case.json",
       "nodes[0].overrides[\"Head:LoaderProbe.count\"]", "no component LoaderProbe on node \"Head\""},
      {"override of an unknown field", SceneText(R"({"prefab": "Bolt", "overrides": {":LoaderProbe.cuont": 1}})"),
       "case.json", "nodes[0].overrides[\":LoaderProbe.cuont\"]", "unknown field \"cuont\""},
      {"override of the wrong type",
       SceneText(R"({"prefab": "Bolt", "overrides": {"": {"LoaderProbe": {"count": "x"}}}})"), "case.json",
       "nodes[0].overrides[\"\"].LoaderProbe.count", "expected an integer"},
      {"dangling reference in an override",
       SceneText(R"({"prefab": "Bolt", "overrides": {":LoaderProbe.target": {"node": "Bolt/Tail"}}})"),
       "case.json", "nodes[0].overrides[\":LoaderProbe.target\"]", "no node \"Bolt/Tail\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoaderProbe::awakes = 0;
    Scene& holder = world.CreateHolderScene("target");
    Node* existing = world.CreateNodeIn(holder, "Existing");
    SceneLoader loader(kData);
    std::string error;
    EXPECT_FALSE(loader.LoadSceneText(world, holder, c.text, "case.json", error));
    EXPECT_EQ(error.rfind(c.file + ": " + c.path, 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    ASSERT_EQ(holder.Roots().size(), 1u) << error;
    EXPECT_EQ(holder.Roots()[0].get(), existing);
    EXPECT_EQ(LoaderProbe::awakes, 0);
  }
  EXPECT_TRUE(world.LoadedScenes().empty());
}

TEST_F(SceneLoaderTest, FailedLoadThroughTheWorldLeavesTheLoadedScenesAsTheyWere) {
  LoadGood();
  auto before = world.LoadedScenes();
  Node* level = world.FindByPath("Level");
  int awakes = LoaderProbe::awakes;
  fs::path tmp = fs::temp_directory_path() / ("qt-scene-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(tmp);
    out << SceneText(
        kA + R"(, {"name": "X", "components": [{"type": "LoaderProbe", "fields": {"target": {"node": "Q"}}}]})");
  }
  std::string error;
  EXPECT_FALSE(world.LoadSceneNow(tmp.string(), -1, false, &error));
  EXPECT_NE(error.find("nodes[1].components[0].fields.target: no node \"Q\""), std::string::npos) << error;
  EXPECT_EQ(world.LoadedScenes(), before);
  EXPECT_EQ(world.FindByPath("Level"), level);
  EXPECT_EQ(LoaderProbe::awakes, awakes);
  fs::remove(tmp);

  EXPECT_FALSE(world.LoadSceneNow("nope", 5, true, &error));
  EXPECT_EQ(error, "scenes/nope.json: no such file");
  EXPECT_EQ(world.LoadedScenes(), before);
}

TEST_F(SceneLoaderTest, RefusesToBuildIntoALiveScene) {
  LoadGood();
  SceneLoader loader(kData);
  std::string error;
  EXPECT_FALSE(loader.LoadSceneFile(world, *world.ActiveScene(), kData / "scenes/good.json", error));
  EXPECT_EQ(error, "scenes/good.json: cannot build into a live scene");
}

// --- content lists ---

class ListFile {
 public:
  explicit ListFile(const std::string& text)
      : path_(fs::temp_directory_path() / ("qt-list-" + std::to_string(::getpid()) + ".json")) {
    std::ofstream(path_) << text;
  }
  ~ListFile() { fs::remove(path_); }
  const fs::path& Path() const { return path_; }
  // The message without the file name.
  std::string Tail(const std::string& error) const {
    std::string head = path_.generic_string() + ": ";
    return error.rfind(head, 0) == 0 ? error.substr(head.size()) : "(wrong file) " + error;
  }

 private:
  fs::path path_;
};

TEST(ContentLists, BuildAndLevelListsParseAndRefuseBadEntries) {
  {
    ListFile f(R"({"format": 1, "scenes": ["logo", "boot", "1a"]})");
    std::vector<std::string> scenes;
    std::string error;
    ASSERT_TRUE(LoadBuildList(f.Path(), scenes, error)) << error;
    EXPECT_EQ(scenes, (std::vector<std::string>{"logo", "boot", "1a"}));
  }
  {
    ListFile f(R"({"format": 1, "levels": ["logo", {"name": "1a", "locked": true, "completed": true}]})");
    std::vector<LevelListEntry> levels;
    std::string error;
    ASSERT_TRUE(LoadLevelList(f.Path(), levels, error)) << error;
    EXPECT_EQ(levels, (std::vector<LevelListEntry>{{"logo", false, false}, {"1a", true, true}}));
  }
  const std::vector<std::pair<std::string, std::string>> badBuild = {
      {R"({"format": 1, "scenes": ["logo", "logo"]})", "scenes[1]: \"logo\" is listed twice (first at scenes[0])"},
      {R"({"format": 1, "scenes": ["logo", 3]})", "scenes[1]: expected a scene name, got 3"},
      {R"({"format": 1, "scenes": ["../x"]})", "scenes[0]: \"../x\" is not a plain scene name"},
      {R"({"format": 1, "scenes": []})", "scenes: expected a non-empty array"},
      {R"({"scenes": ["a"]})", "format: missing"},
      {R"({"format": 1, "scenes": ["a"], "levels": []})", "levels: unknown key"},
      {R"({"format": 1, "scenes": ["a")", "parse error at line 1, column"},
  };
  for (auto& [text, expected] : badBuild) {
    ListFile f(text);
    std::vector<std::string> scenes{"kept"};
    std::string error;
    EXPECT_FALSE(LoadBuildList(f.Path(), scenes, error)) << text;
    EXPECT_EQ(f.Tail(error).rfind(expected, 0), 0u) << error;
    EXPECT_EQ(scenes, std::vector<std::string>{"kept"});
  }
  const std::vector<std::pair<std::string, std::string>> badLevels = {
      {R"({"format": 1, "levels": [{"name": "a", "locked": 1}]})", "levels[0].locked: expected true or false"},
      {R"({"format": 1, "levels": [{"locked": true}]})", "levels[0]: a level needs a \"name\""},
      {R"({"format": 1, "levels": ["a", {"name": "a"}]})", "levels[1].name: \"a\" is listed twice"},
      {R"({"format": 1, "levels": [{"name": "a", "stars": 3}]})", "levels[0].stars: unknown key"},
  };
  for (auto& [text, expected] : badLevels) {
    ListFile f(text);
    std::vector<LevelListEntry> levels;
    std::string error;
    EXPECT_FALSE(LoadLevelList(f.Path(), levels, error)) << text;
    EXPECT_EQ(f.Tail(error).rfind(expected, 0), 0u) << error;
  }
  std::vector<std::string> scenes;
  std::string error;
  EXPECT_FALSE(LoadBuildList("/nonexistent/build.json", scenes, error));
  EXPECT_EQ(error, "/nonexistent/build.json: cannot open file");
}

// The shipped lists agree with each other (entry k of the level list is build index k) and
// every scene of the build loads.
TEST(ContentLists, ShippedListsAgreeAndEverySceneLoads) {
  std::vector<std::string> scenes;
  std::vector<LevelListEntry> levels;
  std::string error;
  ASSERT_TRUE(LoadBuildList(kContent / "build.json", scenes, error)) << error;
  ASSERT_TRUE(LoadLevelList(kContent / "levels.json", levels, error)) << error;
  ASSERT_EQ(levels.size(), scenes.size());
  for (std::size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(levels[i].name, scenes[i]) << i;

  RegisterGameComponents();  // the shipped scenes hold game components
  World world;
  testsupport::TempFolder saves;
  world.Service<StoreService>().OpenIn(saves.path());
  world.SetSceneBuilder(MakeSceneBuilder(kContent));
  world.SetBuildList(scenes);
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    EXPECT_TRUE(world.LoadSceneNow(static_cast<int>(i), false, &error)) << error;
    EXPECT_EQ(world.ActiveScene()->Name(), scenes[i]);
  }
}

}  // namespace
