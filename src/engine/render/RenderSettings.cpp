// Global shader values.
#include "engine/render/RenderSettings.h"

namespace engine {

namespace {
// Stores global shader values by name in three separate maps, so one name can hold a float, a
// colour and a texture at once. The setters share Put, which finds by string_view and creates a
// string key only for a new name.
template <class Map, class T>
void Put(Map& map, std::string_view name, T value) {
  auto it = map.find(name);
  if (it == map.end()) {
    map.emplace(std::string(name), std::move(value));
  } else {
    it->second = std::move(value);
  }
}
}  // namespace

void RenderSettings::SetGlobalFloat(std::string_view name, float value) { Put(floats_, name, value); }

float RenderSettings::GetGlobalFloat(std::string_view name, float fallback) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? fallback : it->second;
}

void RenderSettings::SetGlobalColor(std::string_view name, Color value) { Put(colors_, name, value); }

Color RenderSettings::GetGlobalColor(std::string_view name, Color fallback) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? fallback : it->second;
}

void RenderSettings::SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  Put(textures_, name, std::move(texture));
}

// nullptr can also mean that a null texture was stored; HasGlobal tells the two apart, because it
// tests for the name and not the value.
std::shared_ptr<Texture> RenderSettings::GetGlobalTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

bool RenderSettings::HasGlobal(std::string_view name) const {
  return floats_.count(name) || colors_.count(name) || textures_.count(name);
}

}  // namespace engine
