// Enumeration name tables.
#include "engine/FieldVisitor.h"

namespace engine {

const char* EnumEntries::NameOf(int value) const {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i].value == value) return data[i].name;
  }
  return nullptr;
}

bool EnumEntries::ValueOf(std::string_view name, int& value) const {
  for (std::size_t i = 0; i < size; ++i) {
    if (name == data[i].name) {
      value = data[i].value;
      return true;
    }
  }
  return false;
}

}  // namespace engine
