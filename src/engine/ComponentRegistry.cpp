// Component factories by type name.
#include "engine/ComponentRegistry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

bool ComponentRegistry::Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = factories_.find(name);
  if (it == factories_.end()) return nullptr;
  return it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [name, f] : factories_) out.push_back(name);
  return out;
}

}  // namespace engine
