// The feedback effects as a scene file holds them: every component is known by name, its fields
// load (references included) and the scene comes to life with the bloom, gradient, ripples and
// line in place.
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/GameComponents.h"
#include "presentation/BloomControl.h"
#include "presentation/CameraGradientColorScript.h"
#include "presentation/LineScript.h"
#include "presentation/MenuCameraColorScript.h"
#include "presentation/RippleScript.h"
#include "presentation/RipplesContainer.h"
#include "presentation/ShockwaveScript.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr const char* kScene = R"({
  "format": 1, "name": "effects",
  "nodes": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "PostProcessProfile", "id": "profile", "fields": {"bloomIntensity": 0.5}},
      {"type": "BloomControl", "fields": {"ppProfile": {"component": "#profile"}}}]},
    {"name": "Background", "components": [
      {"type": "CameraGradientColorScript",
       "fields": {"gradientTop": "#FF8000", "gradientBottom": "#0040C0", "isInitRoot": false}}],
     "children": [{"name": "Sprite", "components": [{"type": "SpriteRenderer"}]}]},
    {"name": "Menu Background", "components": [{"type": "MenuCameraColorScript"}],
     "children": [{"name": "Sprite", "components": [{"type": "SpriteRenderer"}]}]},
    {"name": "Ripples", "components": [{"type": "RipplesContainer"}], "children": [
      {"name": "Ripple", "scale": 0, "components": [
        {"type": "SpriteRenderer", "fields": {"color": [1, 1, 1, 0]}},
        {"type": "RippleScript", "fields": {"denyColor": "#FF2020"}}]}]},
    {"name": "Shockwave", "components": [{"type": "ShockwaveScript"}]},
    {"name": "Line", "components": [{"type": "LineScript"}], "children": [
      {"name": "A", "position": [0, 1, 0], "components": [{"type": "LinePointScript"}]},
      {"name": "B", "position": [2, 1, 0], "components": [{"type": "LinePointScript"}]}]}
  ]
})";

TEST(EffectsScene, LoadsFromAFileAndComesToLife) {
  RegisterGameComponents();
  World world;
  world.MakeCurrent();
  world.SetBuildList({"effects"});
  world.SetSceneBuilder([](World& w, Scene& scene, std::string& error) {
    return SceneLoader("").LoadSceneText(w, scene, kScene, "effects.json", error);
  });
  std::string error;
  ASSERT_TRUE(world.LoadSceneNow(0, false, &error)) << error;
  world.Step(1.0f / 30.0f);

  auto* bloom = world.FindObjectOfType<BloomControl>();
  ASSERT_NE(bloom, nullptr);
  ASSERT_NE(bloom->ppProfile.Get(), nullptr);
  EXPECT_FLOAT_EQ(bloom->ppProfile->bloom.intensity, BloomControl::BASE_INTENSITY);

  auto* gradient = world.FindObjectOfType<CameraGradientColorScript>();
  ASSERT_NE(gradient, nullptr);
  auto sprite = gradient->GetNode()->Find("Sprite")->GetComponent<SpriteRenderer>()->GetSprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture->GetPixel(0, 0), Color(1, 128 / 255.0f, 0, 1));

  auto* menu = world.FindObjectOfType<MenuCameraColorScript>();
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->spriteRenderer.Get(), nullptr);

  ASSERT_NE(RipplesContainer::Get(), nullptr);
  ASSERT_EQ(RipplesContainer::Get()->ripples.size(), 1u);
  EXPECT_EQ(RipplesContainer::Get()->ripples[0]->denyColor, Color(1, 32 / 255.0f, 32 / 255.0f, 1));
  EXPECT_NE(ShockwaveScript::Get(), nullptr);

  auto* line = world.FindObjectOfType<LineScript>();
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->line.Get(), nullptr);
  EXPECT_EQ(line->line->PositionCount(), 2u);
}

}  // namespace
