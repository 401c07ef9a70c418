// Shader sources and program building.
#include "platform/desktop/GlShaders.h"

#include <vector>

namespace desktop {

std::string ShaderPrelude(bool es) {
  return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n"
            : "#version 330 core\n";
}

namespace {

bool Compile(GLenum type, const std::string& source, GLuint& shader, std::string& log) {
  shader = gl.CreateShader(type);
  const char* text = source.c_str();
  gl.ShaderSource(shader, 1, &text, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> buffer(static_cast<std::size_t>(length > 1 ? length : 1));
  gl.GetShaderInfoLog(shader, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
  log = buffer.data();
  gl.DeleteShader(shader);
  shader = 0;
  return false;
}

}  // namespace

bool BuildProgram(bool es, const char* label, const char* vertex, const char* fragment, ShaderProgram& out,
                  std::string& error, const std::string& defines) {
  const std::string prelude = ShaderPrelude(es) + defines;
  GLuint vs = 0, fs = 0;
  std::string log;
  if (!Compile(GL_VERTEX_SHADER, prelude + vertex, vs, log)) {
    error = std::string(label) + " vertex shader: " + log;
    return false;
  }
  if (!Compile(GL_FRAGMENT_SHADER, prelude + fragment, fs, log)) {
    gl.DeleteShader(vs);
    error = std::string(label) + " fragment shader: " + log;
    return false;
  }
  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vs);
  gl.AttachShader(program, fs);
  gl.BindAttribLocation(program, kAttribPosition, "aPosition");
  gl.BindAttribLocation(program, kAttribNormal, "aNormal");
  gl.BindAttribLocation(program, kAttribUv, "aUv");
  gl.BindAttribLocation(program, kAttribColor, "aColor");
  gl.LinkProgram(program);
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> buffer(static_cast<std::size_t>(length > 1 ? length : 1));
    gl.GetProgramInfoLog(program, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    gl.DeleteProgram(program);
    error = std::string(label) + " program: " + buffer.data();
    return false;
  }
  out.id = program;
  return true;
}

namespace shaders {

const char* const kMeshVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
#if LIT || FOG
out vec3 vWorld;
#endif
#if LIT
out vec3 vNormal;
#endif
#if TEXTURED
out vec2 vUv;
#endif
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
#if LIT || FOG
  vWorld = world.xyz;
#endif
#if LIT
  vNormal = uNormalMatrix * aNormal;
#endif
#if TEXTURED
  vUv = aUv;
#endif
  gl_Position = uViewProjection * world;
}
)";

const char* const kMeshFragment = R"(
#if LIT || FOG
in vec3 vWorld;
#endif
#if LIT
in vec3 vNormal;
#endif
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec2 uSpecular;  // shininess (Blinn-Phong exponent), its normalisation
uniform float uMetallic;
uniform vec3 uAmbient;
uniform vec3 uDirectionalDirection[DIRECTIONAL_COUNT + 1];
uniform vec3 uDirectionalColor[DIRECTIONAL_COUNT + 1];
uniform vec3 uDirectionalHalf[DIRECTIONAL_COUNT + 1];  // orthographic: the half vector, the same everywhere
uniform vec3 uPointPosition[POINT_COUNT + 1];
uniform vec3 uPointColor[POINT_COUNT + 1];
uniform vec3 uPointDirection[POINT_COUNT + 1];
uniform vec2 uPointParams[POINT_COUNT + 1];  // 1 / range; cosine of half the spot cone (< -1: all round)
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec4 uFog;  // colour; density
layout(location = 0) out vec4 fragColor;

// x^n for x in [0, 1] after Schlick: one division instead of a logarithm and an exponential.
float Power(float x, float n) { return x / (n - n * x + x); }

void main() {
#if TEXTURED
  vec4 base = uColor * texture(uTexture, vUv);
#else
  vec4 base = uColor;
#endif
  vec3 color = base.rgb;
#if LIT
  vec3 n = normalize(vNormal);
#if !ORTHOGRAPHIC
  vec3 v = normalize(uCameraPosition - vWorld);
#endif
  float shininess = uSpecular.x;
  vec3 specularColor = mix(vec3(0.04), base.rgb, uMetallic);
  vec3 diffuse = uAmbient;
  vec3 specular = vec3(0.0);
  for (int i = 0; i < DIRECTIONAL_COUNT; ++i) {
    vec3 l = -uDirectionalDirection[i];
    float nl = max(dot(n, l), 0.0);
    diffuse += uDirectionalColor[i] * nl;
#if ORTHOGRAPHIC
    vec3 h = uDirectionalHalf[i];
#else
    vec3 h = normalize(l + v);
#endif
    specular += uDirectionalColor[i] * (Power(max(dot(n, h), 0.0), shininess) * nl);
  }
  for (int i = 0; i < POINT_COUNT; ++i) {
    vec3 d = uPointPosition[i] - vWorld;
    float dist2 = max(dot(d, d), 1e-8);
    vec3 l = d * inversesqrt(dist2);
    float r2 = dist2 * uPointParams[i].x * uPointParams[i].x;
    float window = clamp(1.0 - r2 * r2, 0.0, 1.0);
    float attenuation = window * window / (1.0 + 25.0 * r2);
    if (uPointParams[i].y > -1.0) {
      float inside = dot(-l, uPointDirection[i]);
      attenuation *= smoothstep(uPointParams[i].y, mix(uPointParams[i].y, 1.0, 0.25), inside);
    }
    // Point and spot lights light diffusely: their highlights would cost more than they show.
    diffuse += uPointColor[i] * (max(dot(n, l), 0.0) * attenuation);
  }
  color = base.rgb * (1.0 - uMetallic) * diffuse + specularColor * uSpecular.y * specular;
#endif
  color += uEmission;
#if FOG
  float fd = uFog.w * dot(vWorld - uCameraPosition, uCameraForward);
  color = mix(uFog.rgb, color, clamp(exp2(-1.442695 * fd * fd), 0.0, 1.0));
#endif
  fragColor = vec4(color, base.a);
}
)";

const char* const kFlatVertex = R"(
in vec3 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kFlatFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uAlphaTexture;  // 1: the texture's red channel is coverage (text)
uniform vec4 uTint;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (uAlphaTexture == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = vColor * uTint * t;
}
)";

const char* const kFullScreenVertex = R"(
out vec2 vUv;
void main() {
  // One triangle whose inside covers the viewport: (0,0) (2,0) (0,2) in viewport units.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kGradientFragment = R"(
in vec2 vUv;
uniform vec4 uTop;
uniform vec4 uBottom;
layout(location = 0) out vec4 fragColor;
void main() {
  // A little ordered noise keeps a slow gradient from showing 8-bit bands.
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5;
  fragColor = mix(uBottom, uTop, clamp(vUv.y, 0.0, 1.0)) + vec4(vec3(noise / 255.0), 0.0);
}
)";

const char* const kBloomPrefilterFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec4 uThreshold;  // threshold, threshold - knee, 2 knee, 0.25 / knee
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 c = texture(uSource, vUv).rgb;
  float brightness = max(c.r, max(c.g, c.b));
  float soft = clamp(brightness - uThreshold.y, 0.0, uThreshold.z);
  soft = uThreshold.w * soft * soft;
  float contribution = max(soft, brightness - uThreshold.x) / max(brightness, 1e-4);
  fragColor = vec4(c * contribution, 1.0);
}
)";

const char* const kBloomDownFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;  // of the source
layout(location = 0) out vec4 fragColor;
void main() {
  // Four bilinear taps a texel off the centre cover 4 x 4 source texels.
  vec3 c = texture(uSource, vUv + uTexel * vec2(-1.0, -1.0)).rgb;
  c += texture(uSource, vUv + uTexel * vec2(1.0, -1.0)).rgb;
  c += texture(uSource, vUv + uTexel * vec2(-1.0, 1.0)).rgb;
  c += texture(uSource, vUv + uTexel * vec2(1.0, 1.0)).rgb;
  fragColor = vec4(c * 0.25, 1.0);
}
)";

const char* const kBloomUpFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;  // of the source (the smaller level)
uniform float uScale; // 1 while going up the pyramid; the glow's strength on the last step
layout(location = 0) out vec4 fragColor;
void main() {
  // Four bilinear taps half a texel off the centre: a 3 x 3 tent.
  vec3 c = texture(uSource, vUv + uTexel * vec2(-0.5, -0.5)).rgb;
  c += texture(uSource, vUv + uTexel * vec2(0.5, -0.5)).rgb;
  c += texture(uSource, vUv + uTexel * vec2(-0.5, 0.5)).rgb;
  c += texture(uSource, vUv + uTexel * vec2(0.5, 0.5)).rgb;
  fragColor = vec4(c * (0.25 * uScale), 1.0);
}
)";

const char* const kBloomAddFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec3 uColor;  // tint x strength
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vec4(texture(uSource, vUv).rgb * uColor, 1.0);
}
)";

const char* const kGlowGridVertex = R"(
in vec2 aPosition;
in vec3 aColor;
out vec3 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kGlowGridFragment = R"(
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vec4(vColor, 1.0);
}
)";

const char* const kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform vec2 uSceneTexel;
uniform vec3 uBloomColor;   // tint x strength
uniform float uSharpen;
uniform vec3 uGrading;      // exposure factor, contrast factor, saturation factor
uniform vec2 uBrightGamma;  // brightness factor, 1 / gamma
uniform vec4 uColorize;     // colour; w: amount
uniform vec4 uVignette;     // colour; w: intensity
layout(location = 0) out vec4 fragColor;

const vec3 kLuma = vec3(0.299, 0.587, 0.114);

#if FXAA
vec3 Fxaa(vec2 uv) {
  vec3 nw = texture(uScene, uv + vec2(-1.0, -1.0) * uSceneTexel).rgb;
  vec3 ne = texture(uScene, uv + vec2(1.0, -1.0) * uSceneTexel).rgb;
  vec3 sw = texture(uScene, uv + vec2(-1.0, 1.0) * uSceneTexel).rgb;
  vec3 se = texture(uScene, uv + vec2(1.0, 1.0) * uSceneTexel).rgb;
  vec3 m = texture(uScene, uv).rgb;
  float lnw = dot(nw, kLuma), lne = dot(ne, kLuma), lsw = dot(sw, kLuma), lse = dot(se, kLuma);
  float lm = dot(m, kLuma);
  float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
  float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
  if (lmax - lmin < max(0.0312, lmax * 0.125)) return m;
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
  float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * rcpMin, vec2(-8.0), vec2(8.0)) * uSceneTexel;
  vec3 a = 0.5 * (texture(uScene, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uScene, uv - dir * 0.5).rgb + texture(uScene, uv + dir * 0.5).rgb);
  float lb = dot(b, kLuma);
  return (lb < lmin || lb > lmax) ? a : b;
}
#endif

void main() {
#if FXAA
  vec3 c = Fxaa(vUv);
#else
  vec3 c = texture(uScene, vUv).rgb;
#endif
#if SHARPEN
  vec3 around = texture(uScene, vUv + vec2(uSceneTexel.x, 0.0)).rgb + texture(uScene, vUv - vec2(uSceneTexel.x, 0.0)).rgb +
                texture(uScene, vUv + vec2(0.0, uSceneTexel.y)).rgb + texture(uScene, vUv - vec2(0.0, uSceneTexel.y)).rgb;
  c += (c - around * 0.25) * uSharpen;
#endif
#if BLOOM
  c += texture(uBloom, vUv).rgb * uBloomColor;
#endif
#if GRADING
  c *= uGrading.x;
  c = (c - 0.5) * uGrading.y + 0.5;
  c = mix(vec3(dot(c, kLuma)), c, uGrading.z);
#endif
#if TONE
  c = pow(max(c, vec3(0.0)) * uBrightGamma.x, vec3(uBrightGamma.y));
#endif
#if COLORIZE
  c = mix(c, c * uColorize.rgb, uColorize.w);
#endif
#if VIGNETTE
  float d = length((vUv - 0.5) * vec2(1.4142));
  c = mix(c, uVignette.rgb, clamp(uVignette.w * smoothstep(0.35, 1.1, d) * 1.5, 0.0, 1.0));
#endif
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

}  // namespace shaders

}  // namespace desktop
