// The lighting preset commands of collider_layouts: a preset saved from one scene and applied to
// another rewrites only the three lights' values there, and the presets shipped with the content
// are the lights of the levels of their colour set.
#include "flow/Enums.h"
#include "presentation/LightsData.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Each call is a separate run of the program, so one command's result reaches the next only
// through files on disk. Tests check the exit status before looking at what was written.
testsupport::ProgramOutcome Tool(const std::vector<std::string>& args) {
  return testsupport::RunProgram(QT_COLLIDER_LAYOUTS, args);
}

// Binary mode keeps the bytes as stored, so comparing two results also compares layout and line
// ends. A file that can't be opened reads as an empty string rather than failing.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A level's light furniture; `k` varies the values.
std::string Scene(const std::string& set, float k) {
  json nodes = json::array();
  // With k = 1 the rotation is 50, -30, 0 and the intensity 1; with k = 0.5 they are 25, -30, 0
  // and 0.5, so two scenes differ until a preset is applied.
  nodes.push_back({{"name", "Main"},
                   {"rotation", {50 * k, -30, 0}},
                   {"components",
                    {{{"type", "Light"}, {"fields", {{"type", "Directional"}, {"color", {1, 0.9 * k, 0.8, 1}}, {"intensity", k}}}},
                     {{"type", "DirectionalLightMain"}}}}});
  // No colour and no rotation are given here, which exercises the defaults: the printed preset
  // must still name a colour.
  nodes.push_back({{"name", "Point"},
                   {"position", {-6, 8, -6}},
                   {"components",
                    {{{"type", "Light"}, {"fields", {{"type", "Point"}, {"intensity", 1.1 * k}, {"range", 30 * k}}}},
                     {{"type", "MovingPointLightScript"}}}}});
  nodes.push_back({{"name", "Extra"},
                   {"components", {{{"type", "Light"}}, {{"type", "ExtraLightInner"}}}}});
  // The colour set stored here picks the preset: a scene with "MC" saves to and applies from
  // data_set_MC.
  nodes.push_back({{"name", "Assets"}, {"components", {{{"type", "AssetsHolder"}, {"fields", {{"colorSet", set}}}}}}});
  nodes.push_back({{"name", "Other"}, {"position", {1.5, 2, 3}}});
  return json{{"format", 1}, {"name", "lit"}, {"nodes", nodes}}.dump(2) + "\n";
}

TEST(LightingPresetsTool, SaveApplyAndPrintAPreset) {
  testsupport::TempFolder t;
  const fs::path data = t.path() / "data";
  const fs::path content = t.path() / "content";
  fs::create_directories(content / "scenes");
  const fs::path from = content / "scenes" / "from.json", to = content / "scenes" / "to.json";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the tool
  // starts.
  std::ofstream(from) << Scene("MC", 1.0f);
  std::ofstream(to) << Scene("MC", 0.5f);

  auto o = Tool({"--data-dir", data.string(), "lights-save", from.string()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_regular_file(data / "Resources" / "LightsData" / "data_set_MC"));

  o = Tool({"--data-dir", data.string(), "lights-apply", to.string()});
  ASSERT_EQ(o.status, 0) << o.err;
  const json a = json::parse(Read(from)), b = json::parse(Read(to));
  // Nodes are paired by index, which works because both scenes list the same nodes in the same
  // order and applying must keep it.
  for (std::size_t i = 0; i < a["nodes"].size(); ++i) {
    const json& na = a["nodes"][i];
    const json& nb = b["nodes"][i];
    SCOPED_TRACE(na["name"].get<std::string>());
    // A missing rotation counts as zeros, so a node without the key equals one with zeros written
    // out.
    const json ra = na.value("rotation", json::array({0, 0, 0}));
    const json rb = nb.value("rotation", json::array({0, 0, 0}));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rb[k].get<double>(), ra[k].get<double>(), 1e-3) << "rotation " << k;
    EXPECT_EQ(nb.value("position", json()), na.value("position", json())) << "positions are not part of a preset";
    // The light must be the first component. Nodes without one, such as "Assets" and "Other", are
    // still held to the rotation and position checks above.
    if (!na.contains("components") || na["components"][0].value("type", "") != "Light") continue;
    const json fa = na["components"][0].value("fields", json::object());
    const json fb = nb["components"][0].value("fields", json::object());
    for (const char* f : {"intensity", "color", "range"}) {
      // A field the source scene leaves out is not compared, so the tool may write its default
      // into the target.
      if (!fa.contains(f)) continue;
      ASSERT_TRUE(fb.contains(f)) << f;
      EXPECT_EQ(json::parse(fb[f].dump()), json::parse(fa[f].dump())) << f;
    }
  }
  const std::string applied = Read(to);
  // Applying again changes nothing.
  o = Tool({"--data-dir", data.string(), "lights-apply", to.string()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Read(to), applied);

  o = Tool({"--data-dir", data.string(), "lights-print", "MC"});
  ASSERT_EQ(o.status, 0) << o.err;
  // These are the values of the scene saved with k = 1: 1.1 * 1 and 30 * 1. The target's own
  // values would have been 0.55 and 15.
  EXPECT_NE(o.out.find("point light:  intensity 1.1, colour [1, 1, 1, 1], range 30"), std::string::npos) << o.out;

  // A colour set without a preset, and a name that is no colour set.
  std::ofstream(to) << Scene("GRAY", 0.5f);
  // Only "MC" was saved into this data folder, so applying "GRAY" must fail and leave the scene
  // byte for byte as it was.
  const std::string before = Read(to);
  o = Tool({"--data-dir", data.string(), "lights-apply", to.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("data_set_GRAY: no such preset file"), std::string::npos) << o.err;
  EXPECT_EQ(Read(to), before);
  o = Tool({"--data-dir", data.string(), "lights-print", "TEAL"});
  // An unknown name exits with 2, unlike the 1 of a valid set whose preset file is missing.
  EXPECT_EQ(o.status, 2);
}

TEST(LightingPresetsTool, ShippedPresetsAreTheLightsOfTheLevelsOfTheirColourSet) {
  // Applying the shipped presets to the shipped levels leaves every level as it is.
  testsupport::TempFolder t;
  int levels = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QT_CONTENT_DIR) / "scenes")) {
    const std::string text = Read(entry.path());
    if (text.find("\"GameManagerScript\"") == std::string::npos) continue;  // levels only
    SCOPED_TRACE(entry.path().filename().string());
    ++levels;
    // The tool rewrites the scene it is given, so it works on a copy and the shipped level stays
    // untouched.
    const fs::path copy = t.path() / "scenes" / entry.path().filename();
    fs::create_directories(copy.parent_path());
    std::ofstream(copy) << text;
    const auto o = Tool({"--data-dir", QT_CONTENT_DIR, "--content", QT_CONTENT_DIR, "lights-apply", copy.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Read(copy), text);
  }
  // Without this the test would pass when no scene matched the filter and nothing was compared.
  EXPECT_GT(levels, 0);
  // Loading sets 0 to 7 directly also covers those that no shipped level uses.
  for (int v = 0; v < 8; ++v) {
    const auto set = static_cast<EColorSet>(v);
    const LightsData::LoadResult r = LightsData::Load(set, QT_CONTENT_DIR);
    EXPECT_TRUE(r.ok() && r.data) << ToString(set) << ": " << r.error;
  }
}

}  // namespace
