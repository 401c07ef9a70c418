// Rendering and interface data: materials shared and private, asset resolution, trails, buttons,
// post-processing stages, pointer rays on screen overlays, and template copies of these components.
#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UiRaycast.h"
#include "engine/render/UiRect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// A world whose catalogue looks for files in a fresh folder and keeps its warnings quiet.
class RenderData : public ::testing::Test {
 protected:
  // The test's name keeps the folders of different tests in one run apart. Clearing the folder
  // before creating it removes files left by a run that ended before TearDown, which could
  // otherwise satisfy a lookup that should fail.
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("qt_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The catalogue must look in the same folder that WriteFile writes to, so "Plain" here means
    // materials/Plain.json under root.
    catalog().SetContentRoot(root.string());
    // Dropping the callback only silences the output. Warnings() still collects the messages, and
    // many tests count them.
    catalog().onWarning = nullptr;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  AssetCatalog& catalog() { return world.Service<AssetCatalog>(); }
  // Missing parent folders are created first because std::ofstream does not create them. The
  // stream is a temporary, so the file is flushed and closed by the end of its statement and the
  // catalogue can read it at once.
  void WriteFile(const std::string& relative, const std::string& text) {
    auto path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  World world;
  std::filesystem::path root;
};

// The default tolerance is below one 8-bit colour step (1/255 is about 0.0039), so a channel wrong
// by a single step still fails. EXPECT rather than ASSERT lets all four channels report.
void ExpectColor(Color actual, Color expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.r, expected.r, tol);
  EXPECT_NEAR(actual.g, expected.g, tol);
  EXPECT_NEAR(actual.b, expected.b, tol);
  EXPECT_NEAR(actual.a, expected.a, tol);
}

// Returns the renderer rather than its node, since the material tests work only with the renderer.
MeshRenderer* AddMesh(World& w, const std::string& name, const std::shared_ptr<Material>& m) {
  Node* n = w.CreateNode(name);
  n->AddComponent<MeshFilter>()->SetMesh("Cube");
  auto* r = n->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(m);
  return r;
}

}  // namespace

// --- materials ---

TEST_F(RenderData, PrivateMaterialIsACopyMadeOnceAndSharedChangesReachEveryOtherUser) {
  auto shared = catalog().CreateMaterial("Klocki");
  shared->SetColor(kEmissionColorProperty, Color(0, 0, 0, 1));
  MeshRenderer* a = AddMesh(world, "a", shared);
  MeshRenderer* b = AddMesh(world, "b", shared);
  MeshRenderer* c = AddMesh(world, "c", shared);

  // The first call to material() is what creates the copy. From here a->sharedMaterial() returns
  // that copy too, so the local variable "shared" is the way back to the original.
  std::shared_ptr<Material> own = a->material();
  ASSERT_NE(own, shared);
  EXPECT_TRUE(a->HasOwnMaterial());
  EXPECT_EQ(a->material(), own) << "the private copy is made on the first access only";
  EXPECT_EQ(a->sharedMaterial(), own) << "the renderer now draws its copy";
  ExpectColor(own->GetColor(kEmissionColorProperty), Color(0, 0, 0, 1));

  own->SetColor(kEmissionColorProperty, Color(1, 0, 0, 1));
  ExpectColor(shared->GetColor(kEmissionColorProperty), Color(0, 0, 0, 1));

  // The copy was taken before this change, which is why own stays white below while c, still on
  // the shared object, turns green.
  b->sharedMaterial()->SetColor(Color(0, 1, 0, 1));
  EXPECT_EQ(c->sharedMaterial()->GetColor(), Color(0, 1, 0, 1)) << "a shared change reaches every user";
  EXPECT_EQ(own->GetColor(), Color::White()) << "but not a private copy made before";
  EXPECT_FALSE(b->HasOwnMaterial());

  // Assigning a shared material drops the copy; the next access copies the new one.
  a->SetSharedMaterial(shared);
  EXPECT_FALSE(a->HasOwnMaterial());
  EXPECT_EQ(a->sharedMaterial(), shared);
  // The variable own still holds the first copy, so its address cannot be reused and the
  // inequality below proves a new object. The new copy is green because it was taken after the
  // shared colour changed.
  auto second = a->material();
  EXPECT_NE(second, own);
  EXPECT_EQ(second->GetColor(), Color(0, 1, 0, 1));
}

// With no material assigned, sharedMaterial() stays null while drawing and material() fall back to
// a default chosen by renderer type: lit for meshes, sprite for sprites.
TEST_F(RenderData, RendererWithoutMaterialCopiesItsKindsDefault) {
  Node* n = world.CreateNode("n");
  auto* mesh = n->AddComponent<MeshRenderer>();
  auto* sprite = world.CreateNode("s")->AddComponent<SpriteRenderer>();
  EXPECT_EQ(mesh->sharedMaterial(), nullptr);
  EXPECT_EQ(mesh->MaterialForDrawing()->name, kDefaultLitMaterial);

  auto own = sprite->material();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Shader(), "Sprite");
  EXPECT_TRUE(own->IsTransparent());
  // Changes the queue on the sprite's private copy. The catalogue's default must keep its own
  // value, or one sprite's edit would reach every sprite that relies on the default.
  own->renderQueue = 2002;
  EXPECT_EQ(catalog().FindMaterial(kDefaultSpriteMaterial)->renderQueue, kRenderQueueTransparent);
  EXPECT_TRUE(mesh->material()->HasColor(kEmissionColorProperty));
}

// Glow spells out most settings and Plain gives only a render queue, so together they show what a
// material takes from its file and what it gets when the file is silent.
TEST_F(RenderData, PropertyPresenceFollowsShaderFileAndSetCalls) {
  WriteFile("materials/Signs/Glow.json", R"({
    "shader": "Unlit", "transparent": true, "enableInstancing": true, "texture": "Noise",
    "colors": {"_Color": "#FF800040", "_EmissionColor": [0.5, 0.25, 0]},
    "floats": {"_Cutoff": 0.3}})");
  WriteFile("materials/Plain.json", R"({"renderQueue": 2450})");

  auto glow = catalog().FindMaterial("Signs/Glow");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->Shader(), "Unlit");
  // The file gives no renderQueue, so the transparent queue follows from "transparent": true
  // alone.
  EXPECT_EQ(glow->renderQueue, kRenderQueueTransparent);
  EXPECT_TRUE(glow->enableInstancing);
  EXPECT_EQ(glow->texture, "Noise");
  // The hex text is read as red, green, blue, alpha: FF is 255/255 = 1, 80 is 128/255, 00 is 0 and
  // 40 is 64/255. The three-number list on the next line has no alpha and gets 1.
  ExpectColor(glow->GetColor(), Color(1, 128 / 255.0f, 0, 64 / 255.0f));
  ExpectColor(glow->GetColor(kEmissionColorProperty), Color(0.5f, 0.25f, 0, 1));
  EXPECT_FLOAT_EQ(glow->GetFloat("_Cutoff"), 0.3f);
  EXPECT_EQ(catalog().FindMaterial("Signs/Glow"), glow) << "a file is read once";

  auto plain = catalog().FindMaterial("Plain");
  struct Case {
    std::shared_ptr<Material> material;
    const char* property;
    bool present;
  };
  auto sprite = std::make_shared<Material>("s", "Sprite");
  // A property counts as present when the shader brings it or the file sets it. Glow's shader is
  // Unlit, so "_Cutoff" comes from its file and "_Glossiness" is absent, while Plain names no
  // shader and still has "_Glossiness".
  const Case cases[] = {
      {plain, kColorProperty, true},         {plain, kEmissionColorProperty, true},
      {plain, "_Glossiness", true},          {sprite, kColorProperty, true},
      {sprite, kEmissionColorProperty, false}, {glow, "_Cutoff", true},
      {glow, "_Glossiness", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.material->HasProperty(c.property), c.present) << c.material->name << " " << c.property;
  }
  EXPECT_EQ(plain->renderQueue, 2450);
  EXPECT_FALSE(plain->IsTransparent());
  // Reading a colour the material lacks gives Color::Clear() instead of failing. Setting it
  // afterwards is enough to make the property present.
  ExpectColor(sprite->GetColor(kEmissionColorProperty), Color::Clear());
  sprite->SetColor(kEmissionColorProperty, Color(1, 1, 1, 1));
  EXPECT_TRUE(sprite->HasProperty(kEmissionColorProperty));
  EXPECT_TRUE(catalog().Warnings().empty());
}

// Three kinds of trouble are covered: valid JSON with one wrong value, text that does not parse,
// and a file that is not there. Each lookup must still return a usable material.
TEST_F(RenderData, BrokenOrMissingMaterialFallsBackAndIsReportedOnceWithItsPath) {
  WriteFile("materials/Bad.json", R"({"colors": {"_Color": [1, "x", 0]}})");
  WriteFile("materials/Garbled.json", "{ not json");

  auto bad = catalog().FindMaterial("Bad");
  catalog().FindMaterial("Bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->GetColor(), Color::White());
  // ASSERT is needed because the next line indexes element 0. Bad was looked up twice, so a count
  // of one also shows that the second lookup did not report again.
  ASSERT_EQ(catalog().Warnings().size(), 1u);
  EXPECT_NE(catalog().Warnings()[0].find("materials/Bad.json: colors._Color"), std::string::npos)
      << catalog().Warnings()[0];

  EXPECT_NE(catalog().FindMaterial("Garbled"), nullptr);
  EXPECT_NE(catalog().FindMaterial("Nowhere"), nullptr);
  catalog().FindMaterial("Nowhere");
  // One warning each for Bad, Garbled and Nowhere makes three; the second lookup of Nowhere adds
  // none.
  EXPECT_EQ(catalog().Warnings().size(), 3u);
  EXPECT_FALSE(catalog().HasMaterial("Nowhere/Else"));
  // Bad still counts as existing although one of its values was rejected.
  EXPECT_TRUE(catalog().HasMaterial("Bad"));
}

// --- meshes, sprites ---

TEST_F(RenderData, UnknownMeshResolvesToAPlaceholderReportedOnce) {
  // The file holds only an object name and no geometry. That is enough here, because the test
  // checks just the resolved shape and path.
  WriteFile("meshes/Models/Turn.obj", "o Turn\n");
  std::vector<std::string> sink;
  // Replaces the null callback from SetUp so that messages can be counted as they are delivered.
  catalog().onWarning = [&](const std::string& m) { sink.push_back(m); };

  MeshFilter* f1 = world.CreateNode("a")->AddComponent<MeshFilter>();
  MeshFilter* f2 = world.CreateNode("b")->AddComponent<MeshFilter>();
  MeshFilter* f3 = world.CreateNode("c")->AddComponent<MeshFilter>();
  f1->SetMesh("Models/Shapes/Nothing");
  f2->SetMesh("Models/Shapes/Nothing");
  f3->SetMesh("Models/Turn");

  auto m1 = f1->sharedMesh();
  ASSERT_NE(m1, nullptr);
  EXPECT_TRUE(m1->IsPlaceholder());
  EXPECT_EQ(m1->name, "Models/Shapes/Nothing");
  // Both filters asked for the same unknown name and must get the same placeholder object, not two
  // equal ones. The single entry in sink shows that the second request stayed silent.
  EXPECT_EQ(f2->sharedMesh(), m1);
  ASSERT_EQ(sink.size(), 1u);
  EXPECT_NE(sink[0].find("Models/Shapes/Nothing"), std::string::npos);

  EXPECT_EQ(f3->sharedMesh()->shape, MeshShape::File);
  EXPECT_EQ(f3->sharedMesh()->path, (root / "meshes/Models/Turn.obj").string());
  // The filter has already resolved its old name at this point, so SetMesh must also drop that
  // result. Otherwise the next sharedMesh() would still return the file mesh.
  f3->SetMesh("Cube");
  EXPECT_EQ(f3->sharedMesh()->shape, MeshShape::Cube) << "a new name is resolved again";
  EXPECT_EQ(sink.size(), 1u);
}

// A sprite built in code has no file to reload from, so copying a node has to carry the sprite
// object itself and not just its name.
TEST_F(RenderData, CodeMadeSpriteKeepsItsTextureAndSurvivesACopy) {
  auto texture = std::make_shared<Texture>("gradient", 1, 2);
  // The two pixels differ so that reading (0, 1) from the copied sprite later would expose swapped
  // or lost rows.
  texture->SetPixel(0, 0, Color(1, 0, 0, 1));
  texture->SetPixel(0, 1, Color(0, 0, 1, 1));
  texture->Apply();
  auto sprite = catalog().CreateSprite("gradient", texture, PixelRect{0, 0, 1, 2}, {0.5f, 0.5f}, 1.0f);
  EXPECT_EQ(sprite->WorldSize(), Vec2(1, 2));

  Node* n = world.CreateNode("bg");
  auto* r = n->AddComponent<SpriteRenderer>();
  r->SetSprite(sprite);
  Node* copy = world.Instantiate(*n);
  auto copied = copy->GetComponent<SpriteRenderer>()->GetSprite();
  ASSERT_EQ(copied, sprite);
  EXPECT_EQ(copied->texture->GetPixel(0, 1), Color(0, 0, 1, 1));

  // Setting by name takes the lookup path instead. An unknown name gives a flagged placeholder,
  // never null, and the repeated GetSprite() calls add only one warning.
  r->SetSprite("Missing/Icon");
  ASSERT_NE(r->GetSprite(), nullptr);
  EXPECT_TRUE(r->GetSprite()->placeholder);
  EXPECT_EQ(catalog().Warnings().size(), 1u);
}

// --- trails ---

TEST_F(RenderData, TrailRecordsMovedPositionsAndDropsOldOnes) {
  Node* corner = world.CreateNode("corner");
  auto* trail = corner->AddComponent<TrailRenderer>();
  trail->time = 0.25f;
  trail->minVertexDistance = 0.5f;

  // With steps of 0.1 s and a lifetime of 0.25 s, a point survives two further steps (0.2 s) and
  // is dropped on the third (0.3 s). The counts below all follow from this.
  const float dt = 0.1f;
  world.Step(dt);  // records the starting point
  ASSERT_EQ(trail->PositionCount(), 1u);
  corner->SetPosition({0.2f, 0, 0});  // closer than minVertexDistance: no point
  world.Step(dt);
  EXPECT_EQ(trail->PositionCount(), 1u);
  corner->SetPosition({1, 0, 0});
  world.Step(dt);
  ASSERT_EQ(trail->PositionCount(), 2u);
  EXPECT_EQ(trail->Points().back().position, Vec3(1, 0, 0));

  corner->SetPosition({2, 0, 0});
  world.Step(dt);  // the first point is now 0.3 s old
  // The count stays at two because one point left and one arrived: the start expired and (2, 0, 0)
  // was added.
  ASSERT_EQ(trail->PositionCount(), 2u);
  EXPECT_EQ(trail->Points().front().position, Vec3(1, 0, 0));

  trail->emitting = false;
  corner->SetPosition({5, 0, 0});
  world.Step(dt);
  world.Step(dt);
  // The newest point, (2, 0, 0), is only 0.2 s old after two of these steps, so the third is
  // needed to empty the trail. The move to x = 5 leaves no point.
  world.Step(dt);
  EXPECT_EQ(trail->PositionCount(), 0u) << "without emitting, points only age out";

  // Switched off, it records nothing; switched on after Clear it starts afresh where it is.
  trail->emitting = true;
  // Emitting is back on, so the empty trail after the next step can only be due to the component
  // being disabled.
  trail->SetEnabled(false);
  world.Step(dt);
  EXPECT_EQ(trail->PositionCount(), 0u);
  corner->SetPosition({7, 0, 0});
  trail->Clear();
  trail->SetEnabled(true);
  // Only the present position is recorded. Nothing links it to where the node was before it was
  // disabled.
  world.Step(dt);
  ASSERT_EQ(trail->PositionCount(), 1u);
  EXPECT_EQ(trail->Points().front().position, Vec3(7, 0, 0));
}

// --- buttons ---

namespace {
// Counts calls made through a button's named action, so a test can tell which instance was
// reached.
class PressCounter : public Component {
  QT_COMPONENT(PressCounter)
 public:
  int presses = 0;
  void Count() { ++presses; }
};
// Ties the text "Count" to the member function, which is how a button finds it from onClickMethod.
// Both tests that press by name call this first, so neither depends on the other having run.
void RegisterPressCounterActions() { ButtonActions::Register<PressCounter>("Count", &PressCounter::Count); }
}  // namespace

TEST_F(RenderData, ButtonPressRunsItsActionsOnlyWhenItCanBePressed) {
  RegisterPressCounterActions();
  struct Case {
    bool interactable, enabled, active, pressed;
  };
  // The first row meets all conditions and each other row switches off exactly one, so a failing
  // row points to the check that was missed.
  const Case cases[] = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, true, false},
      {true, true, false, false},
  };
  for (const Case& c : cases) {
    Node* n = world.CreateNode("button");
    auto* counter = n->AddComponent<PressCounter>();
    auto* button = n->AddComponent<Button>();
    int codePresses = 0;
    // A button has two independent routes, this callback and the target with its method name. One
    // press must run both, and a refused press must run neither.
    button->onClick = [&] { ++codePresses; };
    button->onClickTarget = counter;
    button->onClickMethod = "Count";
    button->interactable = c.interactable;
    button->SetEnabled(c.enabled);
    n->SetActive(c.active);

    EXPECT_EQ(button->Press(), c.pressed);
    EXPECT_EQ(counter->presses, c.pressed ? 1 : 0);
    EXPECT_EQ(codePresses, c.pressed ? 1 : 0);
  }

  Node* n = world.CreateNode("unbound");
  auto* button = n->AddComponent<Button>();
  button->onClickTarget = n->AddComponent<PressCounter>();
  button->onClickMethod = "Explode";
  // Press() reports whether the button could be pressed, not whether its action was found, so an
  // unregistered method name still gives true. The second press checks that the warning is not
  // repeated.
  EXPECT_TRUE(button->Press());
  button->Press();
  ASSERT_EQ(catalog().Warnings().size(), 1u);
  EXPECT_NE(catalog().Warnings()[0].find("Explode"), std::string::npos);
}

// --- post-processing ---

TEST_F(RenderData, BloomIntensityAndStagesCanBeReadWrittenAndSwitched) {
  auto* profile = world.CreateNode("camera")->AddComponent<PostProcessProfile>();
  profile->SetBloomIntensity(2.1f);
  EXPECT_FLOAT_EQ(profile->GetBloomIntensity(), 2.1f);

  // A working copy of the record, changed and written back whole.
  BloomSettings working = profile->bloom;
  // The working copy is a separate value, so the profile keeps 2.1 until the whole record is
  // assigned back.
  working.intensity = 8.0f;
  EXPECT_FLOAT_EQ(profile->bloom.intensity, 2.1f);
  profile->bloom = working;
  EXPECT_FLOAT_EQ(profile->GetBloomIntensity(), 8.0f);

  EXPECT_TRUE(profile->SetStageEnabled("bloom", false));
  EXPECT_TRUE(profile->SetStageEnabled("antiAliasing", false));
  EXPECT_TRUE(profile->SetStageEnabled("vignette", true));
  // The result tells whether a stage of that name exists. An unknown name gives false instead of
  // being added.
  EXPECT_FALSE(profile->SetStageEnabled("lensFlare", true));
  EXPECT_FALSE(profile->bloom.enabled);
  EXPECT_FALSE(profile->antiAliasing.enabled);
  EXPECT_TRUE(profile->vignette.enabled);
  EXPECT_FALSE(profile->colorGrading.enabled);
  // Stage() must return the address of the profile's own member, so that changes made through the
  // pointer reach the profile.
  EXPECT_EQ(profile->Stage("colorGrading"), &profile->colorGrading);
}

// Setting a name twice keeps the last value, a missing float gives the caller's fallback, and
// HasGlobal also finds names that were set as textures.
TEST_F(RenderData, GlobalShaderValuesReadBackWithFallbacks) {
  auto& settings = world.Service<RenderSettings>();
  settings.SetGlobalFloat("_ShadowNoiseScale", 1.0f);
  settings.SetGlobalFloat("_ShadowNoiseScale", 2.5f);
  auto noise = std::make_shared<Texture>("noise", 4, 4);
  settings.SetGlobalTexture("_ShadowNoise", noise);
  EXPECT_FLOAT_EQ(settings.GetGlobalFloat("_ShadowNoiseScale"), 2.5f);
  EXPECT_FLOAT_EQ(settings.GetGlobalFloat("_Missing", -1.0f), -1.0f);
  EXPECT_EQ(settings.GetGlobalTexture("_ShadowNoise"), noise);
  EXPECT_TRUE(settings.HasGlobal("_ShadowNoise"));
  EXPECT_FALSE(settings.HasGlobal("_Missing"));
}

// --- pointer rays on screen overlays ---

namespace {
// A 1600 x 900 screen over a canvas with an 800 x 450 reference (scale 2): a 100 x 50 image
// anchored at the bottom-left corner (offset 10, 10), and a right-hand strip stretched over
// the full height, 200 units wide, holding a centred 40 x 40 button image.
struct Hud {
  Canvas* canvas;
  Image* corner;
  Image* strip;
  Image* buttonImage;
  Button* button;
};
Hud BuildHud(World& w) {
  Hud h{};
  Node* root = w.CreateNode("Hud");
  h.canvas = root->AddComponent<Canvas>();
  h.canvas->scaleWithScreenSize = true;
  // 1600/800 and 900/450 are both 2, so the scale is the same whichever axis it is taken from.
  h.canvas->referenceResolution = {800, 450};

  Node* corner = w.CreateNode("Corner", root);
  auto* cr = corner->AddComponent<UiRect>();
  // Equal anchors pin the rect to a single point, so sizeDelta is its full size. With the pivot at
  // the bottom-left, the offset of 10, 10 is the position of that corner.
  cr->anchorMin = cr->anchorMax = {0, 0};
  cr->pivot = {0, 0};
  cr->anchoredPosition = {10, 10};
  cr->sizeDelta = {100, 50};
  h.corner = corner->AddComponent<Image>();

  Node* strip = w.CreateNode("Strip", root);
  auto* sr = strip->AddComponent<UiRect>();
  // The anchors span the full height but no width, and sizeDelta is added to that span: 0 + 200
  // wide and 450 + 0 high. The pivot at x = 1 makes the strip grow inwards from the right edge,
  // covering x from 600 to 800 in canvas units.
  sr->anchorMin = {1, 0};
  sr->anchorMax = {1, 1};
  sr->pivot = {1, 0.5f};
  sr->sizeDelta = {200, 0};
  h.strip = strip->AddComponent<Image>();

  Node* holder = w.CreateNode("Holder", strip);  // no layout of its own
  Node* button = w.CreateNode("Button", holder);
  // The holder has no rect, so the button is laid out against the strip. Anchors and pivot stay at
  // their defaults, which centre it.
  button->AddComponent<UiRect>()->sizeDelta = {40, 40};
  h.buttonImage = button->AddComponent<Image>();
  h.button = button->AddComponent<Button>();
  return h;
}
}  // namespace

// Expected values are canvas units times 2. The corner image runs from (10, 10) to (110, 60),
// giving (20, 20) to (220, 120). The strip's centre (700, 225) becomes (1400, 450), and the
// 40-unit button is 80 pixels wide, so it reaches 40 pixels each way.
TEST_F(RenderData, ElementsLieWhereTheirAnchorsAndTheCanvasScalePutThem) {
  Hud h = BuildHud(world);
  const Vec2 screen{1600, 900};
  auto corner = ScreenRectOf(*h.corner->GetNode(), screen);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->min, Vec2(20, 20));
  EXPECT_EQ(corner->max, Vec2(220, 120));
  auto strip = ScreenRectOf(*h.strip->GetNode(), screen);
  EXPECT_EQ(strip->min, Vec2(1200, 0));
  EXPECT_EQ(strip->max, Vec2(1600, 900));
  auto button = ScreenRectOf(*h.buttonImage->GetNode(), screen);
  EXPECT_EQ(button->min, Vec2(1360, 410));
  EXPECT_EQ(button->max, Vec2(1440, 490));

  // The centre stays at (1400, 450) while the half size grows from 40 to 80 pixels, giving 1320 to
  // 1480 across and 370 to 530 up.
  h.button->GetNode()->SetLocalScale({2, 2, 1});  // scales about its pivot
  button = ScreenRectOf(*h.buttonImage->GetNode(), screen);
  EXPECT_EQ(button->min, Vec2(1320, 370));
  EXPECT_EQ(button->max, Vec2(1480, 530));

  // A node with neither a rect nor a canvas above it has no place on the screen, so the result is
  // empty.
  EXPECT_FALSE(ScreenRectOf(*world.CreateNode("loose"), screen));
}

TEST_F(RenderData, PointerIsOverUiOnlyOnLiveRayCatchingElements) {
  Hud h = BuildHud(world);
  const Vec2 screen{1600, 900};
  struct Case {
    Vec2 point;
    bool over;
    Image* top;
  };
  // The point (10, 10) would be inside if the canvas scale were ignored, but the image starts at
  // pixel 20. The point (800, 450) lies in the gap between the corner image, ending at x = 220,
  // and the strip, starting at 1200.
  const Case cases[] = {
      {{100, 50}, true, h.corner},        {{20, 20}, true, h.corner},  // edges count
      {{10, 10}, false, nullptr},         {{800, 450}, false, nullptr},
      {{1250, 100}, true, h.strip},       {{1400, 450}, true, h.buttonImage},  // later is on top
  };
  for (const Case& c : cases) {
    auto hits = RaycastUi(world, c.point, screen);
    EXPECT_EQ(IsPointOverUi(world, c.point, screen), c.over) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hits.empty() ? nullptr : hits.front(), c.top) << c.point.x << "," << c.point.y;
  }
  // The same point hits both button and strip, but the strip has no Button component, so a point
  // over the strip alone gives null.
  EXPECT_EQ(ButtonAt(world, {1400, 450}, screen), h.button);
  EXPECT_EQ(ButtonAt(world, {1250, 100}, screen), nullptr);

  // Fully transparent still catches rays; not catching rays, switched off or on a disabled
  // canvas does not.
  h.corner->SetAlpha(0);
  EXPECT_TRUE(IsPointOverUi(world, {100, 50}, screen));
  h.corner->raycastTarget = false;
  EXPECT_FALSE(IsPointOverUi(world, {100, 50}, screen));
  // These switches add up, as none is undone. With the button's node inactive, the strip beneath
  // it becomes the front hit; the strip is then still live when the canvas is disabled, so the
  // last check depends on the canvas alone.
  h.buttonImage->GetNode()->SetActive(false);
  EXPECT_EQ(RaycastUi(world, {1400, 450}, screen).front(), h.strip);
  h.canvas->SetEnabled(false);
  EXPECT_FALSE(IsPointOverUi(world, {1250, 100}, screen));
}

// Both HUDs lie in the same place, so the point hits one corner image in each. The second HUD is
// also the later one, so only lowering its order to -1 proves that sortingOrder outweighs creation
// order.
TEST_F(RenderData, HigherCanvasSortingOrderIsOnTop) {
  Hud low = BuildHud(world);
  Hud high = BuildHud(world);
  high.canvas->sortingOrder = 5;
  low.canvas->sortingOrder = 0;
  auto hits = RaycastUi(world, {100, 50}, {1600, 900});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], high.corner);
  high.canvas->sortingOrder = -1;
  EXPECT_EQ(RaycastUi(world, {100, 50}, {1600, 900})[0], low.corner);
}

// --- copies of templates ---

TEST_F(RenderData, TemplateCopyCarriesEveryDeclaredFieldAndMaterialSharing) {
  RegisterPressCounterActions();
  auto shared = catalog().CreateMaterial("Edge");
  Node* tpl = world.CreateNode("Sign");
  tpl->AddComponent<MeshFilter>()->SetMesh("Models/pair_connector_single");
  auto* mr = tpl->AddComponent<MeshRenderer>();
  mr->SetSharedMaterials({shared, shared});
  mr->receiveShadows = false;
  mr->shadowCasting = ShadowCasting::Off;
  mr->sortingOrder = 3;
  // Gives slot 1 of the template a private copy, while slot 0 keeps the shared material. The two
  // slots then show how Instantiate treats each kind.
  mr->MaterialAt(1)->SetColor(kEmissionColorProperty, Color(0, 1, 0, 1));

  auto* light = tpl->AddComponent<Light>();
  light->type = LightType::Point;
  light->color = Color(1, 0.5f, 0.25f, 1);
  light->intensity = 0.7f;
  light->range = 12;
  light->renderMode = LightRenderMode::ForceVertex;

  Node* lineNode = world.CreateNode("Line", tpl);
  auto* line = lineNode->AddComponent<LineRenderer>();
  line->SetPositions({{0, 0, 0}, {1, 2, 3}});
  line->widthInPixels = true;
  line->SetWidth(4);
  line->SetColor(Color::Black());

  Node* label = world.CreateNode("Label", tpl);
  auto* text = label->AddComponent<Text>();
  text->text = "12";
  text->fontSize = 30;
  text->alignment = TextAlignment::MiddleCenter;
  text->color = Color(1, 1, 1, 0);
  text->raycastTarget = false;
  auto* counter = label->AddComponent<PressCounter>();
  auto* button = label->AddComponent<Button>();
  button->interactable = false;
  // The target sits inside the template, so copying the pointer as it is would leave the new
  // button pressing the template's counter.
  button->onClickTarget = counter;
  button->onClickMethod = "Count";

  auto* profile = tpl->AddComponent<PostProcessProfile>();
  profile->bloom.intensity = 2.1f;
  profile->bloom.threshold = 0.8f;
  profile->antiAliasing.mode = AntiAliasingMode::Smaa;

  Node* copy = world.Instantiate(*tpl);

  EXPECT_EQ(copy->GetComponent<MeshFilter>()->MeshName(), "Models/pair_connector_single");
  auto* cmr = copy->GetComponent<MeshRenderer>();
  EXPECT_FALSE(cmr->receiveShadows);
  EXPECT_EQ(cmr->shadowCasting, ShadowCasting::Off);
  EXPECT_EQ(cmr->sortingOrder, 3);
  ASSERT_EQ(cmr->MaterialCount(), 2u);
  EXPECT_EQ(cmr->SharedMaterialAt(0), shared);
  EXPECT_EQ(cmr->SharedMaterialAt(1), mr->SharedMaterialAt(1)) << "the template's copy, not a new one";
  // This must come before the MaterialAt(1) call below, which creates a private copy. If ownership
  // were copied along with the material, editing the copy would also change the template.
  EXPECT_FALSE(cmr->HasOwnMaterial(1));
  EXPECT_NE(cmr->MaterialAt(1), mr->SharedMaterialAt(1)) << "the copy's first access makes its own";
  EXPECT_EQ(cmr->MaterialAt(1)->GetColor(kEmissionColorProperty), Color(0, 1, 0, 1));

  auto* clight = copy->GetComponent<Light>();
  EXPECT_EQ(clight->type, LightType::Point);
  EXPECT_EQ(clight->color, light->color);
  EXPECT_FLOAT_EQ(clight->intensity, 0.7f);
  EXPECT_FLOAT_EQ(clight->range, 12);
  EXPECT_EQ(clight->renderMode, LightRenderMode::ForceVertex);

  auto* cline = copy->FindChild("Line")->GetComponent<LineRenderer>();
  EXPECT_EQ(cline->points, line->points);
  EXPECT_TRUE(cline->widthInPixels);
  EXPECT_FLOAT_EQ(cline->endWidth, 4);
  EXPECT_EQ(cline->startColor, Color::Black());

  Node* clabel = copy->FindChild("Label");
  auto* ctext = clabel->GetComponent<Text>();
  EXPECT_EQ(ctext->text, "12");
  EXPECT_EQ(ctext->fontSize, 30);
  EXPECT_EQ(ctext->alignment, TextAlignment::MiddleCenter);
  EXPECT_EQ(ctext->color, Color(1, 1, 1, 0));
  EXPECT_FALSE(ctext->raycastTarget);
  auto* cbutton = clabel->GetComponent<Button>();
  EXPECT_FALSE(cbutton->interactable);
  EXPECT_EQ(cbutton->onClickTarget, Handle<Component>(clabel->GetComponent<PressCounter>()))
      << "a binding inside the template points at the copy";
  // The copied button is not interactable, as checked above, so it has to be switched on before
  // Press() can do anything. The two counters then show that only the copy's action ran.
  cbutton->interactable = true;
  cbutton->Press();
  EXPECT_EQ(clabel->GetComponent<PressCounter>()->presses, 1);
  EXPECT_EQ(counter->presses, 0);

  // The settings live in nested records, so the copy must carry the values inside each stage as
  // well as the component's direct fields.
  auto* cprofile = copy->GetComponent<PostProcessProfile>();
  EXPECT_FLOAT_EQ(cprofile->GetBloomIntensity(), 2.1f);
  EXPECT_FLOAT_EQ(cprofile->bloom.threshold, 0.8f);
  EXPECT_EQ(cprofile->antiAliasing.mode, AntiAliasingMode::Smaa);
}
