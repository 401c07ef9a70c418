// Node paths as state dumps and scene files write them: names from a root joined with '/',
// where a name that repeats among siblings is "Name#2", "Name#3" ... from its second
// occurrence on.
#pragma once

#include <string_view>
#include <utility>

namespace engine {

// "Side#2" -> ("Side", 2); "Side" -> ("Side", 1). A suffix that is not a small number is part of
// the name.
inline std::pair<std::string_view, int> SplitOccurrence(std::string_view part) {
  auto hash = part.rfind('#');
  if (hash == std::string_view::npos || hash + 1 >= part.size() || part.size() - hash > 6) return {part, 1};
  int n = 0;
  for (std::size_t i = hash + 1; i < part.size(); ++i) {
    if (part[i] < '0' || part[i] > '9') return {part, 1};
    n = n * 10 + (part[i] - '0');
  }
  return {part.substr(0, hash), n < 1 ? 1 : n};
}

// The sibling in `list` (node pointers or owning pointers) that one path part names: "Name" (the
// first so named), "Name#n" (the n-th), or a name that itself contains '#'. nullptr if none.
template <class List>
auto NthNamed(const List& list, std::string_view part) -> decltype(&**list.begin()) {
  auto [name, nth] = SplitOccurrence(part);
  int seen = 0;
  for (auto& n : list) {
    if (n->Name() == name && ++seen == nth) return &*n;
  }
  for (auto& n : list) {
    if (n->Name() == part) return &*n;
  }
  return nullptr;
}

}  // namespace engine
