// Level descriptions (content/levels/NAME.level, docs/levels-authoring.md) expanded into scene files.
//
// A description is a short line-based text: a grid of cube cells, the cubes on it with their families,
// each side's shape, the corner signs, pillars and pair connectors, and the block groups with the cells
// their blocks are shaped for and the signs, connectors and edge pieces the blocks carry. BuildLevel checks it and writes the scene file's text (the format of
// docs/scene-format.md, using the prefabs of content/prefabs); among its checks, every slide a movable
// side can make, from its start or after slides, must meet a stop. Every refusal is one line naming the
// file and the line: "levels/3a.level:12: unknown shape \"hexa_in\"".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace levelbuild {

struct BuildResult {
  bool ok = false;
  // The scene file's text, byte for byte as it is committed (ends with a newline).
  std::string scene;
  // The refusal, "LABEL:LINE: message" (or "LABEL: message" for the file as a whole).
  std::string error;
  // The level's name, from its "level" line.
  std::string name;
  // The description has block groups, whose components arrive on other branches.
  bool hasBlocks = false;
  // The block-side component types the scene uses (NadKlocekScript, KlocekScript, ... and the
  // staging pages' when it has pages, the tutorial fingers' when it has them): it loads only once
  // all of them are registered.
  std::vector<std::string> blockTypes;
};

// Expands `text`. `label` names the file in messages ("levels/3a.level"); when `expectedName` is not
// empty the "level" line must give that name (a description's name is its file's stem).
BuildResult BuildLevel(std::string_view text, const std::string& label, const std::string& expectedName = {});

}  // namespace levelbuild
