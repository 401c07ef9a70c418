// Builds cubes in code with the node layout levels use, for the unit tests:
//
//   <name>            KostkaScript (rotateTrans = Rotator)
//     Rotator         the turning node
//       Side<Slot>    SideScript, local x facing out, 1.5 from the centre
//         Click       SideClickScript, BoxCollider (0.1, 3, 3), tag "Side"
//         Target      SideTargetCollider, BoxCollider (0.1, 3, 3), tag "SideTargetCollider"
//     InnerCube       BoxCollider (2.9, 2.9, 2.9), tag "KostkaInnerCube"
//
// The cube's edge is 3 world units; neighbouring cube places are one cube length (3.25) apart.
#pragma once

#include "engine/Math.h"

#include <array>
#include <string>

namespace engine {
class Camera;
class Node;
class World;
}  // namespace engine
class GameManagerScript;
class KostkaScript;
class SideScript;

namespace testsupport {

inline constexpr float kCubeEdge = 3.0f;
inline constexpr float kCubeLength = 3.25f;

// The six sides by the way they face on an unturned cube: the three walls the level camera
// sees (left -x, right -z, top +y) and the three behind them.
enum class SideSlot { Left, Right, Top, BehindLeft, BehindRight, Bottom };
inline constexpr int kSideSlots = 6;

struct CubeOptions {
  std::string name = "Kostka";
  // The new cube's parent (a root of the active scene when null) and its position there.
  engine::Node* parent = nullptr;
  engine::Vec3 localPosition{0, 0, 0};
  // Level settings of the cube.
  bool isSuperParent = false;
  bool getKostkasFromRotatorTransform = false;
  bool isOuterCube = false;
  bool disableRotation = false;
  bool isMovable = false;
  // False: the cube node stays switched off, so its creation calls wait until it (or a parent
  // being built around it) is switched on. A family is built this way: head first, switched on
  // last.
  bool activate = true;
};

struct BuiltCube {
  engine::Node* node = nullptr;
  KostkaScript* kostka = nullptr;
  engine::Node* rotator = nullptr;
  engine::Node* innerCube = nullptr;
  std::array<SideScript*, kSideSlots> sides{};

  SideScript* Side(SideSlot slot) const { return sides[static_cast<int>(slot)]; }
};

BuiltCube BuildCube(engine::World& world, const CubeOptions& options = {});

struct LevelControllerOptions {
  bool isDisableCollisions = false;
  bool dynamicFramerateCap = false;
  bool isTrailer2 = false;
};

// A level controller for the fan-out calls (facing updates, pair-connection tests) that never
// runs its level start and never finishes the level: it is switched off (no first frame) and
// counts as solved already. Add it after the cubes: it collects its registry when created.
GameManagerScript* AddLevelController(engine::World& world, const LevelControllerOptions& options = {});

// An orthographic main camera that sees the left, right and top walls of a cube at the origin.
engine::Camera* AddLevelCamera(engine::World& world);

}  // namespace testsupport
