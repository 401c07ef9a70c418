// A staging page: its blocks, whether it is shown, and the authoring of the page places.
#include "blocks/StagingPage.h"

#include "blocks/KlocekScript.h"
#include "engine/Node.h"

void StagingPage::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "index", index);
  engine::Field(v, "isVisible", isVisible);
  engine::Field(v, "klocki", klocki);
}

void StagingPage::Awake() {
  klocki.clear();
  for (KlocekScript* k : GetNode()->GetComponentsInChildren<KlocekScript>()) {
    klocki.emplace_back(k);
    k->stagingPage = index;
  }
}

void StagingPage::Start() {
  // Only the flag: the blocks' click targets are switched by the first page switch.
  if (index > 0) isVisible = false;
}

bool StagingPage::IsClear() const {
  for (const auto& h : klocki) {
    if (const KlocekScript* k = h.Get(); k && k->IsOnStaging()) return false;
  }
  return true;
}

bool StagingPage::IsAtRestHidden() const {
  // A slide out ends exactly on its target; the tolerance only absorbs float noise of a parent.
  return !isVisible && glm::distance(GetNode()->LocalPosition(), HiddenPlace()) < 1e-3f;
}

void StagingPage::SetIsVisible(bool state) {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->SetTouchEnabled(state);
  }
  isVisible = state;
}

void StagingPage::EditThisInEditor() {
  engine::Node* parent = GetNode()->Parent();
  if (parent) {
    for (const auto& sibling : parent->Children()) {
      if (sibling->GetComponent<StagingPage>()) sibling->SetLocalPosition(HiddenPlace());
    }
  }
  GetNode()->SetLocalPosition({0, 0, 0});
}
