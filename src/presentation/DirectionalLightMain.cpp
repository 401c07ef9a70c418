// The main directional light's marker.
#include "presentation/DirectionalLightMain.h"

#include "engine/Node.h"
#include "engine/render/Light.h"

void DirectionalLightMain::Fields(engine::FieldVisitor& v) { engine::Field(v, "intensity", intensity); }

void DirectionalLightMain::Awake() { RecordIntensity(); }

engine::Light* DirectionalLightMain::GetLight() const { return GetComponent<engine::Light>(); }

void DirectionalLightMain::RecordIntensity() {
  if (recorded_) return;
  recorded_ = true;
  if (engine::Light* l = GetLight()) intensity = l->intensity;
}
