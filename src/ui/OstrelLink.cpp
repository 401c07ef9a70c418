// A publisher link: hidden, and a logged no-op when pressed.
#include "ui/OstrelLink.h"

#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "ui/InnerImageScript.h"

void OstrelLink::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isOstrelLogo", isOstrelLogo);
  engine::Field(v, "button", button);
  engine::Field(v, "image", image);
}

void OstrelLink::Awake() {
  // A link without a marked image is still a link.
  if (auto* marker = GetNode()->GetComponentInChildren<InnerImageScript>(true)) {
    image = marker->GetNode()->GetComponent<engine::Image>();
  }
  button = GetNode()->GetComponent<engine::Button>();
  if (!isOstrelLogo) {
    if (engine::Button* b = button.Get()) b->SetInteractable(false);
  }
  if (engine::Image* img = image.Get()) img->SetAlpha(0.0f);
  GetNode()->SetActive(false);
}

void OstrelLink::Open() { GetWorld()->Log(kOpenLogLine); }
