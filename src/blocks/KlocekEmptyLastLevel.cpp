// The closing level's wrapper: hands its children to its parent.
#include "blocks/KlocekEmptyLastLevel.h"

#include <vector>

void KlocekEmptyLastLevel::Start() {
  engine::Node* node = GetNode();
  // Moving a child changes the child list, so the children are taken first.
  std::vector<engine::Node*> children;
  for (const auto& child : node->Children()) children.push_back(child.get());
  for (engine::Node* child : children) child->SetParent(node->Parent(), true);
}
