// The level list service, the level icon, and the build-list and level-list readers.
#include "engine/LevelList.h"

#include "engine/ContentFile.h"
#include "engine/JsonFields.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

// --- content files ---

namespace {

using content::Quoted;
using content::Throw;

// Reads and parses a content list file into `doc`.
bool ReadListFile(const fs::path& path, const std::string& label, json& doc, std::string& error) {
  std::string text;
  if (!content::ReadTextFile(path, text)) {
    error = label + ": cannot open file";
    return false;
  }
  return content::ParseJson(text, label, doc, error);
}

bool CheckListName(const json& j, const std::string& label, const std::string& path,
                   std::map<std::string, std::string, std::less<>>& seen, std::string& error) {
  if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
    error = label + ": " + path + ": expected a scene name, got " + JsonBrief(j);
    return false;
  }
  const std::string& name = j.get_ref<const std::string&>();
  if (name.find_first_of("/\\") != std::string::npos || name.front() == '.') {
    error = label + ": " + path + ": " + Quoted(name) + " is not a plain scene name";
    return false;
  }
  auto [it, fresh] = seen.emplace(name, path);
  if (!fresh) {
    error = label + ": " + path + ": " + Quoted(name) + " is listed twice (first at " + it->second + ")";
    return false;
  }
  return true;
}

}  // namespace

bool LoadBuildList(const fs::path& path, std::vector<std::string>& scenes, std::string& error) {
  std::string label = path.generic_string();
  json doc;
  if (!ReadListFile(path, label, doc, error)) return false;
  try {
    if (!doc.is_object()) Throw(label, "", "expected an object {\"format\": 1, \"scenes\": [...]}");
    content::CheckKeys(doc, label, "", {"format", "scenes"});
    content::CheckFormat(doc, label);
    auto list = doc.find("scenes");
    if (list == doc.end()) Throw(label, "", "missing \"scenes\"");
    if (!list->is_array() || list->empty()) Throw(label, "scenes", "expected a non-empty array of scene names");
    std::vector<std::string> out;
    std::map<std::string, std::string, std::less<>> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (!CheckListName((*list)[i], label, JsonPathIndex("scenes", i), seen, error)) return false;
      out.push_back((*list)[i].get<std::string>());
    }
    scenes = std::move(out);
    return true;
  } catch (const content::ContentError& e) {
    error = e.message;
    return false;
  }
}

bool LoadLevelList(const fs::path& path, std::vector<LevelListEntry>& levels, std::string& error) {
  std::string label = path.generic_string();
  json doc;
  if (!ReadListFile(path, label, doc, error)) return false;
  try {
    if (!doc.is_object()) Throw(label, "", "expected an object {\"format\": 1, \"levels\": [...]}");
    content::CheckKeys(doc, label, "", {"format", "levels"});
    content::CheckFormat(doc, label);
    auto list = doc.find("levels");
    if (list == doc.end()) Throw(label, "", "missing \"levels\"");
    if (!list->is_array() || list->empty()) Throw(label, "levels", "expected a non-empty array of levels");
    std::vector<LevelListEntry> out;
    std::map<std::string, std::string, std::less<>> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const json& e = (*list)[i];
      std::string ep = JsonPathIndex("levels", i);
      LevelListEntry entry;
      if (e.is_object()) {
        content::CheckKeys(e, label, ep, {"name", "locked", "completed"});
        auto name = e.find("name");
        if (name == e.end()) Throw(label, ep, "a level needs a \"name\"");
        if (!CheckListName(*name, label, JsonPathKey(ep, "name"), seen, error)) return false;
        entry.name = name->get<std::string>();
        for (auto [key, flag] : {std::pair{"locked", &entry.locked}, std::pair{"completed", &entry.completed}}) {
          auto it = e.find(key);
          if (it == e.end()) continue;
          if (!it->is_boolean())
            Throw(label, JsonPathKey(ep, key), "expected true or false, got " + JsonBrief(*it));
          *flag = it->get<bool>();
        }
      } else {
        if (!CheckListName(e, label, ep, seen, error)) return false;
        entry.name = e.get<std::string>();
      }
      out.push_back(std::move(entry));
    }
    levels = std::move(out);
    return true;
  } catch (const content::ContentError& e) {
    error = e.message;
    return false;
  }
}

// --- the service ---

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
