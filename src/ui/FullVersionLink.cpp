// The full-version link: hidden, and a logged no-op when pressed.
#include "ui/FullVersionLink.h"

#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Text.h"

void FullVersionLink::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "button", button);
  engine::Field(v, "text", text);
}

void FullVersionLink::Awake() {
  button = GetNode()->GetComponent<engine::Button>();
  text = GetNode()->GetComponentInChildren<engine::Text>(true);
  if (engine::Text* t = text.Get()) {
    t->SetAlpha(0.0f);
    t->raycastTarget = false;
  }
  if (engine::Button* b = button.Get()) b->SetInteractable(false);
  GetNode()->SetActive(false);
}

void FullVersionLink::Open() { GetWorld()->Log(kOpenLogLine); }
