// The staging container: its pages, the page shown, and the turn to the next page with blocks.
#include "blocks/StagingContainer.h"

#include "audio/AudioConfig.h"
#include "blocks/StagingPage.h"
#include "engine/Audio.h"
#include "engine/CachedInstance.h"
#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"

#include <algorithm>

engine::Handle<StagingContainer> StagingContainer::instance;

void StagingContainer::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "pages", pages);
  engine::Field(v, "currentPage", currentPage);
}

StagingContainer* StagingContainer::Get() { return engine::CachedInstance(instance); }

void StagingContainer::Start() {
  pages.clear();
  for (StagingPage* p : GetNode()->GetComponentsInChildren<StagingPage>()) pages.emplace_back(p);
}

bool StagingContainer::IsMovingUnder(const engine::Node& node, const engine::Node& page) const {
  // A group sent home onto a hidden page flies there under the page: it shows until it rests.
  const engine::TweenService& tweens = GetWorld()->Tweens();
  for (const engine::Node* n = &node; n && n != &page; n = n->Parent()) {
    if (tweens.CountForTarget(n) > 0) return true;
  }
  return false;
}

void StagingContainer::LateUpdate() {
  std::vector<engine::Handle<engine::Renderer>> held;
  for (const auto& h : pages) {
    StagingPage* p = h.Get();
    if (!p || !p->IsAtRestHidden()) continue;
    for (engine::Renderer* r : p->GetNode()->GetComponentsInChildren<engine::Renderer>(true)) {
      if (IsMovingUnder(*r->GetNode(), *p->GetNode())) continue;
      r->SetHeldBack(true);
      held.emplace_back(r);
    }
  }
  // Released: what was held back and is no longer under a resting hidden page (its page slides
  // in, or a block left it).
  for (const auto& h : heldBack_) {
    engine::Renderer* r = h.Get();
    if (r && std::find(held.begin(), held.end(), h) == held.end()) r->SetHeldBack(false);
  }
  heldBack_ = std::move(held);
}

StagingPage* StagingContainer::PageAt(int position) const {
  if (position < 0 || position >= static_cast<int>(pages.size())) return nullptr;
  return pages[static_cast<std::size_t>(position)].Get();
}

void StagingContainer::TrySwitchToNextPage() {
  StagingPage* shown = PageAt(currentPage);
  if (shown && !shown->IsClear()) return;
  SwitchPage();
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::MOVE_1_SIDE, 0.2f, 0.5f);
}

bool StagingContainer::AllStagesClear() const {
  for (const auto& h : pages) {
    if (const StagingPage* p = h.Get(); p && !p->IsClear()) return false;
  }
  return true;
}

void StagingContainer::DetectCurrentPage() {
  const int count = static_cast<int>(pages.size());
  if (count == 0) return;
  // The search starts after the current page, so the current page is chosen again only once every
  // other page was found clear. A destroyed page counts as clear.
  for (int step = 0; step < count; ++step) {
    currentPage = (currentPage + 1) % count;
    if (StagingPage* p = PageAt(currentPage); p && !p->IsClear()) return;
  }
}

void StagingContainer::SwitchPage() {
  if (AllStagesClear()) return;
  DetectCurrentPage();
  engine::TweenService& tweens = GetWorld()->Tweens();
  for (const auto& h : pages) {
    StagingPage* p = h.Get();
    if (!p) continue;
    const bool shown = p->index == currentPage;
    engine::TweenPosition(tweens, p->GetNode(), shown ? engine::Vec3{0, 0, 0} : StagingPage::HiddenPlace(), SLIDE_TIME);
    p->SetIsVisible(shown);
  }
}
