// The cloud save: the level controller hands it each new progress. These platforms have no cloud
// store, so it keeps nothing.
#pragma once

#include "engine/Component.h"

class CloudSaveIOS final : public engine::Component {
  QT_COMPONENT(CloudSaveIOS)
 public:
  // The cloud save among the loaded scenes (cached), or nullptr.
  static CloudSaveIOS* Get();
  void Awake() override;

  // `value` is the new "level_progress". Does nothing here.
  void SendValueToCloud(int value);

 private:
  static engine::Handle<CloudSaveIOS> instance;
};
