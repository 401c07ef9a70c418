// The frame-rate label shown or hidden by the front end.
#include "platform/FrameRateLabelSwitch.h"

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "flow/NewHUDFPS.h"

#include <vector>

namespace platform {

void FrameRateLabelSwitch::Apply(engine::World& world) {
  if (world.Service<engine::Input>().GetKeyDown(engine::Key::F)) shown_ = !shown_;
  if (!label_) {
    // The HUD's one label; the search walks every node, so it runs only while there is none.
    const std::vector<NewHUDFPS*> labels = world.FindObjectsOfType<NewHUDFPS>(true);
    if (labels.empty()) return;
    label_ = labels.front();
  }
  engine::Node* node = label_->GetNode();
  if (node->ActiveSelf() != shown_) node->SetActive(shown_);
}

}  // namespace platform
