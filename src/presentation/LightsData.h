// Lighting presets: the three lights of a level (main, extra and moving point light) captured into
// one record per colour mood, kept as a binary stream (engine/Nrbf.h) in
// <data folder>/Resources/LightsData/data_set_<COLOUR SET>. Only the authoring tools read and write
// them; the running game uses the light values stored with each level.
//
// Stream: the root is a LightsData class record, whose colour and rotation members refer to
// ColorSerializer and QuaternionSerializer records that follow it in the same stream.
//
// A preset is refused when it is not such a stream, when a colour or rotation member is null or
// not of its class, when a value is not finite, when a rotation is the zero quaternion, or when its
// colour set is outside the enumeration. A refused preset changes nothing.
#pragma once

#include "engine/Math.h"
#include "flow/Enums.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Light;
class Scene;
class World;
}  // namespace engine

class LightsData {
 public:
  // An RGBA colour, components 0 to 1.
  struct ColorSerializer {
    float r = 1, g = 1, b = 1, a = 1;
    void Fill(engine::Color c) { CLR(c); }
    engine::Color CLR() const { return {r, g, b, a}; }
    void CLR(engine::Color c) {
      r = c.r;
      g = c.g;
      b = c.b;
      a = c.a;
    }
  };
  // A rotation quaternion.
  struct QuaternionSerializer {
    float x = 0, y = 0, z = 0, w = 1;
    void Fill(engine::Quat q) { QTR(q); }
    engine::Quat QTR() const { return engine::Quat(w, x, y, z); }
    void QTR(engine::Quat q) {
      x = q.x;
      y = q.y;
      z = q.z;
      w = q.w;
    }
  };

  // Members, in stream order. The colour and rotation members are references in the stream; a
  // record read from a file always has all of them.
  EColorSet colorSet = EColorSet::PURPLE;
  float extraInnerLightIntensity = 1;
  std::shared_ptr<ColorSerializer> extraInnerLightColor;
  std::shared_ptr<QuaternionSerializer> extraInnerLightRotation;
  float directionalLightMainIntensity = 1;
  std::shared_ptr<ColorSerializer> directionalLightMainColor;
  std::shared_ptr<QuaternionSerializer> directionalLightMainRotation;
  float movingPointLightIntensity = 1;
  std::shared_ptr<ColorSerializer> movingPointLightMainColor;
  float movingPointLightRange = 10;

  // Where presets live below the data folder, and their file names' prefix.
  static constexpr std::string_view kPresetFolder = "Resources/LightsData";
  static constexpr std::string_view kFilePrefix = "data_set_";
  // Larger files are refused unread.
  static constexpr std::size_t kMaxFileBytes = 1u << 20;

  // "data_set_" + the colour set's name; nullopt for a value outside the enumeration.
  static std::optional<std::string> FileName(EColorSet set);
  static std::optional<std::filesystem::path> PresetPath(const std::filesystem::path& dataFolder, EColorSet set);

  // The stream of `data`; empty with `error` set when a member is null or the colour set unknown.
  static std::vector<std::uint8_t> Encode(const LightsData& data, std::string& error);

  struct LoadResult;
  // The preset in `bytes`; `source` names the file in messages.
  static LoadResult Decode(std::span<const std::uint8_t> bytes, std::string_view source);

  // Writes `data` as the preset of its colour set below `dataFolder` (creating the folders),
  // replacing an existing file through a temporary beside it and a rename, so a failed save keeps
  // the old file whole. False with `error` set when refused or not written.
  static bool Save(const LightsData& data, const std::filesystem::path& dataFolder, std::string& error);
  // Reads the preset of `set` below `dataFolder`. A missing file gives neither data nor error.
  static LoadResult Load(EColorSet set, const std::filesystem::path& dataFolder);

  // The Lights on the nodes of the three markers (DirectionalLightMain, ExtraLightInner,
  // MovingPointLightScript).
  struct Lights {
    engine::Light* main = nullptr;
    engine::Light* extra = nullptr;
    engine::Light* point = nullptr;
  };
  // The first of each among the loaded scenes / below the roots of `scene` (inactive nodes too).
  // False with `error` naming the light that is missing.
  static bool FindLights(engine::World& world, Lights& out, std::string& error);
  static bool FindLightsIn(const engine::Scene& scene, Lights& out, std::string& error);

  // The three lights in a record of `set`.
  static LightsData Capture(const Lights& lights, EColorSet set);
  static bool Capture(engine::World& world, EColorSet set, LightsData& out, std::string& error);
  // Puts a preset onto the three lights: colour, intensity and world rotation of the main and the
  // extra light; intensity, colour and range of the point light. Refused (nothing changed) when a
  // light is missing, or the record has a null member, a non-finite value or a zero rotation.
  static bool Apply(const Lights& lights, const LightsData& data, std::string& error);
  static bool Apply(engine::World& world, const LightsData& data, std::string& error);
};

struct LightsData::LoadResult {
  // The preset; none when the file does not exist or was refused.
  std::optional<LightsData> data;
  // Why it was refused, naming the file; empty when loaded or missing.
  std::string error;
  bool ok() const { return error.empty(); }
};
