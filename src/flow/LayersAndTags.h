// Layer and tag names carried by level nodes. Ray casts, trigger contacts and collision tests
// tell what they touched by these strings, so they match the scene content letter for letter.
#pragma once

struct LayersAndTags {
  // Layers select what a ray cast or a camera considers.
  struct Layer {
    static constexpr const char* COLLIDER_BASE = "ColliderBase";
    static constexpr const char* ARROWS_HELPER = "ArrowsHelper";
    static constexpr const char* DEFAULT = "Default";
  };

  struct Tag {
    static constexpr const char* BG = "BG";
    static constexpr const char* MINI_CUBE_ON_BOX = "MiniCubeOnBox";
    static constexpr const char* MINI_KLOCEK = "MiniKlocek";
    static constexpr const char* SIDE = "Side";
    static constexpr const char* SIDE_TARGET_COLLIDER = "SideTargetCollider";
    static constexpr const char* PAIR_CONNECTOR = "PairConnector";
    static constexpr const char* COLLIDER_BASE = "ColliderBase";
    static constexpr const char* MOVE_TERMINATOR = "MoveTerminator";
    static constexpr const char* MOVE_BELKA_POINT = "MoveBelkaPoint";
    static constexpr const char* INNER_CUBE = "KostkaInnerCube";
    static constexpr const char* REVERT_KLOCEK_BUTTON = "RevertKlocekButton";
    static constexpr const char* KOSTKA_EDGE = "KostkaEdge";
    static constexpr const char* SIGN_PILLAR = "SignPillar";
    static constexpr const char* KLOCEK_CLICK = "KlocekClick";
    static constexpr const char* KOSTKA_CORNER = "KostkaCorner";
    static constexpr const char* UNTAGGED = "Untagged";
  };
};
