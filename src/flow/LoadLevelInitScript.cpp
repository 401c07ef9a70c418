// The level-select root: the level-selection screen shown and hidden, and level icon presses.
#include "flow/LoadLevelInitScript.h"

#include "audio/AudioConfig.h"
#include "engine/Audio.h"
#include "engine/CachedInstance.h"
#include "engine/Camera.h"
#include "engine/LevelList.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/Canvas.h"
#include "engine/render/UiRect.h"
#include "presentation/MenuCameraColorScript.h"
#include "ui/UIScript.h"

namespace {

// Searches the loaded scenes in order, testing a root before its descendants, so with duplicate
// names the first match wins. Returns nullptr when nothing matches, and callers must allow for
// that.
engine::Node* FindNodeNamed(engine::World& world, std::string_view name) {
  for (engine::Scene* scene : world.Scenes().LoadedScenes()) {
    for (const auto& root : scene->Roots()) {
      if (root->Name() == name) return root.get();
      if (engine::Node* n = root->FindDescendant(name)) return n;
    }
  }
  return nullptr;
}

}  // namespace

engine::Handle<LoadLevelInitScript> LoadLevelInitScript::instance;

void LoadLevelInitScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "camera2D", camera2D);
  engine::Field(v, "levelSelectRoot", levelSelectRoot);
  engine::Field(v, "clickHandled", clickHandled);
}

LoadLevelInitScript* LoadLevelInitScript::Get() { return engine::CachedInstance(instance); }

// The search result contains this component too, hence the comparison with this. A duplicate
// returns before touching instance, so the handle keeps pointing at the survivor.
void LoadLevelInitScript::Awake() {
  engine::World& world = *GetWorld();
  // One per run: a second copy of the init-root scene goes away with its node.
  for (LoadLevelInitScript* other : world.FindObjectsOfType<LoadLevelInitScript>(true)) {
    if (other != this) {
      world.Destroy(GetNode());
      return;
    }
  }
  instance = this;
  world.DontDestroyOnLoad(GetNode());
}

// The two lookups come before HideMenu because it works on camera2D and, through FollowCamera, on
// levelSelectRoot.
void LoadLevelInitScript::Start() {
  engine::World& world = *GetWorld();
  if (engine::Node* root = FindNodeNamed(world, kLevelSelectRootName)) {
    levelSelectRoot = root;
    // As a child of this persistent node the screen root survives scene changes along with it.
    if (root->Parent() != GetNode()) root->SetParent(GetNode(), false);
  }
  camera2D = FindNodeNamed(world, kCamera2DName);
  HideMenu(true);
}

// Repeated every frame because the tweens change only the camera node's height; the canvas and its
// anchors have to be brought in line with it afterwards.
void LoadLevelInitScript::LateUpdate() { FollowCamera(); }

void LoadLevelInitScript::FollowCamera() {
  engine::Node* root = levelSelectRoot.Get();
  engine::Node* cameraNode = camera2D.Get();
  if (!root || !cameraNode) return;
  engine::Camera* camera = cameraNode->GetComponent<engine::Camera>();
  const bool cameraOn = camera && camera->Enabled();
  // A camera node without a camera component counts as switched off. The canvas is written only
  // when its state differs.
  if (engine::Canvas* canvas = root->GetComponent<engine::Canvas>(); canvas && canvas->Enabled() != cameraOn) {
    canvas->SetEnabled(cameraOn);
  }
  // The camera's height in screen heights: at the hidden height the screen lies one screen
  // below the visible one.
  if (engine::Node* screen = root->FindChild(kScreenName)) {
    if (engine::UiRect* rect = screen->GetComponent<engine::UiRect>()) {
      // The fraction of a screen height by which the screen is pushed down. At y = 1000 it is 1
      // and the anchors span -1 to 0, just below the view; at y = 250 they span -0.25 to 0.75; at
      // y = 0 they span 0 to 1 and fill it.
      const float below = cameraNode->LocalPosition().y / kHiddenCameraY;
      rect->anchorMin = {0.0f, -below};
      rect->anchorMax = {1.0f, 1.0f - below};
    }
  }
}

// The initial hide passes a zero duration to the tween, while a later hide leaves the camera on so
// that the screen can still be seen sliding out.
void LoadLevelInitScript::HideMenu(bool init) {
  engine::World& world = *GetWorld();
  menuShown_ = false;
  engine::Node* cameraNode = camera2D.Get();
  float duration = 0.0f;
  if (init) {
    if (engine::Camera* camera = cameraNode ? cameraNode->GetComponent<engine::Camera>() : nullptr) {
      camera->SetEnabled(false);
    }
  } else {
    if (auto* color = GetComponentInChildren<MenuCameraColorScript>(true)) color->FadeOut();
    duration = kMenuMoveTime;
  }
  if (cameraNode) engine::TweenLocalPositionY(world.Tweens(), cameraNode, kHiddenCameraY, duration);
  // The 0.5 s delay outlasts the 0.3 s move, so the root is switched off only after the slide has
  // had time to finish.
  StartCoroutine(DeactivateLevelRootObject(kDeactivateDelay, false));
  FollowCamera();
}

// Raising showCount_ cancels the switch-off of any earlier hide that is still waiting. Without a
// camera node the root is still activated and the menu counts as shown, but nothing moves.
void LoadLevelInitScript::ShowMenu() {
  engine::World& world = *GetWorld();
  menuShown_ = true;
  ++showCount_;
  if (engine::Node* root = levelSelectRoot.Get()) root->SetActive(true);
  if (auto* color = GetComponentInChildren<MenuCameraColorScript>(true)) color->FadeIn();
  engine::Node* cameraNode = camera2D.Get();
  if (!cameraNode) return;
  if (engine::Camera* camera = cameraNode->GetComponent<engine::Camera>()) camera->SetEnabled(true);
  engine::TweenLocalPositionY(world.Tweens(), cameraNode, kShownCameraY, kMenuMoveTime);
  FollowCamera();
}

void LoadLevelInitScript::HandleLevelLoad(engine::LevelIcon& icon) {
  if (clickHandled) return;
  // Set before the delayed load starts, so a second press within the 0.3 s cannot queue another
  // level.
  clickHandled = true;
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::CLICK, kClickVolume, kClickPitch);
  // The routine gets a handle instead of the reference because the icon may be gone by the time
  // the wait ends.
  StartCoroutine(StartNewLevel(kLevelLoadDelay, engine::Handle<engine::LevelIcon>(&icon)));
}

// The wait comes first, so time and tweens keep running for the delay after the press. Only then
// is game time stopped and are the tweens killed, ahead of the icon's load.
engine::Routine LoadLevelInitScript::StartNewLevel(float time, engine::Handle<engine::LevelIcon> icon) {
  co_await engine::WaitSeconds{time};
  engine::World& world = *GetWorld();
  world.SetTimeScale(0.0f);
  world.Tweens().KillAll(false);
  if (icon) icon->LoadLevel();
}

engine::Routine LoadLevelInitScript::DeactivateLevelRootObject(float delay, bool activeState) {
  // Taken before the wait to detect a reopening. For example, a hide at 0 s with count 1, a show
  // at 0.1 s and a hide at 0.2 s: the first routine wakes at 0.5 s, finds 2 and quits, and the
  // second wakes at 0.7 s, finds its own 2 unchanged and switches the root off.
  const int showsBefore = showCount_;
  co_await engine::WaitSeconds{delay};
  // Without a HUD (a level or test world that has none) the menu's own state answers. A menu
  // opened and closed again during the wait belongs to a later hide, which switches the screen
  // off in its own time.
  UIScript* ui = UIScript::Get();
  const bool menuOpen = ui ? ui->IsMenuOpened() : menuShown_;
  if (menuOpen || showCount_ != showsBefore) co_return;
  if (engine::Node* root = levelSelectRoot.Get()) root->SetActive(activeState);
}

engine::Routine LoadLevelInitScript::HandleClickCooldown() {
  co_await engine::WaitSeconds{1.0f};
  clickHandled = false;
}
