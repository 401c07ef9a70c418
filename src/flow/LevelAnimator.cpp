// The level start and finish sequences.
#include "flow/LevelAnimator.h"

#include "audio/AudioConfig.h"
#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/SignScript.h"
#include "cubes/IAnimable.h"
#include "cubes/KostkaBlinkScript.h"
#include "cubes/KostkaScript.h"
#include "engine/Audio.h"
#include "engine/CachedInstance.h"
#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/Light.h"
#include "flow/GameManagerScript.h"
#include "flow/GameRandom.h"
#include "flow/OstrelPersister.h"
#include "flow/PlovikLogoAnimationScript.h"
#include "movers/MoveBelkaScript.h"
#include "presentation/BeamHolder.h"
#include "presentation/DirectionalLightMain.h"
#include "presentation/MovingPointLightScript.h"
#include "ui/UIScript.h"

using engine::Vec3;

namespace {

// Where block groups go in screenshot levels, far outside every level.
constexpr Vec3 kScreenshotAway{3000.0f, 3000.0f, 3000.0f};
// The blink is turned to face the level camera.
constexpr Vec3 kBlinkEuler{26.671f, 45.0f, 0.0f};
constexpr Vec3 kBlinkPunch{3.0f, 3.0f, 3.0f};
constexpr float kBlinkTime = 0.4f;
constexpr float kBlinkExtraDelay = 0.3f;
// The boot scene, which the logo scene goes on to (the publisher edition goes on to its splash).
constexpr int kBootBuildIndex = 1;
// Movable beams start half a stagger apart.
constexpr float kBeamStaggerFactor = 0.5f;

constexpr float kSpeedUpDelta = 0.05f;
constexpr float kSuperSpeedUpDelta = 0.01f;

// Keeps handles instead of the raw pointers, because the lists are used long after Awake. Users
// call Get() and skip entries that come back null.
template <class T>
std::vector<engine::Handle<T>> All(engine::World& world, bool includeInactive = false) {
  std::vector<engine::Handle<T>> out;
  for (T* c : world.FindObjectsOfType<T>(includeInactive)) out.emplace_back(c);
  return out;
}

}  // namespace

engine::Handle<LevelAnimator> LevelAnimator::instance;

// tweens and hidden_ are left out because they hold running state: Awake empties both, then fills
// hidden_, and Grow fills tweens.
void LevelAnimator::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "kostkas", kostkas);
  engine::Field(v, "klocki", klocki);
  engine::Field(v, "moveBelkas", moveBelkas);
  engine::Field(v, "animables", animables);
  engine::Field(v, "beamHolders", beamHolders);
  engine::Field(v, "lightMain", lightMain);
  engine::Field(v, "lightPoint", lightPoint);
  engine::Field(v, "collidersBases", collidersBases);
  engine::Field(v, "delayDelta", delayDelta);
  engine::Field(v, "speedUpAnimation", speedUpAnimation);
  engine::Field(v, "superSpeedUpAnimation", superSpeedUpAnimation);
  engine::Field(v, "isAnimatingLevel", isAnimatingLevel);
  engine::Field(v, "isLogoScene", isLogoScene);
  engine::Field(v, "isThanksForPlayingLevel", isThanksForPlayingLevel);
}

LevelAnimator* LevelAnimator::Get() { return engine::CachedInstance(instance); }

// A cube below another cube is scaled through its parent. Animating both would multiply the two
// scales and spin the child twice, so the child is passed over unless it is itself a super parent.
bool LevelAnimator::TakesPart(const KostkaScript& kostka) {
  return !kostka.GetParentKostka() || kostka.isSuperParent;
}

// The rotator is used only when all three conditions hold. A super parent without a rotateTrans
// falls back to its own node, so the result can be scaled in either case.
engine::Node* LevelAnimator::AnimatedNode(const KostkaScript& kostka) {
  if (kostka.isSuperParent && kostka.getKostkasFromRotatorTransform && kostka.rotateTrans) {
    return kostka.rotateTrans.Get();
  }
  return kostka.GetNode();
}

// The condition must stay the same as in AnimatedNode. GetOriginalScale describes the cube's own
// node, so using it for the rotator would apply the cube's scale to the wrong node; the rotator
// goes back to 1 on each axis.
Vec3 LevelAnimator::FullScale(const KostkaScript& kostka) {
  if (kostka.isSuperParent && kostka.getKostkasFromRotatorTransform && kostka.rotateTrans) return Vec3(1.0f);
  return kostka.GetOriginalScale();
}

// --- creation ---

void LevelAnimator::Awake() {
  engine::World& world = *GetWorld();
  // Set before the logo scene returns below, since the finish sequence uses back eases there too.
  // It is a setting of the world's tween service, not of this animator's tweens alone.
  world.Tweens().SetBackOvershoot(kBackOvershoot);

  lightMain = world.FindObjectOfType<DirectionalLightMain>();
  lightPoint = world.FindObjectOfType<MovingPointLightScript>();
  // Layouts are switched off while the level plays, so they are looked for among inactive
  // nodes too.
  collidersBases = All<CollidersBaseScript>(world, true);
  moveBelkas = All<MoveBelkaScript>(world);
  beamHolders = All<BeamHolder>(world);
  tweens.clear();
  hidden_.clear();

  // What was found above is still needed by the finish. The cube list is not filled here, so a
  // logo scene takes out just the cubes named in its kostkas or animables.
  if (isLogoScene) return;

  SetCollidersActive(false);

  // The fade-in targets are the authored intensities, recorded before the lights go dark.
  if (DirectionalLightMain* main = lightMain.Get()) {
    main->RecordIntensity();
    if (engine::Light* l = main->GetLight()) l->intensity = 0.0f;
  }
  if (MovingPointLightScript* point = lightPoint.Get()) {
    point->RecordIntensity();
    if (engine::Light* l = point->light.Get()) l->intensity = 0.0f;
  }

  // Hiding goes by kostkas and klocki even when animables sets the growing order. A piece that is
  // in these lists but missing from animables is therefore hidden and gets no growth tween.
  if (kostkas.empty()) kostkas = All<KostkaScript>(world);
  if (speedUpAnimation) delayDelta = kSpeedUpDelta;
  if (superSpeedUpAnimation) delayDelta = kSuperSpeedUpDelta;

  for (auto& h : kostkas) {
    KostkaScript* k = h.Get();
    if (!k || !TakesPart(*k)) continue;
    engine::Node* node = AnimatedNode(*k);
    // Both scales are read before the node is set to zero. They differ when the animated node is a
    // rotator: the first belongs to the cube, the second to the rotator.
    hidden_.push_back({engine::Handle<engine::Component>(k), k->GetNode()->LocalScale(), engine::Handle<engine::Node>(node),
                       node->LocalScale()});
    node->SetLocalScale(Vec3(0.0f));
  }

  if (klocki.empty()) klocki = All<NadKlocekScript>(world);
  for (auto& h : klocki) {
    NadKlocekScript* g = h.Get();
    if (!g) continue;
    hidden_.push_back({engine::Handle<engine::Component>(g), g->GetNode()->LocalScale(),
                       engine::Handle<engine::Node>(g->GetNode()), g->GetNode()->LocalScale()});
    g->GetNode()->SetLocalScale(Vec3(kHiddenGroupScale));
  }

  for (auto& h : moveBelkas) {
    MoveBelkaScript* b = h.Get();
    if (!b) continue;
    hidden_.push_back({engine::Handle<engine::Component>(b), b->GetNode()->LocalScale(),
                       engine::Handle<engine::Node>(b->GetNode()), b->GetNode()->LocalScale()});
    b->GetNode()->SetLocalScale(Vec3(kHiddenGroupScale));
  }
}

void LevelAnimator::SetCollidersActive(bool active) {
  for (auto& h : collidersBases) {
    if (CollidersBaseScript* c = h.Get()) c->GetNode()->SetActive(active);
  }
}

// --- start ---

engine::Tween LevelAnimator::FadeLight(engine::Node* lightNode, float end, float duration) {
  // Without a node or a Light the result is an empty tween, which LightsOut recognises through
  // IsActive(). The getter and setter hold a handle, so a tween that outlives its light reads 0
  // and writes nothing.
  engine::Light* light = lightNode ? lightNode->GetComponent<engine::Light>() : nullptr;
  if (!light) return {};
  engine::Handle<engine::Light> h(light);
  return GetWorld()->Tweens().To([h] { return h ? h->intensity : 0.0f; },
                                 [h](float i) {
                                   if (h) h->intensity = i;
                                 },
                                 end, duration, light);
}

void LevelAnimator::AnimateLevelStart() {
  // A piece created after this animator recorded its hidden scale as its own: it gets back the
  // scale it was authored with (for pieces created first this writes what they already hold).
  // A cube that turned out to move with a parent cube is shown again at once: its parent grows.
  for (const HiddenPiece& p : hidden_) {
    if (auto* k = dynamic_cast<KostkaScript*>(p.piece.Get())) {
      k->originalScale = p.authored;
      if (!TakesPart(*k) && p.hiddenNode) p.hiddenNode->SetLocalScale(p.hiddenNodeAuthored);
    } else if (auto* g = dynamic_cast<NadKlocekScript*>(p.piece.Get())) {
      g->originalScale = p.authored;
    } else if (auto* b = dynamic_cast<MoveBelkaScript*>(p.piece.Get())) {
      b->originalScale = p.authored;
    }
  }
  // The scales have to be restored before this point, because ShowKostkasAndKlocki takes its
  // growth targets from GetOriginalScale. With the list empty, a later call does not write old
  // scales again.
  hidden_.clear();

  isAnimatingLevel = true;
  if (DirectionalLightMain* main = lightMain.Get()) FadeLight(main->GetNode(), main->intensity, kLightsFadeIn);
  if (MovingPointLightScript* point = lightPoint.Get()) {
    FadeLight(point->GetNode(), point->intensity, kLightsFadeIn);
    point->StartAnimation(false);
  }
  // The routine waits as long as the fade lasts, so the first piece starts to grow when the lights
  // have reached their recorded intensity.
  StartCoroutine(ShowKostkasAndKlocki(kLightsFadeIn));
}

// Each tween made here is counted, and its end is reported to OnAnimateInComplete.
// ShowKostkasAndKlocki makes all of them without waiting in between, so the count is complete
// before the first growth ends and the level cannot become playable early.
engine::Tween LevelAnimator::Grow(engine::Node* node, Vec3 scale, float delay) {
  engine::Handle<LevelAnimator> self(this);
  engine::Tween t = engine::TweenLocalScale(GetWorld()->Tweens(), node, scale, kGrowTime)
                        .SetDelay(delay)
                        .SetEase(engine::Ease::OutBack)
                        .OnComplete([self] {
                          if (self) self->OnAnimateInComplete();
                        });
  tweens.push_back(t);
  return t;
}

engine::Routine LevelAnimator::ShowKostkasAndKlocki(float delay) {
  co_await engine::WaitSeconds{delay};
  engine::World& world = *GetWorld();
  world.Service<engine::AudioManager>().Play(AudioConfig::ANIMATE_LEVEL_IN_SHORT, 0.25f, 1.0f);

  // The start delay of the next piece, carried through all the loops. With delayDelta 0.1 and two
  // movable beams, the beams start at 0 and 0.05 s, the first piece at 0.1 s and the second at 0.2
  // s.
  float d = 0.0f;
  // The beams' growths are not counted in `tweens`: the level becomes playable on its cubes and
  // block groups alone, and the stagger the beams add delays those.
  for (auto& h : moveBelkas) {
    MoveBelkaScript* b = h.Get();
    if (!b) continue;
    engine::TweenLocalScale(world.Tweens(), b->GetNode(), b->GetOriginalScale(), kGrowTime)
        .SetDelay(d)
        .SetEase(engine::Ease::OutBack);
    d += delayDelta * kBeamStaggerFactor;
  }

  GameManagerScript* gm = GameManagerScript::Get();
  const bool screenshot = gm && gm->disableKlockiAppearenceForScreenshots;
  auto growGroup = [&](IAnimable& group) {
    // A group moved away keeps its hidden scale and adds no tween, so the level does not wait for
    // it.
    if (screenshot) {
      group.GetTransform()->SetPosition(kScreenshotAway);
    } else {
      Grow(group.GetTransform(), group.GetOriginalScale(), d);
    }
  };
  auto growCube = [&](KostkaScript& k) {
    if (TakesPart(k)) Grow(AnimatedNode(k), FullScale(k), d);
  };

  if (!animables.empty()) {
    for (auto& h : animables) {
      engine::Node* node = h.Get();
      IAnimable* piece = node ? node->GetComponent<IAnimable>() : nullptr;
      if (piece) {
        engine::Node* target = piece->GetTransform();
        // Cubes are picked out because they need the TakesPart check and perhaps the rotator node.
        // Other pieces grow on the node and to the scale that IAnimable gives.
        if (KostkaScript* k = target ? target->GetComponent<KostkaScript>() : nullptr) {
          growCube(*k);
        } else {
          growGroup(*piece);
        }
      }
      // Added for each entry, even one that is null or moves with its parent. Such an entry leaves
      // a gap: with delayDelta 0.1, the pieces on either side of it start 0.2 s apart.
      d += delayDelta;
    }
  } else {
    for (auto& h : kostkas) {
      if (KostkaScript* k = h.Get()) growCube(*k);
      d += delayDelta;
    }
    for (auto& h : klocki) {
      if (NadKlocekScript* g = h.Get()) growGroup(*g);
      d += delayDelta;
    }
  }
}

void LevelAnimator::OnAnimateInComplete() {
  // Which entry goes does not matter, since only the number left is used. After three growths, the
  // third call empties the list and continues below.
  if (!tweens.empty()) tweens.erase(tweens.begin());
  if (!tweens.empty()) return;

  // The level is playable.
  isAnimatingLevel = false;
  engine::World& world = *GetWorld();
  // Every block records its collider layout and the layout's active cells while the layouts are
  // switched on for this moment.
  SetCollidersActive(true);
  for (KlocekScript* k : world.FindObjectsOfType<KlocekScript>(true)) k->SetCollidersBase();
  SetCollidersActive(false);
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->UpdatePairConnections(GetNode());
  if (UIScript* ui = UIScript::Get()) ui->AnimateStagingSwitchButtonIn();
}

// --- finish ---

std::vector<KostkaScript*> LevelAnimator::SequenceCubes() const {
  // Cubes that move with a parent are included, so callers apply TakesPart themselves. The
  // pointers are raw and meant for use at once, not for keeping across a wait.
  std::vector<KostkaScript*> out;
  if (!animables.empty()) {
    for (const auto& h : animables) {
      engine::Node* node = h.Get();
      IAnimable* piece = node ? node->GetComponent<IAnimable>() : nullptr;
      engine::Node* target = piece ? piece->GetTransform() : nullptr;
      if (KostkaScript* k = target ? target->GetComponent<KostkaScript>() : nullptr) out.push_back(k);
    }
  } else {
    for (const auto& h : kostkas) {
      if (KostkaScript* k = h.Get()) out.push_back(k);
    }
  }
  return out;
}

float LevelAnimator::GetAnimationOutDelay() const {
  // Repeats the stagger steps of AnimateLevelFinish, so a change to either step there belongs here
  // too. Three beams and four cubes at delayDelta 0.1 give 0.2 + 0.4 = 0.6 s.
  float d = static_cast<float>(beamHolders.size()) * delayDelta / 1.5f;
  for (KostkaScript* k : SequenceCubes()) {
    if (TakesPart(*k)) d += delayDelta;
  }
  return d;
}

void LevelAnimator::AnimateLevelFinish() {
  // Neither this method nor LightsOut sets it back to false, so touches stay ignored until the
  // scene is left.
  isAnimatingLevel = true;
  engine::World& world = *GetWorld();
  engine::TweenService& tw = world.Tweens();
  auto& audio = world.Service<engine::AudioManager>();
  audio.Play(AudioConfig::ANIMATE_LEVEL_VICTORY, 0.4f, 1.0f);
  audio.Play(AudioConfig::ANIMATE_LEVEL_OUT, 0.2f, 0.7f);

  SetCollidersActive(false);

  float d = 0.0f;
  GameRandom& random = world.Service<GameRandom>();
  engine::Handle<LevelAnimator> self(this);
  for (auto& h : beamHolders) {
    BeamHolder* beam = h.Get();
    if (!beam) continue;
    engine::Node* node = beam->GetNode();
    // Running tweens on the beam and the sign's loop are ended before the scale is read below.
    // Otherwise they could go on writing the same scale as the stretch.
    tw.Kill(node, true);
    if (SignScript* sign = node->GetComponentInParent<SignScript>()) sign->KillLoop();
    // The length grows by a factor from 2 up to just under 4, in 0.4 to just under 0.55 s; a draw
    // of 0.5 gives 3 and 0.475 s. Each beam takes two draws, so adding or reordering draws changes
    // the later random choices of a seeded run.
    const float stretch = 2.0f + 2.0f * random.Value();
    const float duration = 0.4f + 0.15f * random.Value();
    const Vec3 s = node->LocalScale();
    engine::Handle<BeamHolder> hb(beam);
    engine::TweenLocalScale(tw, node, {s.x, s.y, s.z * stretch}, duration).OnComplete([self, hb] {
      if (self && hb) self->CloseBeam(hb.Get());
    });
    // The beams themselves start together, without this delay. It only holds back the cubes: three
    // beams at delayDelta 0.1 delay the first cube by 0.2 s.
    d += delayDelta / 1.5f;
  }

  const std::vector<KostkaScript*> cubes = SequenceCubes();
  for (auto it = cubes.rbegin(); it != cubes.rend(); ++it) {
    KostkaScript& k = **it;
    if (!TakesPart(k)) continue;
    engine::Node* animated = AnimatedNode(k);
    engine::TweenLocalScale(tw, animated, 0.0f, kCubeOutTime).SetDelay(d).SetEase(engine::Ease::InBack);
    // Called while the cube still has its full size, because it takes the blink out of the node
    // that is about to shrink.
    OnScaleOut(animated, d);
    // A one-sided cube turns only about z, on its own node, and is done 0.1 s before it has shrunk
    // away. Other cubes turn on all three axes for the whole shrink.
    if (k.IsOneSide()) {
      const Vec3 e = k.GetNode()->LocalEulerAngles();
      engine::TweenLocalRotation(tw, k.GetNode(), {e.x, e.y, e.z + 270.0f}, kOneSideSpinTime)
          .SetDelay(d)
          .SetEase(engine::Ease::InBack);
    } else {
      const Vec3 e = animated->LocalEulerAngles();
      engine::TweenLocalRotation(tw, animated, {e.x + 270.0f, e.y + 270.0f, e.z + 270.0f}, kCubeOutTime)
          .SetDelay(d)
          .SetEase(engine::Ease::InBack);
    }
    // Unlike in the start sequence, a cube that is passed over adds no gap here.
    d += delayDelta;
  }
  // The movable beams all leave together, once the last cube has started.
  for (auto& h : moveBelkas) {
    if (MoveBelkaScript* b = h.Get()) {
      engine::TweenLocalScale(tw, b->GetNode(), 0.0f, kMoveBelkaOutTime).SetDelay(d).SetEase(engine::Ease::InBack);
    }
  }

  // This fade must end before LightsOut fades the same light to zero. With d = 0.6 it lasts 1.3 s,
  // while the other starts after 0.6 + 0.6 + 0.3 = 1.5 s.
  if (MovingPointLightScript* point = lightPoint.Get()) FadeLight(point->GetNode(), 1.0f, d + kLightsFadeIn);
  StartCoroutine(LightsOut(d + kLightsOutWait));
}

engine::Routine LevelAnimator::LightsOut(float delay) {
  co_await engine::WaitSeconds{delay};
  engine::World& world = *GetWorld();
  // Becomes true when a running fade will call NextLevel at its end. This keeps the request to
  // one: either that fade makes it or the timed branch below does.
  bool waitForFade = false;
  if (isThanksForPlayingLevel) {
    if (PlovikLogoAnimationScript* logo = PlovikLogoAnimationScript::Get()) logo->AnimateLogoIn();
  } else {
    engine::Handle<LevelAnimator> self(this);
    auto next = [self] {
      if (self) self->NextLevel();
    };
    MovingPointLightScript* point = lightPoint.Get();
    if (DirectionalLightMain* main = lightMain.Get()) {
      engine::Tween fade = FadeLight(main->GetNode(), 0.0f, kLightsOutTime);
      // Without a moving point light the main light's fade leads on to the next level.
      if (!point) fade.OnComplete(next);
      waitForFade = !point && fade.IsActive();
    }
    if (point) {
      engine::Tween fade = FadeLight(point->GetNode(), 0.0f, kLightsOutTime).SetDelay(kPointLightOutDelay);
      // The point light's fade carries the callback because it ends last, at 0.3 + 0.8 = 1.1 s,
      // against 0.8 s for the main light.
      fade.OnComplete(next);
      waitForFade = fade.IsActive();
    }
    if (!waitForFade) {
      // Neither light can fade (none in the scene, or no Light on their nodes): the level goes
      // on once the fade would have ended.
      world.Service<engine::AudioManager>().Play(AudioConfig::ANIMATE_LEVEL_OUT_2, 0.3f, 1.0f);
      co_await engine::WaitSeconds{kLightsOutTime};
      NextLevel();
      // Leaves here because the closing sound has already been played in this branch.
      co_return;
    }
  }
  world.Service<engine::AudioManager>().Play(AudioConfig::ANIMATE_LEVEL_OUT_2, 0.3f, 1.0f);
}

void LevelAnimator::NextLevel() {
  if (isLogoScene) {
    GetWorld()->LoadScene(OstrelPersister::Get() ? OstrelPersister::kSplashBuildIndex : kBootBuildIndex);
    return;
  }
  // Outside the logo scene, nothing is loaded when there is no game manager.
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->NextLevel();
}

// Runs when a beam's stretch ends, so it closes from the stretched scale.
void LevelAnimator::CloseBeam(BeamHolder* beam) {
  if (!beam) return;
  engine::TweenLocalScale(GetWorld()->Tweens(), beam->GetNode(), 0.0f, kBeamCloseTime).SetEase(engine::Ease::InBack);
}

void LevelAnimator::OnScaleOut(engine::Node* node, float delay) {
  KostkaBlinkScript* blink = node ? node->GetComponentInChildren<KostkaBlinkScript>() : nullptr;
  if (!blink) return;
  engine::Node* b = blink->GetNode();
  // Freed from the cube, the blink keeps its own scale while the cube goes to zero. As a child it
  // would vanish along with it.
  b->SetParent(nullptr, true);
  b->SetEulerAngles(kBlinkEuler);
  // Keeps the blink invisible until its delayed punch begins.
  b->SetLocalScale(Vec3(0.0f));
  engine::PunchLocalScale(GetWorld()->Tweens(), b, kBlinkPunch, kBlinkTime, 0, 0.0f)
      .SetDelay(delay + kBlinkExtraDelay)
      .SetEase(engine::Ease::OutBack);
}

engine::Routine LevelAnimator::InstantiateParticleCO(Vec3 position, engine::Handle<engine::Node> templateNode,
                                                     float delay) {
  co_await engine::WaitSeconds{delay};
  // Looked up only after the wait, since the template may have been destroyed in the meantime;
  // then no copy is made.
  engine::Node* t = templateNode.Get();
  if (!t) co_return;
  engine::Node* copy = GetWorld()->Instantiate(*t);
  copy->SetLocalPosition(Vec3(0.0f));
  copy->SetPosition(position);
}

// Works on the cube's own node without TakesPart or AnimatedNode, so a family head's rotator keeps
// its scale.
void LevelAnimator::AnimateToFinishScaleKostka(KostkaScript* kostka) {
  if (kostka) engine::TweenLocalScale(GetWorld()->Tweens(), kostka->GetNode(), 0.0f, 0.3f);
}

void LevelAnimator::AnimateToOriginalScaleKostka(KostkaScript* kostka) {
  if (kostka) engine::TweenLocalScale(GetWorld()->Tweens(), kostka->GetNode(), kostka->GetOriginalScale(), 0.2f);
}

void LevelAnimator::AnimateToOriginalScaleKlocek(NadKlocekScript* klocek) {
  if (klocek) engine::TweenLocalScale(GetWorld()->Tweens(), klocek->GetNode(), klocek->GetOriginalScale(), 0.2f);
}
