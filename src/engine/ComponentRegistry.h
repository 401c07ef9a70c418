// Component types by name, for scene files and tools. Registration is explicit: the engine
// registers its own components in RegisterEngineComponents() (engine/EngineComponents.h), the
// game in its own function.
#pragma once

#include "engine/Component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  static ComponentRegistry& Instance();

  template <class T>
  void Register() {
    Add(T::kTypeName, [] { return std::make_unique<T>(); });
  }
  void Add(std::string name, Factory factory);
  bool Has(std::string_view name) const;
  // nullptr for an unknown name.
  std::unique_ptr<Component> Create(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine
