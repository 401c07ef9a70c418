// State dumps: the loaded scenes walked parents first, with the components' declared fields.
#include "engine/StateDump.h"

#include <fstream>
#include <iostream>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/JsonFields.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

ojson LayerJson(int layer) {
  if (const char* name = LayerNameOf(layer)) return name;
  return layer;
}

ojson NodeEntry(const Node& n, const std::string& path) {
  ojson e = ojson::object();
  e["path"] = path;
  e["scene"] = n.GetScene() ? ojson(n.GetScene()->Name()) : ojson(nullptr);
  e["activeSelf"] = n.ActiveSelf();
  e["activeInHierarchy"] = n.ActiveInHierarchy();
  e["tag"] = n.Tag();
  e["layer"] = LayerJson(n.Layer());
  e["localPosition"] = DumpVec3(n.LocalPosition());
  e["localEuler"] = DumpVec3(n.LocalEulerAngles());
  e["localScale"] = DumpVec3(n.LocalScale());
  e["position"] = DumpVec3(n.Position());
  e["euler"] = DumpVec3(n.EulerAngles());
  e["lossyScale"] = DumpVec3(n.LossyScale());
  ojson comps = ojson::array();
  for (auto& c : n.Components()) {
    ojson ce = ojson::object();
    ce["type"] = c->TypeName();
    ce["enabled"] = c->Enabled();
    JsonFieldWriter writer;
    ce["fields"] = writer.Write(*c);
    comps.push_back(std::move(ce));
  }
  e["components"] = std::move(comps);
  return e;
}

// Path naming as NodePath does it, computed once per sibling list instead of per node.
template <class List>
void DumpSiblings(const List& list, const std::string& prefix, ojson& out) {
  std::unordered_map<std::string, int> seen;
  for (auto& child : list) {
    int k = ++seen[child->Name()];
    std::string path = prefix + child->Name();
    if (k > 1) path += "#" + std::to_string(k);
    out.push_back(NodeEntry(*child, path));
    DumpSiblings(child->Children(), path + "/", out);
  }
}

ojson SceneJson(const Scene& s) { return ojson{{"name", s.Name()}, {"buildIndex", s.BuildIndex()}}; }

}  // namespace

ojson DumpNode(const Node& node) { return NodeEntry(node, NodePath(node)); }

ojson BuildStateDump(const World& world, const StateDumpParts& parts) {
  const Time& time = world.GetTime();
  ojson d = ojson::object();
  d["frame"] = time.frameCount;
  d["time"] = time.time;
  d["activeScene"] = world.ActiveScene() ? SceneJson(*world.ActiveScene()) : ojson(nullptr);
  ojson scenes = ojson::array();
  auto loaded = world.LoadedScenes();
  for (Scene* s : loaded) scenes.push_back(SceneJson(*s));
  d["scenes"] = std::move(scenes);

  ojson app = ojson::object();
  app["timeScale"] = RoundTripNumber(time.timeScale);
  app["targetFrameRate"] = time.targetFrameRate;
  app["qualityLevel"] = time.qualityLevel;
  if (parts.application) {
    json extra = parts.application();
    if (extra.is_object()) {
      for (auto it = extra.begin(); it != extra.end(); ++it) app[it.key()] = ojson(it.value());
    }
  }
  d["application"] = std::move(app);

  ojson nodes = ojson::array();
  for (Scene* s : loaded) DumpSiblings(s->Roots(), "", nodes);
  d["nodes"] = std::move(nodes);

  d["prefs"] = parts.prefs ? ojson(parts.prefs()) : ojson::object();
  d["settings"] = parts.settings ? ojson(parts.settings()) : ojson::object();
  d["audio"] = parts.audio ? ojson(parts.audio()) : ojson::array();
  d["log"] = world.LogLines();
  return d;
}

std::string StateDumpText(const ojson& dump) {
  return dump.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n";
}

bool WriteStateDump(const ojson& dump, const std::string& path, std::string& error) {
  std::string text = StateDumpText(dump);
  if (path == "-") {
    std::cout << text;
    std::cout.flush();
    if (!std::cout) {
      error = "standard output: cannot write the state dump";
      return false;
    }
    return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = path + ": cannot write the state dump";
    return false;
  }
  return true;
}

}  // namespace engine
