// The calls that the revert button and the level controller's material workaround make into the
// block logic (KlocekScript), gathered in one place.
//
// The block logic arrives later. Until then each call here stands in for the block operation it
// names and does nothing: there are no blocks to call.
#pragma once

#include <vector>

namespace engine {
class Node;
}
class GameManagerScript;
class KlocekScript;

namespace klocek_calls {

// RevertByButton() of `klocek`: its group goes back to the staging area.
void RevertByButton(KlocekScript& klocek);

// The nodes of the level controller's registered blocks (klocki), in registry order.
std::vector<engine::Node*> KlocekNodes(const GameManagerScript& gm);

}  // namespace klocek_calls
