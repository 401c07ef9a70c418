// Stand-ins for the block logic's operations (see the header).
#include "blocks/KlocekCalls.h"

namespace klocek_calls {

void RevertByButton(KlocekScript& /*klocek*/) {
  // The block logic arrives later: klocek.RevertByButton().
}

std::vector<engine::Node*> KlocekNodes(const GameManagerScript& /*gm*/) {
  // The block logic arrives later: the nodes of gm.klocki.
  return {};
}

}  // namespace klocek_calls
