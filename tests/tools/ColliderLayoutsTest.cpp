// The collider_layouts command run as an author runs it: its exit statuses and one-line refusals,
// saving and inverting the layouts of collider bases written out in a scene file or coming from
// prefab instances, applying layouts back into the scene file (save, apply, save gives the same
// bytes), printing layout files and generating the shapes' layouts.
#include "constraints/ColliderGrid.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/Serializer.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "flow/GameComponents.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;

namespace {

using Layout = std::vector<std::int32_t>;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

using Outcome = testsupport::ProgramOutcome;

Outcome Run(const std::vector<std::string>& args) { return testsupport::RunProgram(QT_COLLIDER_LAYOUTS, args); }

// A shape on a cube side whose base comes from the prefab, one level down.
constexpr const char* kSideShapePrefab = R"({"format": 1, "name": "SideShape", "nodes": [{"name": "SideShape",
  "components": [{"type": "MiniCubeOnBoxScript", "fields": {"meshName": "new_shape_circle_out"}}],
  "children": [{"prefab": "CollidersBase", "overrides": {"Cell_0_0": {"active": false}}}]}]})";
// A block's shape whose base the scene adds to the instance.
constexpr const char* kPlatePrefab = R"({"format": 1, "name": "Plate", "nodes": [{"name": "Plate",
  "components": [{"type": "MiniKlocekScript", "fields": {"meshName": "plate_in"}}],
  "children": [{"name": "Deco"}, {"name": "Deco"}]}]})";

// Written out the way people write scene files: some objects on one line, some over several.
constexpr const char* kScene = R"({
  "format": 1,
  "name": "level",
  "nodes": [
    {"name": "Camera", "position": [0, 0, -10]},
    {
      "name": "Level",
      "children": [
        {
          "name": "Side",
          "children": [
            {
              "name": "Shape",
              "tag": "MiniCubeOnBox",
              "components": [{"type": "MiniCubeOnBoxScript", "fields": {"meshName": "connector_1_out"}}],
              "children": [{"prefab": "CollidersBase"}]
            }
          ]
        },
        {"prefab": "SideShape", "name": "Nested"},
        {"prefab": "Plate", "name": "Plate", "children": [
          {"name": "Base", "active": false, "components": [{"type": "CollidersBaseScript"}], "children": [
            {"name": "Cell", "active": true}, {"name": "Cell"}, {"name": "Cell", "active": false}, {"name": "Cell", "tag": "ColliderBase"}
          ]}
        ]},
        {
          "name": "Block",
          "components": [{"type": "MiniKlocekScript", "fields": {"meshName": "tiny_in"}}],
          "children": [
            {
              "name": "Base",
              "active": false,
              "components": [{"type": "CollidersBaseScript"}],
              "children": [
                {"name": "Cell"},
                {"name": "Cell", "active": false},
                {"name": "Cell", "active": true},
                {"name": "Cell", "active": false}
              ]
            }
          ]
        }
      ]
    }
  ]
}
)";

const char* const kBases[] = {"Level/Side/Shape/CollidersBase", "Level/Nested/CollidersBase", "Level/Plate/Base",
                              "Level/Block/Base"};

// A content folder with the shipped collider-base prefab, two prefabs of its own and the scene.
struct Authoring {
  testsupport::TempFolder content;
  testsupport::TempFolder data;
  fs::path scene;

  Authoring() {
    Write(content.path() / "prefabs/CollidersBase.json", ReadAll(fs::path(QT_CONTENT_DIR) / "prefabs/CollidersBase.json"));
    Write(content.path() / "prefabs/SideShape.json", kSideShapePrefab);
    Write(content.path() / "prefabs/Plate.json", kPlatePrefab);
    scene = content.path() / "scenes/level.json";
    Write(scene, kScene);
  }

  // The command with --data-dir; the content folder is found from the scene's place.
  Outcome Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", data.path().string()});
    return ::Run(args);
  }
  std::string Bytes(const std::string& name) const { return ReadAll(Serializer::LayoutPath(data.path(), name)); }
  void Save(const std::string& name, const Layout& layout) const {
    std::string error;
    ASSERT_TRUE(Serializer::Save(layout, name, data.path(), error)) << error;
  }
  // Every base's layout as the engine loads the scene file now.
  std::map<std::string, Layout> Layouts() const {
    RegisterGameComponents();
    engine::World world;
    engine::Scene& holder = world.CreateHolderScene("check");
    std::string error;
    std::map<std::string, Layout> out;
    if (!engine::SceneLoader(content.path()).LoadSceneFile(world, holder, scene, error)) {
      ADD_FAILURE() << error;
      return out;
    }
    for (const char* path : kBases) {
      std::string rest = path;
      engine::Node* node = nullptr;
      for (auto& root : holder.Roots())
        if (rest.rfind(root->Name() + "/", 0) == 0) node = root->Find(rest.substr(root->Name().size() + 1));
      auto* base = node ? node->GetComponent<CollidersBaseScript>() : nullptr;
      if (!base) {
        ADD_FAILURE() << "no base at " << path;
        continue;
      }
      out[path] = base->GetLayout();
    }
    return out;
  }
};

bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

TEST(ColliderLayoutsTool, BadArgumentsExitTwoWithOneLine) {
  Authoring a;
  const std::string scene = a.scene.string(), data = a.data.path().string();
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the start of the one line
  } cases[] = {
      {{}, "collider_layouts: no command"},
      {{"--data-dir", data}, "collider_layouts: no command"},
      {{"save", scene, kBases[0]}, "collider_layouts: --data-dir: missing"},
      {{"--data-dir"}, "collider_layouts: --data-dir: missing value"},
      {{"--data-dir", "", "print", "x"}, "collider_layouts: --data-dir: empty value"},
      {{"--data-dir", data, "--colour", "red", "print", "x"}, "collider_layouts: unknown option --colour"},
      {{"--data-dir", data, "squash", scene}, "collider_layouts: unknown command \"squash\""},
      {{"--data-dir", data, "save", scene}, "collider_layouts: save: expected SCENE NODE"},
      {{"--data-dir", data, "apply", scene, kBases[0], "a", "b"}, "collider_layouts: apply: expected SCENE NODE [NAME]"},
      {{"--data-dir", data, "print"}, "collider_layouts: print: expected NAME"},
      {{"--data-dir", data, "save", scene, "Level/Nowhere"}, "collider_layouts: " + scene + ": no node \"Level/Nowhere\""},
      {{"--data-dir", data, "save", scene, "Level/Side/Shape"},
       "collider_layouts: " + scene + ": node \"Level/Side/Shape\" carries no CollidersBaseScript"},
      {{"--data-dir", data, "generate", "connector_1_in", "connector_9_in"},
       "collider_layouts: generate: \"connector_9_in\" is not a shape name"},
  };
  for (const Case& c : cases) {
    const Outcome o = ::Run(c.args);
    EXPECT_EQ(o.status, 2) << c.err;
    EXPECT_TRUE(OneLine(o.err)) << o.err;
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
  // Nothing was written, not even for the generate whose first name was good.
  EXPECT_TRUE(fs::is_empty(a.data.path()));
  EXPECT_EQ(ReadAll(a.scene), kScene);
}

TEST(ColliderLayoutsTool, RefusedFilesExitOneWithOneLineAndChangeNothing) {
  Authoring a;
  a.Save("short", {1, 0, 1});
  Write(Serializer::LayoutPath(a.data.path(), "garbage"), "not a layout at all");
  const fs::path broken = a.content.path() / "scenes/broken.json";
  Write(broken, "{\"format\": 1, \"nodes\": [");
  const fs::path badName = a.content.path() / "scenes/bad_name.json";
  Write(badName, R"({"format": 1, "nodes": [{"name": "Shape", "components": [{"type": "MiniKlocekScript",
      "fields": {"meshName": "../escape_in"}}], "children": [{"prefab": "CollidersBase"}]}]})");
  const std::string scene = a.scene.string();
  struct Case {
    std::vector<std::string> args;
    std::string err;  // found in the one line
  } cases[] = {
      {{"save", (a.content.path() / "scenes/missing.json").string(), kBases[0]}, "missing.json: cannot read"},
      {{"save", broken.string(), kBases[0]}, "parse error"},
      {{"save", badName.string(), "Shape/CollidersBase"}, "\"../escape_in\" is not a mesh name"},
      {{"print", "missing"}, "no such layout file"},
      {{"print", "garbage"}, "garbage"},
      {{"print", "../x"}, "is not a mesh name"},
      {{"apply", scene, kBases[0]}, "no such layout file"},  // connector_1_out was never saved
      {{"apply", scene, kBases[0], "short"}, "Collider layout not applied: 3 values for the 144 cells of CollidersBase"},
      {{"apply", scene, kBases[3], "garbage"}, "garbage"},
  };
  for (const Case& c : cases) {
    const Outcome o = a.Run(c.args);
    EXPECT_EQ(o.status, 1) << c.err << ": " << o.err;
    EXPECT_TRUE(OneLine(o.err)) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
  // A name without "_in" has no inverse of its own.
  const Outcome noIn = a.Run({"save-inverse", scene, kBases[0]});
  EXPECT_EQ(noIn.status, 1);
  EXPECT_EQ(noIn.err,
            "collider_layouts: Collider layout not saved: connector_1_out has no \"_in\", so its inverse has no name of "
            "its own\n");
  EXPECT_EQ(ReadAll(a.scene), kScene);
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(a.data.path()))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"garbage", "short"}));
}

TEST(ColliderLayoutsTool, SaveAndSaveInverseWriteTheLayoutsWithTheirLogLines) {
  Authoring a;
  const std::string scene = a.scene.string();
  Outcome o = a.Run({"save", scene, "Level/Block/Base"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "aaa Serialize normal name: tiny_in\n");
  EXPECT_EQ(Serializer::Load("tiny_in", a.data.path()).data, (Layout{1, 0, 1, 0}));
  o = a.Run({"save-inverse", scene, "Level/Block/Base"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "aaa Serialize inversed name: tiny_out\n");
  EXPECT_EQ(Serializer::Load("tiny_out", a.data.path()).data, (Layout{0, 1, 0, 1}));

  o = a.Run({"save", scene, "Level/Nested/CollidersBase"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "bbb Serialize normal CUBE name: new_shape_circle_out\n");
  Layout nested(ColliderGrid::kCellCount, 1);
  nested[0] = 0;  // the prefab's own override
  EXPECT_EQ(Serializer::Load("new_shape_circle_out", a.data.path()).data, nested);
  EXPECT_EQ(ReadAll(a.scene), kScene);
}

TEST(ColliderLayoutsTool, SaveApplySaveIsByteForByteTheSameForEveryKindOfBase) {
  for (const char* path : kBases) {
    SCOPED_TRACE(path);
    Authoring a;
    const std::string scene = a.scene.string();
    const auto before = a.Layouts();
    const std::size_t cells = before.at(path).size();
    // Another layout: for the grid a real shape, for the row of cells its own complement.
    const Layout other = cells == static_cast<std::size_t>(ColliderGrid::kCellCount)
                             ? *ColliderGrid::ShapeLayout("connector_2_in")
                             : ColliderGrid::Inverse(before.at(path));
    a.Save("other", other);

    Outcome o = a.Run({"save", scene, path});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string name = o.out.substr(o.out.rfind(' ') + 1, o.out.size() - o.out.rfind(' ') - 2);
    const std::string saved = a.Bytes(name);

    o = a.Run({"apply", scene, path, "other"});
    ASSERT_EQ(o.status, 0) << o.err;
    auto now = a.Layouts();
    EXPECT_EQ(now.at(path), other);
    for (const char* p : kBases) {
      if (std::string(p) != path) {
        EXPECT_EQ(now.at(p), before.at(p)) << p;
      }
    }

    o = a.Run({"apply", scene, path});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(a.Layouts(), before);
    o = a.Run({"save", scene, path});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(a.Bytes(name), saved);
  }
}

TEST(ColliderLayoutsTool, ApplyTouchesOnlyTheCellsFlags) {
  Authoring a;
  const std::string scene = a.scene.string();
  a.Save("row", {0, 1, 1, 0});
  ASSERT_EQ(a.Run({"apply", scene, "Level/Block/Base", "row"}).status, 0);
  ASSERT_EQ(a.Run({"apply", scene, "Level/Plate/Base", "row"}).status, 0);
  a.Save("grid", *ColliderGrid::ShapeLayout("new_shape_triangle_in"));
  ASSERT_EQ(a.Run({"apply", scene, "Level/Side/Shape/CollidersBase", "grid"}).status, 0);
  ASSERT_EQ(a.Run({"apply", scene, "Level/Nested/CollidersBase", "grid"}).status, 0);
  const std::string edited = ReadAll(a.scene);

  // Every line of the file is still there, in order, and changed lines differ only in cell flags
  // (or in the overrides added to the instances).
  std::istringstream was(kScene), is(edited);
  std::string wasLine, isLine;
  int cellLines = 0;
  while (std::getline(was, wasLine)) {
    ASSERT_TRUE(std::getline(is, isLine)) << "missing: " << wasLine;
    if (wasLine == isLine) continue;
    if (isLine.find("\"overrides\": {") != std::string::npos) {
      // The instance's line gains an overrides object, one entry a line, closed where it was.
      EXPECT_EQ(isLine.substr(0, isLine.find(", \"overrides\"")), wasLine.substr(0, wasLine.find("}")));
      while (std::getline(is, isLine) && isLine.find("{\"active\": ") != std::string::npos) {
      }
      const std::size_t indent = wasLine.find_first_not_of(' ');
      EXPECT_EQ(isLine.find_first_not_of(' '), indent) << isLine;
      EXPECT_EQ(isLine.substr(indent + 1), wasLine.substr(wasLine.find('}'))) << isLine;
      continue;
    }
    ++cellLines;
    EXPECT_NE(isLine.find("\"active\": "), std::string::npos) << isLine;
    std::string stripped = isLine;
    for (const char* flag : {", \"active\": true", ", \"active\": false", "\"active\": true, ", "\"active\": false, "}) {
      for (std::size_t at; (at = stripped.find(flag)) != std::string::npos;) stripped.erase(at, std::string(flag).size());
    }
    std::string original = wasLine;
    for (const char* flag : {", \"active\": true", ", \"active\": false"}) {
      for (std::size_t at; (at = original.find(flag)) != std::string::npos;) original.erase(at, std::string(flag).size());
    }
    EXPECT_EQ(stripped, original);
  }
  EXPECT_FALSE(std::getline(is, isLine)) << "extra: " << isLine;
  // Two cells of the block change, and three of the Plate, whose cells share one line.
  EXPECT_EQ(cellLines, 3);
}

TEST(ColliderLayoutsTool, ApplyingTheLayoutTheSceneHoldsLeavesTheFileAsItWas) {
  Authoring a;
  const std::string scene = a.scene.string();
  for (const char* path : kBases) {
    ASSERT_EQ(a.Run({"save", scene, path}).status, 0);
    const Outcome o = a.Run({"apply", scene, path});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(": 0 of "), std::string::npos) << o.out;
  }
  EXPECT_EQ(ReadAll(a.scene), kScene);
}

TEST(ColliderLayoutsTool, PrintShowsTheGridFromAboveAndOtherLayoutsAsNumbers) {
  Authoring a;
  Layout grid(ColliderGrid::kCellCount, 0);
  grid[static_cast<std::size_t>(ColliderGrid::Index(0, 0))] = 1;   // -x, -z: bottom left
  grid[static_cast<std::size_t>(ColliderGrid::Index(11, 2))] = 1;  // +z: top row
  grid[static_cast<std::size_t>(ColliderGrid::Index(5, 11))] = 7;  // not a flag
  a.Save("grid", grid);
  a.Save("row", {1, 0, -3});
  Outcome o = a.Run({"print", "grid"});
  EXPECT_EQ(o.status, 0) << o.err;
  std::string expected = "grid: 144 cells, 2 on\n..#.........\n";
  for (int row = 10; row >= 0; --row) expected += row == 5 ? "...........?\n" : row == 0 ? "#...........\n" : "............\n";
  EXPECT_EQ(o.out, expected);
  o = a.Run({"print", "row"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "row: 3 cells, 1 on\n1 0 -3\n");
}

TEST(ColliderLayoutsTool, GenerateWritesTheShapesLayouts) {
  Authoring a;
  Outcome o = a.Run({"generate", "connector_1_in", "connector_1_out"});
  EXPECT_EQ(o.status, 0) << o.err;
  for (const char* name : {"connector_1_in", "connector_1_out"})
    EXPECT_EQ(Serializer::Load(name, a.data.path()).data, ColliderGrid::ShapeLayout(name)) << name;
  o = a.Run({"generate"});
  EXPECT_EQ(o.status, 0) << o.err;
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(a.data.path() / "Resources/CollidersData")) files += e.is_regular_file();
  EXPECT_EQ(files, 195u);
  EXPECT_EQ(Serializer::Load("shape_plus_on_circle_1_out", a.data.path()).data,
            ColliderGrid::ShapeLayout("shape_plus_on_circle_1_out"));
}

}  // namespace
