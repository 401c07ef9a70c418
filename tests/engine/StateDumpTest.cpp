// State dumps: node order and path naming, survivors, field writing (references, enums,
// colours, rotations), float round-trips, Euler read-back, and the parts from other services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>

#include "engine/JsonFields.h"
#include "engine/StateDump.h"
#include "engine/World.h"

using namespace engine;
using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

namespace {

enum class Mood { CALM = 0, GRUMPY = 5 };

}  // namespace

template <>
struct engine::EnumTraits<Mood> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry entries[] = {{0, "CALM"}, {5, "GRUMPY"}};
    return entries;
  }
};

namespace {

class DumpProbe : public Component {
  QT_COMPONENT(DumpProbe)
 public:
  float speed = 0;
  Quat turn = QuatIdentity();
  Color tint = Color::White();
  Mood mood = Mood::CALM;
  Handle<Node> target;
  Handle<DumpProbe> peer;
  AssetRef mesh;
  std::vector<Handle<DumpProbe>> peers;
  std::vector<std::vector<int>> grid;
  void Fields(FieldVisitor& v) override {
    Field(v, "speed", speed);
    Field(v, "turn", turn);
    Field(v, "tint", tint);
    Field(v, "mood", mood);
    Field(v, "target", target);
    Field(v, "peer", peer);
    Field(v, "mesh", mesh);
    Field(v, "peers", peers);
    Field(v, "grid", grid);
  }
};

// The dump's numbers read back as exactly these floats.
void ExpectFloats(const ojson& j, Vec3 v) {
  ASSERT_TRUE(j.is_array() && j.size() == 3) << j.dump();
  EXPECT_EQ(j[0].get<float>(), v.x) << j.dump();
  EXPECT_EQ(j[1].get<float>(), v.y) << j.dump();
  EXPECT_EQ(j[2].get<float>(), v.z) << j.dump();
}

ojson EntryOf(const ojson& dump, const std::string& path) {
  for (auto& n : dump["nodes"]) {
    if (n["path"] == path) return n;
  }
  ADD_FAILURE() << "no node " << path;
  return ojson::object();
}

TEST(StateDump, WalksEveryLoadedSceneParentsFirstAndNamesRepeatedSiblings) {
  World w;
  Node* level = w.CreateNode("Level");
  Node* sides = w.CreateNode("Sides", level);
  w.CreateNode("Side", sides);
  Node* second = w.CreateNode("Side", sides);
  w.CreateNode("Edge", sides);
  w.CreateNode("Side", sides);
  w.CreateNode("Inner", second);
  w.CreateNode("Level");  // a repeated root name
  Node* hud = w.CreateNode("Hud");
  w.DontDestroyOnLoad(hud);

  ojson dump = BuildStateDump(w);
  std::vector<std::string> paths, scenes;
  for (auto& n : dump["nodes"]) {
    paths.push_back(n["path"]);
    scenes.push_back(n["scene"]);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"Level", "Level/Sides", "Level/Sides/Side", "Level/Sides/Side#2",
                                             "Level/Sides/Side#2/Inner", "Level/Sides/Edge", "Level/Sides/Side#3",
                                             "Level#2", "Hud"}));
  EXPECT_EQ(scenes.back(), "DontDestroyOnLoad");
  EXPECT_EQ(dump["scenes"].size(), 2u);
  // Every dump path leads back to its node, and NodePath names it the same way.
  for (auto& p : paths) {
    Node* n = w.FindByPath(p);
    ASSERT_NE(n, nullptr) << p;
    EXPECT_EQ(NodePath(*n), p);
  }
  // The documented key order.
  std::vector<std::string> keys;
  for (auto it = dump.begin(); it != dump.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"frame", "time", "activeScene", "scenes", "application", "nodes",
                                            "prefs", "settings", "audio", "log"}));
}

TEST(StateDump, WritesFieldsByTheirNamesAndReferencesAsPaths) {
  World w;
  Node* a = w.CreateNode("A");
  Node* b = w.CreateNode("B", a);
  Node* gone = w.CreateNode("Gone");
  auto* first = a->AddComponent<DumpProbe>();
  auto* second = a->AddComponent<DumpProbe>();
  auto* onB = b->AddComponent<DumpProbe>();
  Scene& holder = w.CreateHolderScene("Prefabs");
  Node* templ = w.CreateNodeIn(holder, "Arrow");
  auto* templProbe = templ->AddComponent<DumpProbe>();

  first->target = b;
  first->peer = second;
  first->peers = {onB, nullptr, templProbe, first};
  first->mood = Mood::GRUMPY;
  first->tint = Color(1, 0.5f, 0.25f, 0.75f);
  first->turn = Euler(30, 45, 10);
  first->mesh.name = "Models/Turn";
  first->grid = {{1, 2}, {}, {3}};
  second->target = gone;
  second->peer = onB;
  second->mood = static_cast<Mood>(3);  // a value with no name
  onB->target = templ;
  w.DestroyImmediate(gone);

  ojson dump = BuildStateDump(w);
  ojson entry = EntryOf(dump, "A");
  ASSERT_EQ(entry["components"].size(), 2u);
  EXPECT_EQ(entry["components"][0]["type"], "DumpProbe");
  EXPECT_EQ(entry["components"][0]["enabled"], true);
  ojson f = entry["components"][0]["fields"];
  std::vector<std::string> names;
  for (auto it = f.begin(); it != f.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"speed", "turn", "tint", "mood", "target", "peer", "mesh", "peers",
                                             "grid"}));
  EXPECT_EQ(f["target"], "A/B");
  EXPECT_EQ(f["peer"], "A:DumpProbe#2");
  EXPECT_EQ(f["peers"], ojson::parse(R"(["A/B:DumpProbe", null, {"prefab": "Arrow:DumpProbe"}, "A:DumpProbe"])"));
  EXPECT_EQ(f["mood"], "GRUMPY");
  EXPECT_EQ(f["tint"], ojson::parse("[1.0, 0.5, 0.25, 0.75]"));
  ExpectFloats(f["turn"], ToEuler(Euler(30, 45, 10)));
  EXPECT_EQ(f["mesh"], "Models/Turn");
  EXPECT_EQ(f["grid"], ojson::parse("[[1, 2], [], [3]]"));

  ojson g = entry["components"][1]["fields"];
  EXPECT_EQ(g["target"], nullptr);  // destroyed
  EXPECT_EQ(g["peer"], "A/B:DumpProbe");
  EXPECT_EQ(g["mood"], 3);
  EXPECT_EQ(g["mesh"], nullptr);
  EXPECT_EQ(EntryOf(dump, "A/B")["components"][0]["fields"]["target"], ojson::parse(R"({"prefab": "Arrow"})"));
}

TEST(StateDump, FloatsRoundTripWithTheirShortestDigits) {
  const float values[] = {0.1f,   1.0f / 3.0f, -2.5e-7f, 16777216.0f, 3.4028235e38f, 1.17549435e-38f,
                          1e-45f, -0.0f,       123.456f, 359.99427f,  -0.001f};
  for (float v : values) {
    std::string text = RoundTripNumber(v).dump();
    float back = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(back, v) << text;
    EXPECT_LE(text.size(), 16u) << text;
  }
  EXPECT_EQ(RoundTripNumber(0.1f).dump(), "0.1");
  EXPECT_EQ(RoundTripNumber(-0.0f).dump(), "0.0");
  EXPECT_EQ(RoundTripNumber(std::nanf("")), nullptr);
}

TEST(StateDump, PosesAreTheEngineReadBackOfLocalAndWorldRotations) {
  World w;
  Node* parent = w.CreateNode("P");
  parent->SetLocalRotation(Euler(0, 90, 0));
  parent->SetLocalScale({2, 1, 3});
  parent->SetLocalPosition({1, 0, 0});
  Node* child = w.CreateNode("C", parent);
  child->SetLocalRotation(Euler(0, -0.001f, 0));  // reads back just below 0, not as 359.999
  child->SetLocalPosition({0, 0, 1});
  Node* tilted = w.CreateNode("T");
  tilted->SetLocalRotation(AngleAxis(100, {1, 0, 0}));  // reads back as (80, 180, 180)

  ojson dump = BuildStateDump(w);
  ojson c = EntryOf(dump, "P/C");
  ExpectFloats(c["localEuler"], child->LocalEulerAngles());
  ExpectFloats(c["euler"], child->EulerAngles());
  ExpectFloats(c["position"], child->Position());
  ExpectFloats(c["lossyScale"], child->LossyScale());
  ExpectFloats(c["localPosition"], {0, 0, 1});
  EXPECT_NEAR(c["localEuler"][1].get<float>(), -0.001f, 1e-6f);
  ojson t = EntryOf(dump, "T")["localEuler"];
  EXPECT_NEAR(t[0].get<float>(), 80, 1e-3);
  EXPECT_NEAR(t[1].get<float>(), 180, 1e-3);
  EXPECT_NEAR(t[2].get<float>(), 180, 1e-3);
}

TEST(StateDump, TakesTheServicePartsFromProviders) {
  World w;
  w.SetTimeScale(0.5f);
  w.SetTargetFrameRate(30);
  w.Log("first line");
  w.Step(1.0f / 30);

  ojson bare = BuildStateDump(w);
  EXPECT_EQ(bare["frame"], 1);
  EXPECT_EQ(bare["activeScene"], nullptr);
  EXPECT_EQ(bare["application"], ojson::parse(R"({"timeScale": 0.5, "targetFrameRate": 30, "qualityLevel": 1})"));
  EXPECT_EQ(bare["prefs"], ojson::object());
  EXPECT_EQ(bare["settings"], ojson::object());
  EXPECT_EQ(bare["audio"], ojson::array());
  EXPECT_EQ(bare["log"], ojson::array({"first line"}));

  StateDumpParts parts;
  parts.application = [] { return json{{"quitRequested", true}, {"targetFrameRate", 60}}; };
  parts.prefs = [] { return json{{"last_level", 2}}; };
  parts.settings = [] { return json{{"mute_state", 0}}; };
  parts.audio = [] { return json::array({{{"call", "play"}, {"cue", "CLICK"}}}); };
  ojson full = BuildStateDump(w, parts);
  EXPECT_EQ(
      full["application"],
      ojson::parse(R"({"timeScale": 0.5, "targetFrameRate": 60, "qualityLevel": 1, "quitRequested": true})"));
  EXPECT_EQ(full["prefs"]["last_level"], 2);
  EXPECT_EQ(full["settings"]["mute_state"], 0);
  EXPECT_EQ(full["audio"][0]["cue"], "CLICK");

  auto file = std::filesystem::temp_directory_path() / ("qt-dump-" + std::to_string(::getpid()) + ".json");
  std::string error;
  ASSERT_TRUE(WriteStateDump(full, file.string(), error)) << error;
  std::ifstream in(file);
  EXPECT_EQ(ojson::parse(in), full);
  std::filesystem::remove(file);
  EXPECT_FALSE(WriteStateDump(full, "/nonexistent/dir/dump.json", error));
  EXPECT_EQ(error, "/nonexistent/dir/dump.json: cannot write the state dump");
}

}  // namespace
