// A material: a shader name with named colour and float properties, a main texture, a render
// queue and the instancing switch.
//
// Materials are shared assets held by std::shared_ptr: every renderer that uses one sees each
// change made to it. A renderer's private copy (Renderer::material()) is a Clone(). A material is
// an Object, so tweens and handles can target it; a handle reads empty once the last owner let
// it go.
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Render queues: lower queues draw first; queues above kRenderQueueGeometryLast are blended.
inline constexpr int kRenderQueueOpaque = 2000;
inline constexpr int kRenderQueueGeometryLast = 2500;
inline constexpr int kRenderQueueTransparent = 3000;

// Property names the game and the renderer use.
inline constexpr const char* kColorProperty = "_Color";
inline constexpr const char* kEmissionColorProperty = "_EmissionColor";

class Material final : public Object {
 public:
  static constexpr const char* kTypeName = "Material";

  // A material of `shader` with that shader's default properties (see SetShader).
  explicit Material(std::string name = "Material", std::string shader = "Standard");

  std::string name;
  std::string texture;  // main texture, by resource name; empty: none
  int renderQueue = kRenderQueueOpaque;
  bool enableInstancing = false;

  const std::string& Shader() const { return shader_; }
  // Switches the shader and adds the properties it declares that the material lacks (existing
  // values stay). Shaders: "Standard" (_Color white, _EmissionColor black, _Glossiness,
  // _Metallic), "Unlit", "Sprite", "Line", "Ui" (_Color white); any other: _Color white.
  void SetShader(std::string shader);

  // A colour or float property of this name exists (declared by the shader, the material file
  // or a Set call).
  bool HasProperty(std::string_view property) const { return HasColor(property) || HasFloat(property); }
  bool HasColor(std::string_view property) const;
  bool HasFloat(std::string_view property) const;

  // The colour, or transparent black when the material lacks it.
  Color GetColor(std::string_view property) const;
  // Sets the colour, adding the property when missing.
  void SetColor(std::string_view property, Color c);
  // Shortcuts for "_Color".
  Color GetColor() const { return GetColor(kColorProperty); }
  void SetColor(Color c) { SetColor(kColorProperty, c); }

  // The float, or 0 when the material lacks it.
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float f);

  const std::map<std::string, Color, std::less<>>& Colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& Floats() const { return floats_; }

  // Blended rather than opaque (render queue above the geometry range).
  bool IsTransparent() const { return renderQueue > kRenderQueueGeometryLast; }

  // An independent copy with every setting and property; named `copyName`, or this name when
  // empty.
  std::shared_ptr<Material> Clone(std::string copyName = {}) const;

 private:
  std::string shader_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
