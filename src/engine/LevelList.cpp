// The level list service and the level icon.
#include "engine/LevelList.h"

#include "engine/Scene.h"

namespace engine {

int LevelList::IndexOf(std::string_view name) const {
  const auto& names = AllLevelNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string LevelList::NameAt(int index) const {
  if (index < 0 || index >= Count()) return {};
  return AllLevelNames()[static_cast<std::size_t>(index)];
}

bool LevelList::IsLocked(std::string_view name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second.locked;
}

bool LevelList::IsCompleted(std::string_view name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second.completed;
}

LevelList::Flags* LevelList::FlagsFor(std::string_view name, const char* what) {
  if (!Contains(name)) {
    world_.Log(std::string("LevelList: ") + what + ": no level \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto it = flags_.find(name);
  if (it == flags_.end()) it = flags_.emplace(std::string(name), Flags{}).first;
  return &it->second;
}

void LevelList::SetLocked(std::string_view name, bool locked) {
  if (Flags* f = FlagsFor(name, "SetLocked")) f->locked = locked;
}

void LevelList::SetCompleted(std::string_view name, bool completed) {
  if (Flags* f = FlagsFor(name, "SetCompleted")) f->completed = completed;
}

bool LevelList::IsLocked(int index) const { return IsLocked(NameAt(index)); }
bool LevelList::IsCompleted(int index) const { return IsCompleted(NameAt(index)); }

void LevelList::SetLocked(int index, bool locked) {
  if (index < 0 || index >= Count()) {
    world_.Log("LevelList: SetLocked: no level at index " + std::to_string(index));
    return;
  }
  SetLocked(NameAt(index), locked);
}

void LevelList::SetCompleted(int index, bool completed) {
  if (index < 0 || index >= Count()) {
    world_.Log("LevelList: SetCompleted: no level at index " + std::to_string(index));
    return;
  }
  SetCompleted(NameAt(index), completed);
}

int LevelList::CurrentIndex() const {
  Scene* active = world_.ActiveScene();
  if (!active) return -1;
  return IndexOf(active->Name());
}

std::string LevelList::CurrentLevelName() const {
  Scene* active = world_.ActiveScene();
  return active ? active->Name() : std::string();
}

std::string LevelList::NextLevelName() const {
  int i = CurrentIndex();
  return i < 0 ? std::string() : NameAt(i + 1);
}

std::string LevelList::PreviousLevelName() const {
  int i = CurrentIndex();
  return i < 0 ? std::string() : NameAt(i - 1);
}

bool LevelList::LoadNextLevel() {
  std::string next = NextLevelName();
  if (next.empty()) {
    world_.Log("LevelList: no level after \"" + CurrentLevelName() + "\"");
    return false;
  }
  world_.LoadScene(next);
  return true;
}

bool LevelList::LoadPreviousLevel() {
  std::string previous = PreviousLevelName();
  if (previous.empty()) {
    world_.Log("LevelList: no level before \"" + CurrentLevelName() + "\"");
    return false;
  }
  world_.LoadScene(previous);
  return true;
}

bool LevelList::LoadLevel(std::string_view name) {
  if (!Contains(name)) {
    world_.Log("LevelList: no level \"" + std::string(name) + "\"");
    return false;
  }
  world_.LoadScene(name);
  return true;
}

void LevelIcon::Fields(FieldVisitor& v) {
  Field(v, "levelName", levelName);
  Field(v, "locked", locked);
  Field(v, "completed", completed);
}

void LevelIcon::Refresh() {
  World* w = GetWorld();
  if (!w) return;
  const LevelList& list = w->Service<LevelList>();
  locked = list.IsLocked(levelName);
  completed = list.IsCompleted(levelName);
}

bool LevelIcon::LoadLevel() {
  World* w = GetWorld();
  return w && w->Service<LevelList>().LoadLevel(levelName);
}

}  // namespace engine
