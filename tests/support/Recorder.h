// Test helpers: a component that records its lifecycle calls into a shared journal.
#pragma once

#include "engine/Component.h"
#include "engine/World.h"

#include <string>
#include <vector>

namespace testsupport {

using Journal = std::vector<std::string>;

class RecordingComponent : public engine::Component {
  QT_COMPONENT(RecordingComponent)
 public:
  Journal* journal = nullptr;
  std::string label = "c";
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Note(const std::string& what) {
    if (journal) journal->push_back(label + "." + what);
  }
};

// Adds a recording component with its journal set before the creation calls run. The node
// is switched off while the component is attached, so Awake sees the journal.
inline RecordingComponent* AddRecorder(engine::Node* node, Journal& journal, std::string label) {
  bool wasActive = node->ActiveSelf();
  node->SetActive(false);
  auto* c = node->AddComponent<RecordingComponent>();
  c->journal = &journal;
  c->label = std::move(label);
  node->SetActive(wasActive);
  return c;
}

}  // namespace testsupport
