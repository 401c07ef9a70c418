// Builds block levels in code for the block tests: the level camera and a cube at the origin from
// CubeFixture, a touch dispatcher, and block groups with the node layout levels use:
//
//   <group>           NadKlocekScript, at a world position, unturned
//     Anchor          FingerSnapTargetScript (optional)
//     <block>         KlocekScript, local rotation: its forward axis points into its side
//       Click         KlocekClickScript, BoxCollider (1, 1, 1), offset in world axes
//
// The camera looks along (1, -1, 1) at the cube, so that its left wall (-x), right wall (-z) and
// top (+y) are seen; on screen a world unit is 45 pixels. Finish() adds the level controller
// (after every piece: it collects its registry when created) and runs the first frame.
#pragma once

#include "engine/Math.h"
#include "engine/World.h"
#include "flow/Enums.h"
#include "support/CubeFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Node;
}  // namespace engine
class KlocekClickScript;
class KlocekScript;
class KostkaEdgeScript;
class NadKlocekScript;
class TouchManager;
class ChordUtil;

namespace testsupport {

// Block rotations whose forward axis points into the left wall, the right wall and the top.
engine::Quat FacingLeftWall();
engine::Quat FacingRightWall();
engine::Quat FacingTop();

struct BlockSpec {
  std::string name = "Klocek";
  // Local position in the group (the group is unturned, so also the offset in world axes).
  engine::Vec3 offset{0, 0, 0};
  engine::Quat rotation = FacingLeftWall();
  EPillarType pillarType = EPillarType::NONE;
  // The click target's offset from the block, in world axes.
  engine::Vec3 clickOffset{0, 0, 0};
};

struct BuiltGroup;

struct GroupSpec {
  std::string name = "NadKlocek";
  engine::Vec3 position{0, 0, 0};
  std::vector<BlockSpec> blocks{BlockSpec{}};
  bool withAnchor = true;
  // The anchor's offset from the group, in world axes.
  engine::Vec3 anchorOffset{0, 0, 0};
  bool isSmaller = false;
  // Adds pieces (edges, signs, corners) before the group wakes, so that the group and its blocks
  // collect them when created.
  std::function<void(BuiltGroup&)> decorate;
};

struct BuiltBlock {
  engine::Node* node = nullptr;
  KlocekScript* klocek = nullptr;
  engine::Node* clickNode = nullptr;
  KlocekClickScript* click = nullptr;
};

struct BuiltGroup {
  engine::Node* node = nullptr;
  NadKlocekScript* group = nullptr;
  engine::Node* anchor = nullptr;
  std::vector<BuiltBlock> blocks;
  KlocekScript* Block(std::size_t i = 0) const { return blocks[i].klocek; }
};

BuiltGroup BuildGroup(engine::World& world, const GroupSpec& spec);

// An edge piece (KostkaEdgeScript, BoxCollider 0.1) at a world position with its x axis along
// `right`; its seam test meets any other edge piece within 0.25 along that axis.
KostkaEdgeScript* AddEdge(engine::World& world, engine::Node* parent, engine::Vec3 position,
                          engine::Vec3 right = {1, 0, 0}, bool neverCollide = false);

class BlockScene {
 public:
  static constexpr float kDt = 1.0f / 30.0f;

  BlockScene();

  BuiltGroup AddGroup(const GroupSpec& spec) { return BuildGroup(world, spec); }
  ChordUtil* AddChordUtil();
  // The level controller (switched off, counting as solved, see CubeFixture) and the first frame.
  GameManagerScript* Finish(const LevelControllerOptions& options = {});

  // World point on the camera ray through `target`, `towardsCamera` units nearer the camera.
  engine::Vec3 OnRayOf(engine::Vec3 target, float towardsCamera = 10.0f) const;
  // The centre of a side of the cube.
  engine::Vec3 SideCentre(SideSlot slot) const;
  // Places in the staging area, to the left of the cube on screen, one below the other.
  engine::Vec3 Staging(int i = 0) const;
  engine::Vec3 ScreenOf(engine::Vec3 world) const;

  // The pointer, in pixels; each call runs one frame.
  void Press(engine::Vec3 pixels);
  void MoveTo(engine::Vec3 pixels);
  void Release();
  void Step(int frames = 1);
  void StepSeconds(float seconds);

  // The cues played so far, in order.
  std::vector<std::string> Cues();
  int CueCount(const std::string& cue);

  engine::World world;
  engine::Camera* camera = nullptr;
  BuiltCube cube;
  TouchManager* touch = nullptr;
  GameManagerScript* gm = nullptr;
};

}  // namespace testsupport
