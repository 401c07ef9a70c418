// N x N x N cube families generated from the shipped family-of-eight level.
#include "scenario/CubeFamily.h"

#include "scenario/Scenario.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace scenario {

namespace {

using ojson = nlohmann::ordered_json;

constexpr float kCubeLength = 3.25f;
// The shipped level's family edge (2) and camera size for it.
constexpr int kShippedN = 2;

std::string MemberName(int x, int y, int z) {
  return "Kostka_" + std::to_string(x) + "_" + std::to_string(y) + "_" + std::to_string(z);
}

ojson* FindRoot(ojson& doc, const char* name) {
  for (ojson& node : doc.at("nodes")) {
    if (node.value("name", "") == name) return &node;
  }
  return nullptr;
}

ojson* CameraFields(ojson& doc) {
  for (ojson& node : doc.at("nodes")) {
    if (node.value("tag", "") != "MainCamera" || !node.contains("components")) continue;
    for (ojson& c : node.at("components")) {
      if (c.value("type", "") == "Camera") return &c["fields"];
    }
  }
  return nullptr;
}

ojson Cube(const std::string& name, float x, float y, float z, bool head) {
  ojson script = {{"rotateTrans", {{"node", "Level/Head"}}}};
  if (head) script = {{"isSuperParent", true}, {"rotateTrans", {{"node", "Level/Head"}}}};
  return {{"prefab", "Kostka"},
          {"name", name},
          {"position", {x, y, z}},
          {"overrides", {{"", {{"KostkaScript", script}}}}}};
}

}  // namespace

std::string CubeFamilyFrontTop(int n) {
  if (n <= 1) return "Level/Head";
  return "Level/Head/" + MemberName(n - 1, n - 1, n - 1);
}

bool WriteCubeFamilyLevel(int n, const std::filesystem::path& file, std::string& error) {
  if (n < 1) {
    error = "a cube family needs n >= 1, not " + std::to_string(n);
    return false;
  }
  const std::filesystem::path shipped = ContentRoot() / "scenes/slice_octet.json";
  std::ifstream in(shipped);
  ojson doc = ojson::parse(in, nullptr, false);
  ojson* level = doc.is_discarded() ? nullptr : FindRoot(doc, "Level");
  ojson* camera = level ? CameraFields(doc) : nullptr;
  if (!camera) {
    error = shipped.string() + ": not the family-of-eight level this generator expects";
    return false;
  }

  // The shipped family spans the grid places 0 .. 1 from its head; a larger one is moved so its
  // centre stays where the shipped centre is, and the camera widens in proportion.
  const float shift = kCubeLength * 0.5f * static_cast<float>(n - kShippedN);
  ojson head = Cube("Head", shift, -shift, shift, true);
  ojson members = ojson::array();
  for (int y = 0; y < n; ++y) {
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x) {
        if (x == 0 && y == 0 && z == 0) continue;
        members.push_back(Cube(MemberName(x, y, z), -kCubeLength * x, kCubeLength * y, -kCubeLength * z, false));
      }
    }
  }
  if (!members.empty()) head["children"] = std::move(members);
  (*level)["children"] = ojson::array({std::move(head)});
  const float shippedSize = camera->value("orthographicSize", 9.0f);
  (*camera)["orthographicSize"] = shippedSize * static_cast<float>(n) / kShippedN;
  doc["name"] = "cube_family_" + std::to_string(n);

  std::ofstream out(file);
  out << doc.dump(1);
  if (!out) {
    error = file.string() + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace scenario
