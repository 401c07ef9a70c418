// The revert button: grow, pulse, shrink, the tap and its cooldown.
#include "blocks/RevertKlocekButton.h"

#include "audio/AudioConfig.h"
#include "blocks/KlocekScript.h"
#include "engine/Audio.h"
#include "engine/CachedInstance.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/GameManagerScript.h"
#include "tutorial/FingerTutorial.h"
#include "tutorial/FingerTutorialX.h"

engine::Handle<RevertKlocekButton> RevertKlocekButton::instance;

void RevertKlocekButton::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isVisible", isVisible);
  engine::Field(v, "isAfterCloseCooldown", isAfterCloseCooldown);
  engine::Field(v, "spriteRenderer", spriteRenderer);
}

RevertKlocekButton* RevertKlocekButton::Get() { return engine::CachedInstance(instance); }

void RevertKlocekButton::Awake() {
  // At the root the button's world placement is its local one, whatever the template sat under.
  GetNode()->SetParent(nullptr, true);
  spriteRenderer = GetComponentInChildren<engine::SpriteRenderer>();
  MoveAway();
}

void RevertKlocekButton::MoveAway() { GetNode()->SetPosition(engine::Vec3(kParkedDistance)); }

void RevertKlocekButton::AnimateButtonIn(engine::Vec3 startPosition) {
  if (isVisible) return;
  engine::Node* node = GetNode();
  engine::TweenService& tweens = GetWorld()->Tweens();
  // A shrink still under way is dropped where it is: the button is placed anew.
  tweens.Kill(node, false);
  node->SetLocalScale(engine::Vec3(0.0f));
  node->SetPosition(startPosition);
  // In front of everything between it and the camera, which looks along the button's forward axis.
  node->SetLocalPosition(node->LocalPosition() - kTowardsCamera * node->Forward());
  engine::Handle<RevertKlocekButton> self(this);
  engine::TweenLocalScale(tweens, node, kShownScale, kGrowTime).OnComplete([self] {
    if (RevertKlocekButton* b = self.Get()) b->PlayLoop();
  });
  isVisible = true;
  if (FingerTutorial* finger = FingerTutorial::Get()) finger->ToggleDisabled();
  if (FingerTutorialX* finger = FingerTutorialX::Get()) finger->SetVisible();
}

void RevertKlocekButton::PlayLoop() {
  engine::Node* node = GetNode();
  engine::Handle<RevertKlocekButton> self(this);
  engine::PunchLocalScale(GetWorld()->Tweens(), node, kPulseRatio * node->LocalScale(), kPulseTime, 0, 0.0f)
      .OnComplete([self] {
        if (RevertKlocekButton* b = self.Get()) b->PlayLoop();
      });
}

bool RevertKlocekButton::AnimateButtonOut() {
  if (!isVisible) return false;
  engine::Node* node = GetNode();
  engine::TweenService& tweens = GetWorld()->Tweens();
  // The grow or the pulse stops where it is; the shrink starts from there.
  tweens.Kill(node, false);
  engine::Handle<RevertKlocekButton> self(this);
  engine::TweenLocalScale(tweens, node, 0.0f, kShrinkTime).SetEase(engine::Ease::OutCirc).OnComplete([self] {
    if (RevertKlocekButton* b = self.Get()) b->MoveAway();
  });
  isVisible = false;
  if (FingerTutorial* finger = FingerTutorial::Get()) finger->ToggleDisabled();
  if (FingerTutorialX* finger = FingerTutorialX::Get()) finger->SetInvisible();
  return true;
}

void RevertKlocekButton::OnClickUp() {
  if (GameManagerScript* gm = GameManagerScript::Get()) {
    const auto& selected = gm->GetSelectedKloceksOnKostka();
    if (!selected.empty()) {
      if (KlocekScript* first = selected.front().Get()) first->RevertByButton();
    }
  }
  AnimateButtonOut();
  // Each tap gets its full cooldown: the wait of an earlier tap must not end this one's early.
  StopAllCoroutines();
  isAfterCloseCooldown = true;
  StartCoroutine(AfterCloseCooldownCO());
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::CLICK, kClickVolume, kClickPitch);
}

engine::Routine RevertKlocekButton::AfterCloseCooldownCO() {
  co_await engine::WaitSeconds{kCooldownTime};
  isAfterCloseCooldown = false;
}
