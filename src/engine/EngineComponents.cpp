// Registers the engine's own component types.
#include "engine/EngineComponents.h"

#include "engine/ComponentRegistry.h"

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/LevelList.h"
#include "engine/render/Button.h"
#include "engine/render/CameraEffects.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UiRect.h"

namespace engine {

void RegisterEngineComponents() {
  [[maybe_unused]] auto& registry = ComponentRegistry::Instance();
  registry.Register<BoxCollider>();
  registry.Register<SphereCollider>();
  registry.Register<Camera>();
  registry.Register<MeshFilter>();
  registry.Register<MeshRenderer>();
  registry.Register<SpriteRenderer>();
  registry.Register<Light>();
  registry.Register<TrailRenderer>();
  registry.Register<LineRenderer>();
  registry.Register<UiRect>();
  registry.Register<Canvas>();
  registry.Register<Image>();
  registry.Register<Button>();
  registry.Register<Text>();
  registry.Register<PostProcessProfile>();
  registry.Register<CameraEffects>();
  registry.Register<LevelIcon>();
}

}  // namespace engine
