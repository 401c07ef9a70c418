// Copies a component's declared fields onto another component of the same type, remapping
// references (a template copy points at the copies of the nodes and components it referenced
// inside the template).
#pragma once

#include <functional>

namespace engine {

class Component;
class Object;

using RefRemap = std::function<Object*(Object*)>;

void CopyFields(Component& from, Component& to, const RefRemap& remap);

}  // namespace engine
