// Lighting presets: capture and apply round trip through the preset file of the level's colour
// set, and the presets that are refused (leaving the lights as they were).
#include "presentation/LightsData.h"

#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/Light.h"
#include "presentation/AssetsHolder.h"
#include "presentation/DirectionalLightMain.h"
#include "presentation/ExtraLightInner.h"
#include "presentation/MovingPointLightScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A level's three marked lights and its asset registry. The main light hangs under a turned parent,
// so that world and local rotations differ.
struct LitLevel {
  engine::World world;
  engine::Light* main = nullptr;
  engine::Light* extra = nullptr;
  engine::Light* point = nullptr;
  AssetsHolder* assets = nullptr;

  LitLevel() {
    world.MakeCurrent();
    engine::Node* rig = world.CreateNode("Rig");
    rig->SetEulerAngles({0, 90, 0});
    engine::Node* m = world.CreateNode("Main", rig);
    main = m->AddComponent<engine::Light>();
    m->AddComponent<DirectionalLightMain>();
    engine::Node* e = world.CreateNode("Extra");
    extra = e->AddComponent<engine::Light>();
    e->AddComponent<ExtraLightInner>();
    engine::Node* p = world.CreateNode("Point");
    point = p->AddComponent<engine::Light>();
    point->type = engine::LightType::Point;
    p->AddComponent<MovingPointLightScript>();
    assets = world.CreateNode("Assets")->AddComponent<AssetsHolder>();
  }

  void Set(float k) {
    main->color = {0.9f * k, 0.8f, 0.7f, 1};
    main->intensity = 1.1f * k;
    main->GetNode()->SetRotation(engine::Euler(50 * k, -30, 0));
    extra->color = {0.5f, 0.6f * k, 1, 1};
    extra->intensity = 0.35f * k;
    extra->GetNode()->SetRotation(engine::Euler(35, 120 * k, 0));
    point->color = {0.75f, 0.7f, k, 1};
    point->intensity = 0.8f * k;
    point->range = 30 * k;
  }

  // Every value the presets carry, world rotations included.
  std::vector<float> Values() const {
    std::vector<float> v;
    for (const engine::Light* l : {main, extra, point}) {
      v.insert(v.end(), {l->color.r, l->color.g, l->color.b, l->color.a, l->intensity, l->range});
      const engine::Quat q = l->GetNode()->Rotation();
      v.insert(v.end(), {q.x, q.y, q.z, q.w});
    }
    return v;
  }
};

void ExpectNear(const std::vector<float>& a, const std::vector<float>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "value " << i;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Replaces every occurrence of the float `from`'s bytes by `to`'s; returns how many.
int PatchFloat(std::vector<std::uint8_t>& bytes, float from, float to) {
  std::uint8_t f[4], t[4];
  std::memcpy(f, &from, 4);
  std::memcpy(t, &to, 4);
  int n = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], f, 4) == 0) {
      std::memcpy(&bytes[i], t, 4);
      ++n;
    }
  }
  return n;
}

TEST(LightsDataTest, SavedPresetGoesBackOntoTheLightsInWorldSpace) {
  testsupport::TempFolder data;
  LitLevel level;
  level.assets->SetColorSet(EColorSet::GRAY);
  level.Set(1.0f);
  const std::vector<float> saved = level.Values();
  std::string error;
  ASSERT_TRUE(level.assets->SaveLightsData(data.path(), error)) << error;
  EXPECT_TRUE(fs::is_regular_file(data.path() / "Resources" / "LightsData" / "data_set_GRAY"));
  EXPECT_FALSE(fs::exists(data.path() / "Resources" / "LightsData" / "data_set_GRAY.tmp"));

  level.Set(0.5f);
  ASSERT_TRUE(level.assets->LoadLightsData(data.path(), error)) << error;
  ExpectNear(level.Values(), saved);

  // Another colour set has no file: logged, nothing changes.
  level.Set(0.5f);
  const std::vector<float> before = level.Values();
  level.assets->SetColorSet(EColorSet::BLUE);
  EXPECT_FALSE(level.assets->LoadLightsData(data.path(), error));
  EXPECT_EQ(level.world.LogLines().back(), "File doesn't exist at path");
  ExpectNear(level.Values(), before);
}

TEST(LightsDataTest, RefusedPresetsChangeNothing) {
  // Sentinels in the saved record, found again in the file's bytes.
  constexpr float kIntensity = 1234.5f;
  const engine::Quat turn = engine::Euler(13, 71, 29);
  const float q[4] = {turn.x, turn.y, turn.z, turn.w};
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"truncated", [](auto& b) { b.resize(b.size() - 9); }},
      {"not a stream", [](auto& b) { b.assign({'h', 'e', 'l', 'l', 'o'}); }},
      {"a NaN intensity",
       [&](auto& b) { EXPECT_EQ(PatchFloat(b, kIntensity, std::numeric_limits<float>::quiet_NaN()), 1); }},
      {"an infinite intensity",
       [&](auto& b) { EXPECT_EQ(PatchFloat(b, kIntensity, std::numeric_limits<float>::infinity()), 1); }},
      {"a zero quaternion",
       [&](auto& b) {
         for (float f : q) EXPECT_EQ(PatchFloat(b, f, 0.0f), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder data;
    LitLevel level;
    level.Set(1.0f);
    level.main->intensity = kIntensity;
    level.main->GetNode()->SetParent(nullptr, false);
    level.main->GetNode()->SetRotation(turn);
    std::string error;
    ASSERT_TRUE(level.assets->SaveLightsData(data.path(), error)) << error;
    const fs::path file = *LightsData::PresetPath(data.path(), EColorSet::PURPLE);
    std::vector<std::uint8_t> bytes = ReadBytes(file);
    c.spoil(bytes);
    WriteBytes(file, bytes);

    level.Set(0.5f);
    const std::vector<float> before = level.Values();
    EXPECT_FALSE(level.assets->LoadLightsData(data.path(), error));
    EXPECT_NE(error.find("data_set_PURPLE"), std::string::npos) << "the message names the file: " << error;
    ExpectNear(level.Values(), before);
    for (float v : level.Values()) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(LightsDataTest, RecordsThatCannotBeWrittenOrAppliedAreRefused) {
  testsupport::TempFolder data;
  LitLevel level;
  level.Set(1.0f);
  LightsData good;
  std::string error;
  ASSERT_TRUE(LightsData::Capture(level.world, EColorSet::CD, good, error)) << error;

  // A colour set outside the enumeration has no file name.
  LightsData unknown = good;
  unknown.colorSet = static_cast<EColorSet>(8);
  EXPECT_FALSE(LightsData::FileName(unknown.colorSet).has_value());
  EXPECT_FALSE(LightsData::Save(unknown, data.path(), error));
  EXPECT_FALSE(fs::exists(data.path() / "Resources" / "LightsData"));

  // A null member can be neither written nor applied.
  LightsData holed = good;
  holed.directionalLightMainRotation = nullptr;
  EXPECT_FALSE(LightsData::Save(holed, data.path(), error));
  EXPECT_NE(error.find("directionalLightMainRotation"), std::string::npos) << error;
  level.Set(0.5f);
  const std::vector<float> before = level.Values();
  EXPECT_FALSE(LightsData::Apply(level.world, holed, error));
  LightsData zero = good;
  zero.extraInnerLightRotation = std::make_shared<LightsData::QuaternionSerializer>(LightsData::QuaternionSerializer{0, 0, 0, 0});
  EXPECT_FALSE(LightsData::Apply(level.world, zero, error));
  EXPECT_NE(error.find("zero quaternion"), std::string::npos) << error;
  ExpectNear(level.Values(), before);

  // A level without its extra light cannot be captured.
  level.world.DestroyImmediate(level.extra->GetNode());
  LightsData out;
  EXPECT_FALSE(LightsData::Capture(level.world, EColorSet::CD, out, error));
  EXPECT_NE(error.find("extra light"), std::string::npos) << error;
}

TEST(LightsDataTest, AFailedSaveKeepsTheOldFile) {
  testsupport::TempFolder data;
  LitLevel level;
  level.Set(1.0f);
  const std::vector<float> first = level.Values();
  std::string error;
  ASSERT_TRUE(level.assets->SaveLightsData(data.path(), error)) << error;
  const fs::path file = *LightsData::PresetPath(data.path(), EColorSet::PURPLE);
  // The temporary cannot be created: a folder stands in its place.
  fs::create_directories(fs::path(file.string() + ".tmp"));
  level.Set(0.5f);
  EXPECT_FALSE(level.assets->SaveLightsData(data.path(), error));
  EXPECT_NE(error.find(".tmp"), std::string::npos) << error;
  error.clear();
  ASSERT_TRUE(level.assets->LoadLightsData(data.path(), error)) << error;
  ExpectNear(level.Values(), first);
}

}  // namespace
