// Material properties and copies.
#include "engine/render/Material.h"

namespace engine {

// Keeps a material's colours and floats in two maps keyed by property name, seeds them with the
// shader's defaults and copies the whole set into a new material. Construction goes through
// SetShader, so a fresh material has at least its _Color. Reads never add an entry, while the
// setters overwrite one or add it.
Material::Material(std::string name_, std::string shader) : name(std::move(name_)) {
  SetShader(std::move(shader));
}

void Material::SetShader(std::string shader) {
  shader_ = std::move(shader);
  // try_emplace leaves an existing entry alone, so a material already set to red stays red through
  // a shader switch.
  colors_.try_emplace(kColorProperty, Color::White());
  if (shader_ == "Standard") {
    colors_.try_emplace(kEmissionColorProperty, Color::Black());
    floats_.try_emplace("_Glossiness", 0.5f);
    floats_.try_emplace("_Metallic", 0.0f);
  }
}

bool Material::HasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }

bool Material::HasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }

Color Material::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::Clear() : it->second;
}

void Material::SetColor(std::string_view property, Color c) {
  auto it = colors_.find(property);
  if (it == colors_.end()) {
    colors_.emplace(std::string(property), c);
  } else {
    it->second = c;
  }
}

float Material::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view property, float f) {
  auto it = floats_.find(property);
  if (it == floats_.end()) {
    floats_.emplace(std::string(property), f);
  } else {
    it->second = f;
  }
}

std::shared_ptr<Material> Material::Clone(std::string copyName) const {
  // The constructor seeds the shader's defaults first; the map assignments below replace them, so
  // the copy ends with exactly the source's properties.
  auto copy = std::make_shared<Material>(copyName.empty() ? name : std::move(copyName), shader_);
  copy->texture = texture;
  copy->renderQueue = renderQueue;
  copy->enableInstancing = enableInstancing;
  copy->colors_ = colors_;
  copy->floats_ = floats_;
  return copy;
}

}  // namespace engine
