// Mesh shader variants per light set and their once-a-frame uniforms.
#include "platform/desktop/GlMeshPrograms.h"

#include <glm/gtc/type_ptr.hpp>

#include <string>

namespace desktop {

GlMeshPrograms::~GlMeshPrograms() {
  for (auto& [key, m] : programs_) {
    if (m.program.id) gl.DeleteProgram(m.program.id);
  }
}

void GlMeshPrograms::BeginFrame(const RenderFrame& f, std::uint64_t number) {
  frame_ = number;
  current_ = nullptr;
  FrameLights& l = lights_;
  l = {};
  for (const LightInfo& light : f.lights) {
    if (light.type == engine::LightType::Directional) {
      l.dirDirection.push_back(glm::normalize(light.direction));
      l.dirColor.push_back(light.color);
    } else {
      l.pointPosition.push_back(light.position);
      l.pointColor.push_back(light.color);
      l.pointDirection.push_back(glm::normalize(light.direction));
      l.pointParams.push_back(
          {1.0f / light.range, light.type == engine::LightType::Spot ? light.spotCosHalfAngle : -2.0f});
    }
  }
}

GlMeshPrograms::Program* GlMeshPrograms::Bind(bool lit, bool textured, const RenderFrame& f) {
  const int dirs = lit ? static_cast<int>(lights_.dirDirection.size()) : 0;
  const int points = lit ? static_cast<int>(lights_.pointPosition.size()) : 0;
  const bool fog = f.fog && f.fogDensity > 0.0f;
  const bool ortho = f.camera.orthographic;
  const int key = (lit ? 1 << 16 : 0) | (textured ? 1 << 17 : 0) | (fog ? 1 << 18 : 0) | (ortho ? 1 << 19 : 0) |
                  (dirs << 8) | points;
  auto it = programs_.find(key);
  if (it == programs_.end()) {
    Program m;
    const std::string defines = "#define LIT " + std::to_string(lit ? 1 : 0) + "\n#define TEXTURED " +
                                std::to_string(textured ? 1 : 0) + "\n#define FOG " + std::to_string(fog ? 1 : 0) +
                                "\n#define ORTHOGRAPHIC " + std::to_string(ortho ? 1 : 0) +
                                "\n#define DIRECTIONAL_COUNT " + std::to_string(dirs) + "\n#define POINT_COUNT " +
                                std::to_string(points) + "\n";
    std::string error;
    if (!BuildProgram(context_.Es(), "mesh", shaders::kMeshVertex, shaders::kMeshFragment, m.program, error,
                      defines)) {
      if (!buildError_) context_.LogOnce("mesh program", "renderer: " + error);
      buildError_ = true;
      return nullptr;
    }
    const ShaderProgram& p = m.program;
    m.model = p.Uniform("uModel");
    m.normalMatrix = p.Uniform("uNormalMatrix");
    m.color = p.Uniform("uColor");
    m.emission = p.Uniform("uEmission");
    m.specular = p.Uniform("uSpecular");
    m.metallic = p.Uniform("uMetallic");
    m.viewProjection = p.Uniform("uViewProjection");
    m.texture = p.Uniform("uTexture");
    m.ambient = p.Uniform("uAmbient");
    m.cameraPosition = p.Uniform("uCameraPosition");
    m.cameraForward = p.Uniform("uCameraForward");
    m.fog = p.Uniform("uFog");
    m.dirDirection = p.Uniform("uDirectionalDirection");
    m.dirColor = p.Uniform("uDirectionalColor");
    m.dirHalf = p.Uniform("uDirectionalHalf");
    m.pointPosition = p.Uniform("uPointPosition");
    m.pointColor = p.Uniform("uPointColor");
    m.pointDirection = p.Uniform("uPointDirection");
    m.pointParams = p.Uniform("uPointParams");
    it = programs_.emplace(key, m).first;
  }
  Program& m = it->second;
  if (current_ != &m) {
    gl.UseProgram(m.program.id);
    current_ = &m;
  }
  if (m.frameSet == frame_) return &m;
  m.frameSet = frame_;
  gl.UniformMatrix4fv(m.viewProjection, 1, GL_FALSE, glm::value_ptr(f.camera.viewProjection));
  gl.Uniform1i(m.texture, 0);
  gl.Uniform3f(m.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
  if (dirs > 0) {
    gl.Uniform3fv(m.dirDirection, dirs, glm::value_ptr(lights_.dirDirection[0]));
    gl.Uniform3fv(m.dirColor, dirs, glm::value_ptr(lights_.dirColor[0]));
    std::vector<engine::Vec3> half;
    for (const engine::Vec3& d : lights_.dirDirection) {
      const engine::Vec3 h = -d - f.camera.forward;
      half.push_back(glm::length(h) > 1e-6f ? glm::normalize(h) : -f.camera.forward);
    }
    gl.Uniform3fv(m.dirHalf, dirs, glm::value_ptr(half[0]));
  }
  if (points > 0) {
    gl.Uniform3fv(m.pointPosition, points, glm::value_ptr(lights_.pointPosition[0]));
    gl.Uniform3fv(m.pointColor, points, glm::value_ptr(lights_.pointColor[0]));
    gl.Uniform3fv(m.pointDirection, points, glm::value_ptr(lights_.pointDirection[0]));
    gl.Uniform2fv(m.pointParams, points, glm::value_ptr(lights_.pointParams[0]));
  }
  const CameraView& c = f.camera;
  gl.Uniform3f(m.cameraPosition, c.position.x, c.position.y, c.position.z);
  gl.Uniform3f(m.cameraForward, c.forward.x, c.forward.y, c.forward.z);
  gl.Uniform4f(m.fog, f.fogColor.r, f.fogColor.g, f.fogColor.b, fog ? f.fogDensity : 0.0f);
  return &m;
}

}  // namespace desktop
