// Parses a level description and writes its scene file (see LevelBuild.h, docs/levels-authoring.md).
#include "LevelBuild.h"

#include "constraints/ColliderGrid.h"
#include "engine/Math.h"
#include "flow/Enums.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace levelbuild {
namespace {

using json = nlohmann::ordered_json;
using Layout = std::vector<std::int32_t>;

// One cube length: the step between neighbouring cube cells.
constexpr double kCubeStep = 3.25;
// The world place of a grid cell's centre: cell 0 0 0 at the origin, one cube length apart.
engine::Vec3 CellWorld(const std::array<int, 3>& cell) {
  return {static_cast<float>(cell[0] * kCubeStep), static_cast<float>(cell[1] * kCubeStep),
          static_cast<float>(cell[2] * kCubeStep)};
}
// A side stands 1.5 from its cube's centre; shapes and resting blocks 0.125 in front of the side.
constexpr double kSideOffset = 1.5;
constexpr double kStandOff = 0.125;
// A plain block corner's box edge: wider than twice kStandOff, narrower than a seam's reach.
constexpr double kCornerBox = 0.3;
// A shape plate spans 0.9 of its own units; on a side it covers the side's 2.9-wide face.
constexpr double kShapeScale = 2.9 / 0.9;
constexpr int kMaxGridCells = 8;
// The reduced size of a small block group in the staging area (SMALL_SCALE of NadKlocekScript).
constexpr double kSmallScale = 0.8;
// Staging pages: a hidden page stands 20 along each axis from its shown place, the origin.
constexpr int kMaxPages = 16;
constexpr double kHiddenPageOffset = 20;
// A pillar mark on a side is drawn at this size of its prefab.
constexpr double kPillarMarkScale = 1.2;
// The cap a pillar block shows on its face: its radius and how far it stands out.
constexpr double kPillarCapRadius = 0.3;
constexpr double kPillarCapOut = 0.2;
// Each pillar kind has its own silhouette, on its mark's column and on its blocks' caps, so that
// the player can tell the kinds apart: left round, right square, front an egg. `lengthScale` is
// what the mesh's scale along the column takes to give the cylinder's length (the cylinder is 2
// long, the others 1). The left kind is the prefab's own column.
struct PillarLook {
  const char* type;
  const char* mesh;
  double lengthScale;
};
constexpr PillarLook kPillarLooks[] = {{"LEFT", "Cylinder", 1}, {"RIGHT", "Cube", 2}, {"FRONT", "Sphere", 2}};
const PillarLook& LookOf(const std::string& type) {
  for (const PillarLook& l : kPillarLooks)
    if (type == l.type) return l;
  return kPillarLooks[0];
}
// The mark's column in the prefab: its width and length scales.
constexpr double kPillarColumnWidth = 0.34;
constexpr double kPillarColumnLength = 0.45;
// An edge piece: a bar along its block's border, this thick.
constexpr double kEdgeThickness = 0.14;
// The camera of every level looks along the same direction; these are its offset from the point it
// looks at and the background's, as in the shipped levels.
constexpr std::array<double, 3> kCameraOffset{-25.274788, 17.954671, -25.274788};
constexpr std::array<double, 3> kBackgroundOffset{18.956091, -13.466003, 18.956091};
constexpr std::array<double, 3> kFillLightOffset{-6, 8, -6};
// Where a block group whose blocks the level lists itself returns to (NadKlocekScript).
constexpr std::array<double, 3> kListedGroupReturn{4.4, -5.8, -3.1};
// The level camera's turn, which the fingers share so that their sprites face it.
constexpr std::array<float, 3> kCameraEuler{26.671f, 45, 0};
// The revert button shows this far towards the camera from its group's staging place; the second
// finger stands a little nearer still, and the first this far towards the camera from its block.
constexpr double kRevertButtonTowardsCamera = 20;
constexpr double kFingerInFrontOfButton = 1;
constexpr double kFingerInFrontOfBlock = 10;
// Where the Finger prefab's sprite stands under its node, so that the fingertip is at the node.
constexpr std::array<double, 2> kFingertipOffset{0.16, -1.075};

// A refusal at a line of the description (0: the file as a whole).
struct Refusal {
  int line;
  std::string message;
};

[[noreturn]] void Refuse(int line, std::string message) { throw Refusal{line, std::move(message)}; }

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Numbers as scene files write them: whole numbers without a point, others to six decimals.
double Round6(double v) {
  double r = std::round(v * 1e6) / 1e6;
  return r == 0 ? 0 : r;  // no "-0"
}

json Num(double v) {
  v = Round6(v);
  if (v == std::floor(v) && std::fabs(v) < 1e9) return json(static_cast<std::int64_t>(v));
  return json(v);
}

json Vec(double x, double y, double z) { return json::array({Num(x), Num(y), Num(z)}); }
json Vec(const engine::Vec3& v) { return Vec(v.x, v.y, v.z); }
json QuatJson(const engine::Quat& q) { return json::array({Num(q.x), Num(q.y), Num(q.z), Num(q.w)}); }

// --- the faces of a cube ---

struct Face {
  const char* word;      // in descriptions
  const char* sideNode;  // the side's node in the cube prefab
  engine::Vec3 normal;   // the side's outward axis (its local x) on an unturned cube
  engine::Vec3 euler;    // the side's local rotation in the prefab
  engine::Vec3 connectorEuler;  // a pair connector's rotation there (its plate faces its local y)
  bool visible;          // one of the three walls the camera sees
};

constexpr int kFaceCount = 6;
const std::array<Face, kFaceCount> kFaces{{
    {"left", "SideLeft", {-1, 0, 0}, {0, 180, 0}, {0, 0, 90}, true},
    {"right", "SideRight", {0, 0, -1}, {0, 90, 0}, {-90, 0, 0}, true},
    {"top", "SideTop", {0, 1, 0}, {0, 0, 90}, {0, 0, 0}, true},
    {"back-left", "SideBehindLeft", {1, 0, 0}, {0, 0, 0}, {0, 0, -90}, false},
    {"back-right", "SideBehindRight", {0, 0, 1}, {0, -90, 0}, {90, 0, 0}, false},
    {"bottom", "SideBottom", {0, -1, 0}, {0, 0, -90}, {180, 0, 0}, false},
}};

// --- the description, as read ---

struct Cube {
  std::string name;
  int line = 0;
  std::array<int, 3> cell{};
  int parent = -1;  // index of the family head, or -1
  int outerOf = -1;  // an outer cube: index of the cube it hangs on, or -1
  int table = -1;    // a cube a rotator button turns: index of the rotator, or -1
  bool fixed = false;
  bool oneSide = false;
  bool isHead = false;
  std::array<std::string, kFaceCount> shapes;  // per face; empty for none
  std::vector<json> marks;                     // signs, pillars and connectors, as nodes
  int firstMarkLine = 0;
};

// A sign on a block's corner: the corner of its cube it comes to rest on.
struct BlockSign {
  std::string type;  // SPHERE, CUBE or TRIANGLE
  std::array<int, 3> corner{};
};

// A pair connector or an edge piece on a block's border: the neighbouring face it points to.
struct BlockBorderMark {
  std::string type;  // a connector's EPairType; empty for an edge piece
  int face = 0;
};

struct Block {
  int line = 0;
  std::array<int, 3> cell{};
  int cube = -1;
  int mover = -1;  // a block for a movable side's place: the mover, with cube -1
  int face = 0;
  std::string shape;
  std::string pillar;  // EPillarType name, or empty
  std::vector<BlockSign> signs;
  std::vector<BlockBorderMark> connectors;
  std::vector<BlockBorderMark> edges;
};

struct Group {
  std::string name;
  int line = 0;
  std::array<double, 3> at{};
  bool small = false;
  std::string shade = "DEFAULT";
  int page = -1;  // the staging page, or -1 when not given
  std::vector<Block> blocks;
};

// A movable side (a movable cube of one side) and the beam pieces it slides along.
struct Mover {
  std::string name;
  int line = 0;
  std::array<int, 3> cell{};  // the side stands where this cell's cube would have its FACE side
  int face = 0;
  std::string shape;  // empty for none
  bool trail = false;
  // The cells its beams run through (each on the mover's FACE plane), its own cell first.
  std::vector<std::array<int, 3>> beamCells;
  std::vector<json> pieces;  // beams, stop points and end stops, as nodes
  std::vector<json> connectors;  // pair connectors riding on the side, as nodes below its root
  // Its stop points and end stops, in world units, for the check that every slide meets a stop.
  std::vector<engine::Vec3> points;
  std::vector<std::pair<engine::Vec3, double>> endStops;  // place, and how far before it a slide ends
};

// A rotator button on a pedestal on a cell of its own, and the turntable node it turns a quarter
// turn about the vertical axis through that cell on every press, carrying its cubes.
struct Rotator {
  std::string name;
  int line = 0;
  std::array<int, 3> cell{};
  std::vector<int> cubes;  // the cubes on the turntable (each with its outer cubes and family)
};

// "fingers GROUP": the tutorial fingers and the group whose block they teach with.
struct Fingers {
  std::string group;
  int line = 0;
};

struct Level {
  std::string name;
  std::array<int, 3> grid{};
  bool hasGrid = false;
  double cameraSize = 7;
  std::optional<std::array<double, 3>> cameraAt;
  bool framerateCap = false;
  bool stagingSwitch = false;  // the HUD's staging switch button turns the pages
  bool plainCorners = false;   // every block carries corner pieces where it has no sign
  std::vector<Cube> cubes;
  std::vector<Group> groups;
  std::vector<Mover> movers;
  std::vector<Rotator> rotators;
  std::optional<Fingers> fingers;
};

// --- reading ---

std::vector<std::string> Tokens(std::string_view line) {
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

double Number(int line, const std::string& word) {
  double v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
    Refuse(line, "expected a number, got " + Quoted(word));
  return v;
}

int Integer(int line, const std::string& word) {
  int v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) Refuse(line, "expected a whole number, got " + Quoted(word));
  return v;
}

// A shape name of EMeshType other than NONE.
std::string Shape(int line, const std::string& word) {
  if (word == "NONE" || MeshTypeFromName(word) == EMeshType::NONE) Refuse(line, "unknown shape " + Quoted(word));
  return word;
}

// The form a block shows: every "_out" of the name made "_in", when that names a shape.
std::string InForm(const std::string& shape) {
  std::string in = shape;
  for (auto at = in.find("_out"); at != std::string::npos; at = in.find("_out", at + 3)) in.replace(at, 4, "_in");
  return MeshTypeFromName(in) == EMeshType::NONE ? shape : in;
}

int FaceIndex(int line, const std::string& word) {
  for (int i = 0; i < kFaceCount; ++i)
    if (word == kFaces[i].word) return i;
  Refuse(line, "unknown face " + Quoted(word) + " (one of left, right, top, back-left, back-right, bottom)");
}

// An enumerator named by a lower-case word ("very-dark" names VERY_DARK); `names` are the enumerators
// a description may use.
std::string EnumWord(int line, const std::string& word, const char* what, std::initializer_list<const char*> names) {
  std::string upper;
  for (char c : word) upper += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string list;
  for (const char* n : names) {
    if (upper == n) return n;
    std::string lower;
    for (const char* p = n; *p; ++p) lower += *p == '_' ? '-' : static_cast<char>(std::tolower(*p));
    list += (list.empty() ? "" : ", ") + lower;
  }
  Refuse(line, std::string("unknown ") + what + " " + Quoted(word) + " (one of " + list + ")");
}

void Count(int line, const std::vector<std::string>& t, std::size_t least, std::size_t most, const char* usage) {
  if (t.size() < least || t.size() > most) Refuse(line, std::string("expected \"") + usage + "\"");
}

Layout LayoutOf(const std::string& shape);

// Two blocks' shapes, each shown in its "_in" form, cover no cell in common.
bool CellsApart(const std::string& a, const std::string& b) { return ColliderGrid::Disjoint(LayoutOf(InForm(a)), LayoutOf(InForm(b))); }

class Reader {
 public:
  explicit Reader(Level& level) : level_(level) {}

  void Line(int n, const std::vector<std::string>& t) {
    const std::string& key = t[0];
    if (level_.name.empty() && key != "level") Refuse(n, "a description starts with \"level NAME\"");
    if (key == "level") return LevelLine(n, t);
    if (key == "grid") return GridLine(n, t);
    if (key == "camera") return CameraLine(n, t);
    if (key == "framerate-cap") {
      Count(n, t, 1, 1, "framerate-cap");
      level_.framerateCap = true;
      return;
    }
    if (key == "plain-corners") {
      Count(n, t, 1, 1, "plain-corners");
      level_.plainCorners = true;
      return;
    }
    if (key == "staging-switch") {
      Count(n, t, 1, 1, "staging-switch");
      level_.stagingSwitch = true;
      return;
    }
    if (key == "cube") return CubeLine(n, t);
    if (key == "side") return SideLine(n, t);
    if (key == "sign") return SignLine(n, t);
    if (key == "pillar") return PillarLine(n, t);
    if (key == "connector") return ConnectorLine(n, t);
    if (key == "group") return GroupLine(n, t);
    if (key == "block") return BlockLine(n, t);
    if (key == "block-sign") return BlockSignLine(n, t);
    if (key == "block-connector") return BlockConnectorLine(n, t);
    if (key == "block-edge") return BlockEdgeLine(n, t);
    if (MoverKeyLine(n, t)) return;
    if (key == "rotator") return RotatorLine(n, t);
    if (key == "fingers") return FingersLine(n, t);
    Refuse(n, "unknown key " + Quoted(key));
  }

 private:
  void LevelLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 2, 2, "level NAME");
    if (!level_.name.empty()) Refuse(n, "the level is named twice");
    if (!IsName(t[1])) Refuse(n, "a level name has letters, digits and underscores only, got " + Quoted(t[1]));
    level_.name = t[1];
  }

  void GridLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 4, 4, "grid X Y Z");
    if (level_.hasGrid) Refuse(n, "the grid is given twice");
    if (!level_.cubes.empty()) Refuse(n, "the grid comes before the cubes");
    for (int i = 0; i < 3; ++i) {
      int v = Integer(n, t[1 + i]);
      if (v < 1 || v > kMaxGridCells) Refuse(n, "a grid has 1 to 8 cells along each axis, got " + t[1 + i]);
      level_.grid[i] = v;
    }
    level_.hasGrid = true;
  }

  void CameraLine(int n, const std::vector<std::string>& t) {
    if (t.size() != 2 && t.size() != 6) Refuse(n, "expected \"camera SIZE [at X Y Z]\"");
    level_.cameraSize = Number(n, t[1]);
    if (level_.cameraSize <= 0) Refuse(n, "the camera's size must be above 0, got " + t[1]);
    if (t.size() == 6) {
      if (t[2] != "at") Refuse(n, "unknown key " + Quoted(t[2]));
      level_.cameraAt = std::array<double, 3>{Number(n, t[3]), Number(n, t[4]), Number(n, t[5])};
    }
  }

  std::array<int, 3> Cell(int n, const std::vector<std::string>& t, std::size_t from) {
    if (!level_.hasGrid) Refuse(n, "the grid (\"grid X Y Z\") comes before anything placed on it");
    std::array<int, 3> c{};
    for (int i = 0; i < 3; ++i) c[i] = Integer(n, t[from + i]);
    for (int i = 0; i < 3; ++i)
      if (c[i] < 0 || c[i] >= level_.grid[i])
        Refuse(n, "cell " + t[from] + " " + t[from + 1] + " " + t[from + 2] + " is outside the grid " +
                      std::to_string(level_.grid[0]) + " x " + std::to_string(level_.grid[1]) + " x " +
                      std::to_string(level_.grid[2]));
    return c;
  }

  int CubeNamed(int n, const std::string& name) {
    for (std::size_t i = 0; i < level_.cubes.size(); ++i)
      if (level_.cubes[i].name == name) return static_cast<int>(i);
    Refuse(n, "no cube " + Quoted(name));
  }

  void CubeLine(int n, const std::vector<std::string>& t) {
    if (t.size() < 5) Refuse(n, "expected \"cube NAME X Y Z [in HEAD | outer-of PARENT] [fixed] [one-side]\"");
    Cube c;
    c.line = n;
    c.name = t[1];
    if (!IsName(c.name)) Refuse(n, "a cube name has letters, digits and underscores only, got " + Quoted(c.name));
    if (c.name == "Level" || c.name == "Staging") Refuse(n, "the name " + Quoted(c.name) + " is taken");
    for (const Cube& other : level_.cubes)
      if (other.name == c.name) Refuse(n, "cube " + Quoted(c.name) + " is declared twice (first at line " +
                                              std::to_string(other.line) + ")");
    c.cell = Cell(n, t, 2);
    for (const Cube& other : level_.cubes)
      if (other.cell == c.cell) Refuse(n, "cube " + Quoted(other.name) + " already stands on that cell");
    for (std::size_t i = 5; i < t.size(); ++i) {
      if (t[i] == "fixed") {
        c.fixed = true;
      } else if (t[i] == "one-side") {
        c.oneSide = true;
      } else if (t[i] == "in") {
        if (i + 1 >= t.size()) Refuse(n, "expected a cube's name after \"in\"");
        int head = CubeNamed(n, t[++i]);
        if (level_.cubes[head].parent >= 0)
          Refuse(n, "cube " + Quoted(t[i]) + " is itself in a family: a family has one head");
        RefuseHeadWithOuterCubes(n, head);
        if (!level_.cubes[head].marks.empty())
          Refuse(n, "cube " + Quoted(t[i]) + " has marks: a family head carries none (turning it turns its family)");
        c.parent = head;
        level_.cubes[head].isHead = true;
      } else if (t[i] == "outer-of") {
        if (i + 1 >= t.size()) Refuse(n, "expected a cube's name after \"outer-of\"");
        OuterOf(n, c, t[++i]);
      } else {
        Refuse(n, "unknown key " + Quoted(t[i]));
      }
    }
    if (c.parent >= 0 && c.outerOf >= 0) Refuse(n, "an outer cube hangs on its parent cube, in no family");
    level_.cubes.push_back(std::move(c));
  }

  // --- outer cubes ("cube NAME X Y Z outer-of PARENT") and rotator buttons ("rotator") ---

  // `c` hangs on the outside of the cube named `parentName`: on a cell next to its cell. The parent
  // keeps turning its own Rotator, so the outer cube stays where it hangs while the parent turns.
  void OuterOf(int n, Cube& c, const std::string& parentName) {
    const int parent = CubeNamed(n, parentName);
    const Cube& p = level_.cubes[parent];
    if (p.outerOf >= 0) Refuse(n, "cube " + Quoted(p.name) + " is itself an outer cube: an outer cube hangs on a plain cube");
    if (p.parent >= 0 || p.isHead)
      Refuse(n, "cube " + Quoted(p.name) + " is in a family: an outer cube hangs on a cube of no family");
    if (!p.marks.empty())
      Refuse(n, "cube " + Quoted(p.name) + " has marks: a cube with marks turns its root, which would carry its outer cube round");
    int steps = 0;
    for (int i = 0; i < 3; ++i) steps += std::abs(c.cell[i] - p.cell[i]);
    if (steps != 1) Refuse(n, "an outer cube stands on a cell next to its parent's, and " + Quoted(p.name) + " is not next to it");
    c.outerOf = parent;
  }

  bool HasOuterCubes(int cube) const {
    for (const Cube& other : level_.cubes)
      if (other.outerOf == cube) return true;
    return false;
  }

  // A family head collects every cube below its node, its outer cubes too: the two do not mix.
  void RefuseHeadWithOuterCubes(int n, int head) {
    if (level_.cubes[head].outerOf >= 0 || HasOuterCubes(head))
      Refuse(n, "cube " + Quoted(level_.cubes[head].name) + " has or is an outer cube: it heads no family");
  }

  // "rotator NAME X Y Z CUBE [CUBE ...]": the button on cell X Y Z (which holds no cube) turns the
  // listed cubes, cubes of their own (no family member, no outer cube: those go with their head or
  // parent), as one. Whether a turn sweeps them through another cube is checked once the whole
  // description is read (CheckRotatorSweeps).
  void RotatorLine(int n, const std::vector<std::string>& t) {
    if (t.size() < 6) Refuse(n, "expected \"rotator NAME X Y Z CUBE [CUBE ...]\"");
    Rotator r;
    r.line = n;
    r.name = t[1];
    if (!IsName(r.name)) Refuse(n, "a rotator's name has letters, digits and underscores only, got " + Quoted(r.name));
    if (r.name == "Level" || r.name == "Staging" || r.name == "Beams") Refuse(n, "the name " + Quoted(r.name) + " is taken");
    for (const Cube& c : level_.cubes)
      if (c.name == r.name) Refuse(n, "cube " + Quoted(r.name) + " has that name (line " + std::to_string(c.line) + ")");
    for (const Rotator& other : level_.rotators)
      if (other.name == r.name) Refuse(n, "rotator " + Quoted(r.name) + " is declared twice (first at line " +
                                              std::to_string(other.line) + ")");
    r.cell = Cell(n, t, 2);
    for (const Cube& c : level_.cubes)
      if (c.cell == r.cell) Refuse(n, "cube " + Quoted(c.name) + " stands on that cell: the button stands on a cell of its own");
    for (const Rotator& other : level_.rotators)
      if (other.cell == r.cell) Refuse(n, "rotator " + Quoted(other.name) + " already stands on that cell");
    const int index = static_cast<int>(level_.rotators.size());
    for (std::size_t i = 5; i < t.size(); ++i) {
      const int cube = CubeNamed(n, t[i]);
      Cube& c = level_.cubes[cube];
      if (c.parent >= 0) Refuse(n, "cube " + Quoted(c.name) + " is a family member: it turns with its head");
      if (c.outerOf >= 0) Refuse(n, "cube " + Quoted(c.name) + " is an outer cube: it turns with the cube it hangs on");
      if (c.table >= 0)
        Refuse(n, "cube " + Quoted(c.name) + " is already turned by rotator " + Quoted(level_.rotators[c.table].name));
      c.table = index;
      r.cubes.push_back(cube);
    }
    level_.rotators.push_back(std::move(r));
  }

  void SideLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 4, 4, "side CUBE FACE SHAPE");
    Cube& c = level_.cubes[CubeNamed(n, t[1])];
    int face = FaceIndex(n, t[2]);
    if (!c.shapes[face].empty()) Refuse(n, "side " + t[2] + " of cube " + Quoted(c.name) + " already has a shape");
    c.shapes[face] = Shape(n, t[3]);
  }

  Cube& MarkedCube(int n, const std::string& name) {
    Cube& c = level_.cubes[CubeNamed(n, name)];
    if (c.isHead) Refuse(n, "cube " + Quoted(name) + " heads a family: its members carry the marks");
    if (HasOuterCubes(CubeNamed(n, name)))
      Refuse(n, "cube " + Quoted(name) + " carries an outer cube: a cube with marks turns its root, which would carry it round");
    if (c.marks.empty()) c.firstMarkLine = n;
    return c;
  }

  void SignLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 6, 6, "sign CUBE TYPE X Y Z");
    Cube& c = MarkedCube(n, t[1]);
    std::string type = EnumWord(n, t[2], "sign", {"SPHERE", "CUBE", "TRIANGLE"});
    std::array<int, 3> corner{};
    for (int i = 0; i < 3; ++i) {
      corner[i] = Integer(n, t[3 + i]);
      if (corner[i] != -1 && corner[i] != 1) Refuse(n, "a corner is given as -1 or 1 along each axis, got " + t[3 + i]);
    }
    std::string prefab = type == "SPHERE" ? "CornerSignSphere" : type == "CUBE" ? "CornerSignCube" : "CornerSignTriangle";
    std::string name = "Sign_" + std::string(corner[0] < 0 ? "L" : "R") + (corner[1] < 0 ? "B" : "T") +
                       (corner[2] < 0 ? "F" : "K");
    for (const json& m : c.marks)
      if (m.value("name", "") == name) Refuse(n, "that corner of cube " + Quoted(c.name) + " already has a sign");
    json node = json::object();
    node["prefab"] = prefab;
    node["name"] = name;
    node["position"] = Vec(corner[0] * kSideOffset, corner[1] * kSideOffset, corner[2] * kSideOffset);
    c.marks.push_back(std::move(node));
  }

  void PillarLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 3, 4, "pillar CUBE TYPE [FACE]");
    Cube& c = MarkedCube(n, t[1]);
    std::string type = EnumWord(n, t[2], "pillar", {"LEFT", "RIGHT", "FRONT"});
    json node = json::object();
    node["name"] = "Pillar_" + type;
    for (const json& m : c.marks)
      if (m.value("name", "") == node["name"]) Refuse(n, "cube " + Quoted(c.name) + " already has a " + t[2] + " pillar");
    if (t.size() == 4) {
      // The pillar mark stands out of that side's centre, its column along the side's outward axis.
      const Face& f = kFaces[FaceIndex(n, t[3])];
      node["prefab"] = "PillarMark";
      node["position"] = Vec(f.normal * static_cast<float>(kSideOffset));
      node["rotation"] = Vec(f.connectorEuler);
      node["scale"] = Num(kPillarMarkScale);
      node["overrides"] = json{{":PillarScript.pillarType", type}};
      if (const PillarLook& look = LookOf(type); look.lengthScale != 1) {
        node["overrides"]["Column"] =
            json{{"scale", Vec(kPillarColumnWidth, kPillarColumnLength * look.lengthScale, kPillarColumnWidth)},
                 {"MeshFilter", json{{"mesh", look.mesh}}}};
      }
    } else {
      node["components"] = json::array({json{{"type", "PillarScript"}, {"fields", json{{"pillarType", type}}}}});
    }
    c.marks.push_back(std::move(node));
  }

  // At the side's centre the connector looks out of the side; with `border TOWARD` it stands on the
  // middle of the side's border towards TOWARD (a side next to FACE) and looks across that border,
  // as a block's border connector does, so a block resting across the seam can pair with it.
  // `at DIR` (once or twice) moves it half way from there towards side DIR, in its plane: a corner
  // connector's partner must stand in the plane of its plate, level with it, and a border or a
  // wall one step up lies half a side from the middles this format otherwise offers. `toward DIR`
  // turns it about the axis it looks along so that its corner direction (its local -x) looks
  // towards side DIR; a plain connector's side rays then run across both. Without it the
  // connector keeps its side's fixed rotation.
  void ConnectorLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 4, 12, "connector CUBE FACE TYPE [corner] [border TOWARD] [at DIR [at DIR]] [toward DIR]");
    Cube& c = MarkedCube(n, t[1]);
    int face = FaceIndex(n, t[2]);
    std::string type = EnumWord(n, t[3], "connector", {"SPHERE", "CUBE", "TRIANGLE", "PLUS"});
    bool corner = false;
    int toward = -1, turn = -1;
    std::vector<int> at;
    for (std::size_t i = 4; i < t.size(); ++i) {
      if (t[i] == "corner" && !corner) {
        corner = true;
      } else if (t[i] == "border" && toward < 0 && i + 1 < t.size()) {
        toward = FaceIndex(n, t[++i]);
        if (std::fabs(engine::Dot(kFaces[toward].normal, kFaces[face].normal)) > 0.5f)
          Refuse(n, "a border of side " + t[2] + " faces a side next to it, not " + t[i]);
      } else if (t[i] == "at" && at.size() < 2 && i + 1 < t.size()) {
        at.push_back(FaceIndex(n, t[++i]));
      } else if (t[i] == "toward" && turn < 0 && i + 1 < t.size()) {
        turn = FaceIndex(n, t[++i]);
      } else {
        Refuse(n, "unknown key " + Quoted(t[i]));
      }
    }
    const Face& f = kFaces[face];
    const engine::Vec3 up = toward >= 0 ? kFaces[toward].normal : f.normal;
    engine::Vec3 position = f.normal * static_cast<float>(kSideOffset);
    if (toward >= 0) position = position + kFaces[toward].normal * static_cast<float>(kSideOffset);
    for (std::size_t k = 0; k < at.size(); ++k) {
      const engine::Vec3 d = kFaces[at[k]].normal;
      if (std::fabs(engine::Dot(d, f.normal)) > 0.5f || (toward >= 0 && std::fabs(engine::Dot(d, kFaces[toward].normal)) > 0.5f))
        Refuse(n, "`at` moves a connector along its side" + std::string(toward >= 0 ? "'s border" : "") + ", not towards " +
                      kFaces[at[k]].word);
      if (k == 1 && std::fabs(engine::Dot(d, kFaces[at[0]].normal)) > 0.5f)
        Refuse(n, "the two `at` sides of a connector lie across each other, not " + std::string(kFaces[at[0]].word) +
                      " and " + kFaces[at[k]].word);
      position = position + d * static_cast<float>(kSideOffset / 2);
    }
    if (turn >= 0 && std::fabs(engine::Dot(kFaces[turn].normal, up)) > 0.5f)
      Refuse(n, "a connector's corner direction lies across the way it looks, not towards " + std::string(kFaces[turn].word));
    std::string name = std::string("Connector_") + f.sideNode;
    if (toward >= 0) name += std::string("_") + kFaces[toward].sideNode;
    for (int a : at) name += std::string("_") + kFaces[a].sideNode;
    for (const json& m : c.marks)
      if (m.value("name", "") == name)
        Refuse(n, (toward >= 0 ? "that border of side " : "side ") + t[2] + " of cube " + Quoted(c.name) + " already has a connector" +
                      (at.empty() ? "" : " there"));
    json node = json::object();
    node["prefab"] = corner ? "PairConnectorCorner" : "PairConnector";
    node["name"] = name;
    node["position"] = Vec(position);
    if (turn >= 0) {
      // The corner direction is the local -x: right points away from TOWARD, forward = right x up.
      const engine::Vec3 right = kFaces[turn].normal * -1.0f;
      node["quaternion"] = QuatJson(engine::LookRotation(engine::Cross(right, up), up));
    } else {
      node["rotation"] = Vec(toward >= 0 ? kFaces[toward].connectorEuler : f.connectorEuler);
    }
    node["overrides"] = json{{":PairConnectorScript.pairType", type}};
    c.marks.push_back(std::move(node));
  }

  void GroupLine(int n, const std::vector<std::string>& t) {
    if (t.size() < 5) Refuse(n, "expected \"group NAME X Y Z [page N] [small] [shade SHADE]\"");
    Group g;
    g.line = n;
    g.name = t[1];
    if (!IsName(g.name)) Refuse(n, "a group name has letters, digits and underscores only, got " + Quoted(g.name));
    for (const Group& other : level_.groups)
      if (other.name == g.name) Refuse(n, "group " + Quoted(g.name) + " is declared twice (first at line " +
                                              std::to_string(other.line) + ")");
    for (int i = 0; i < 3; ++i) g.at[i] = Number(n, t[2 + i]);
    for (std::size_t i = 5; i < t.size(); ++i) {
      if (t[i] == "small") {
        g.small = true;
      } else if (t[i] == "page") {
        if (i + 1 >= t.size()) Refuse(n, "expected a page number after \"page\"");
        g.page = Integer(n, t[++i]);
        if (g.page < 0 || g.page > kMaxPages) Refuse(n, "a staging page is numbered 0 to 16, got " + t[i]);
        int highest = -1;
        // A group that names no page stands on page 0.
        for (const Group& other : level_.groups) highest = std::max(highest, std::max(other.page, 0));
        if (g.page > highest + 1)
          Refuse(n, "page " + t[i] + " comes before page " + std::to_string(highest + 1) + " has a group");
      } else if (t[i] == "shade") {
        if (i + 1 >= t.size()) Refuse(n, "expected a shade after \"shade\"");
        g.shade = EnumWord(n, t[++i], "shade", {"DEFAULT", "LIGHT", "DARK", "VERY_DARK"});
      } else {
        Refuse(n, "unknown key " + Quoted(t[i]));
      }
    }
    level_.groups.push_back(std::move(g));
  }

  void BlockLine(int n, const std::vector<std::string>& t) {
    if (t.size() != 6 && t.size() != 8) Refuse(n, "expected \"block X Y Z FACE SHAPE [pillar TYPE]\"");
    if (level_.groups.empty()) Refuse(n, "a block belongs to a group: \"group NAME X Y Z\" comes first");
    Block b;
    b.line = n;
    b.cell = Cell(n, t, 1);
    b.face = FaceIndex(n, t[4]);
    if (!kFaces[b.face].visible) Refuse(n, "a block lands on a side the camera sees (left, right or top), not " + t[4]);
    b.shape = Shape(n, t[5]);
    if (t.size() == 8) {
      if (t[6] != "pillar") Refuse(n, "unknown key " + Quoted(t[6]));
      b.pillar = EnumWord(n, t[7], "pillar", {"LEFT", "RIGHT", "FRONT"});
    }
    for (std::size_t i = 0; i < level_.cubes.size(); ++i)
      if (level_.cubes[i].cell == b.cell) b.cube = static_cast<int>(i);
    if (b.cube < 0) b.mover = MoverAt(b.cell, b.face);
    if (b.cube < 0 && b.mover < 0) Refuse(n, "no cube stands on cell " + t[1] + " " + t[2] + " " + t[3]);
    // Blocks of different groups may share a side when their cells do not meet; one group puts
    // one block on a side.
    for (std::size_t gi = 0; gi < level_.groups.size(); ++gi)
      for (const Block& other : level_.groups[gi].blocks) {
        if (other.cell != b.cell || other.face != b.face) continue;
        if (gi + 1 == level_.groups.size())
          Refuse(n, "a block is already shaped for side " + t[4] + " of " +
                        (b.cube >= 0 ? "cube " + Quoted(level_.cubes[b.cube].name)
                                     : "the movable side " + Quoted(level_.movers[b.mover].name)) +
                        " (line " + std::to_string(other.line) + ")");
        if (!CellsApart(other.shape, b.shape))
          Refuse(n, "the block's cells meet those of the block for the same side at line " + std::to_string(other.line));
      }
    level_.groups.back().blocks.push_back(std::move(b));
  }

  Block& LastBlock(int n, const std::string& key) {
    if (level_.groups.empty() || level_.groups.back().blocks.empty())
      Refuse(n, "\"" + key + "\" marks the block before it: \"block X Y Z FACE SHAPE\" comes first");
    return level_.groups.back().blocks.back();
  }

  void BlockSignLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 5, 5, "block-sign TYPE X Y Z");
    Block& b = LastBlock(n, t[0]);
    BlockSign s;
    s.type = EnumWord(n, t[1], "sign", {"SPHERE", "CUBE", "TRIANGLE"});
    for (int i = 0; i < 3; ++i) {
      s.corner[i] = Integer(n, t[2 + i]);
      if (s.corner[i] != -1 && s.corner[i] != 1) Refuse(n, "a corner is given as -1 or 1 along each axis, got " + t[2 + i]);
    }
    const engine::Vec3 normal = kFaces[b.face].normal;
    if (normal.x * s.corner[0] + normal.y * s.corner[1] + normal.z * s.corner[2] < 0.5f)
      Refuse(n, "corner " + t[2] + " " + t[3] + " " + t[4] + " is not on side " + kFaces[b.face].word + ", where the block rests");
    for (const BlockSign& other : b.signs)
      if (other.corner == s.corner) Refuse(n, "that corner of the block already has a sign");
    b.signs.push_back(s);
  }

  // FACE of a mark on a block's border: a side next to the block's own, across the border it marks.
  int BorderFace(int n, const Block& b, const std::string& word) {
    const int face = FaceIndex(n, word);
    if (std::fabs(engine::Dot(kFaces[face].normal, kFaces[b.face].normal)) > 0.5f)
      Refuse(n, "a border of a block on side " + std::string(kFaces[b.face].word) + " faces a side next to it, not " + word);
    return face;
  }

  void BlockConnectorLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 3, 3, "block-connector TYPE FACE");
    Block& b = LastBlock(n, t[0]);
    BlockBorderMark m;
    m.type = EnumWord(n, t[1], "connector", {"SPHERE", "CUBE", "TRIANGLE", "PLUS"});
    m.face = BorderFace(n, b, t[2]);
    for (const BlockBorderMark& other : b.connectors)
      if (other.face == m.face) Refuse(n, "that border of the block already has a connector");
    b.connectors.push_back(m);
  }

  void BlockEdgeLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 2, 2, "block-edge FACE");
    Block& b = LastBlock(n, t[0]);
    BlockBorderMark m;
    m.face = BorderFace(n, b, t[1]);
    for (const BlockBorderMark& other : b.edges)
      if (other.face == m.face) Refuse(n, "that border of the block already has an edge piece");
    b.edges.push_back(m);
  }

  // --- movable sides and their beams (mover, beam, point, end-stop) ---

  bool MoverKeyLine(int n, const std::vector<std::string>& t) {
    const std::string& key = t[0];
    if (key == "mover") return MoverLine(n, t), true;
    if (key == "beam") return BeamLine(n, t), true;
    if (key == "point") return PointLine(n, t), true;
    if (key == "end-stop") return EndStopLine(n, t), true;
    if (key == "mover-connector") return MoverConnectorLine(n, t), true;
    return false;
  }

  // The movable side with that face whose cell or beams cover the cell, or -1.
  int MoverAt(const std::array<int, 3>& cell, int face) const {
    for (std::size_t i = 0; i < level_.movers.size(); ++i) {
      const Mover& m = level_.movers[i];
      if (m.face != face) continue;
      for (const auto& c : m.beamCells)
        if (c == cell) return static_cast<int>(i);
    }
    return -1;
  }

  int MoverNamed(int n, const std::string& name) {
    for (std::size_t i = 0; i < level_.movers.size(); ++i)
      if (level_.movers[i].name == name) return static_cast<int>(i);
    Refuse(n, "no movable side " + Quoted(name));
  }

  void MoverLine(int n, const std::vector<std::string>& t) {
    if (t.size() < 6 || t.size() > 9) Refuse(n, "expected \"mover NAME X Y Z FACE [shape SHAPE] [trail]\"");
    Mover m;
    m.line = n;
    m.name = t[1];
    if (!IsName(m.name)) Refuse(n, "a movable side's name has letters, digits and underscores only, got " + Quoted(m.name));
    if (m.name == "Level" || m.name == "Staging" || m.name == "Beams") Refuse(n, "the name " + Quoted(m.name) + " is taken");
    for (const Cube& c : level_.cubes)
      if (c.name == m.name) Refuse(n, "cube " + Quoted(m.name) + " has that name (line " + std::to_string(c.line) + ")");
    for (const Mover& other : level_.movers)
      if (other.name == m.name) Refuse(n, "movable side " + Quoted(m.name) + " is declared twice (first at line " +
                                              std::to_string(other.line) + ")");
    m.cell = Cell(n, t, 2);
    m.face = FaceIndex(n, t[5]);
    if (!kFaces[m.face].visible) Refuse(n, "a movable side faces a wall the camera sees (left, right or top), not " + t[5]);
    for (std::size_t i = 6; i < t.size(); ++i) {
      if (t[i] == "trail") {
        m.trail = true;
      } else if (t[i] == "shape") {
        if (i + 1 >= t.size()) Refuse(n, "expected a shape after \"shape\"");
        m.shape = Shape(n, t[++i]);
      } else {
        Refuse(n, "unknown key " + Quoted(t[i]));
      }
    }
    m.beamCells.push_back(m.cell);
    level_.movers.push_back(std::move(m));
  }

  // A piece on the mover's face plane at the cell: where the mover's side stands when it rests there.
  static engine::Vec3 MoverPlace(const Mover& m, const std::array<int, 3>& cell) {
    return CellWorld(cell) +
           kFaces[m.face].normal * static_cast<float>(kSideOffset);
  }

  void BeamLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 8, 8, "beam MOVER X1 Y1 Z1 X2 Y2 Z2");
    Mover& m = level_.movers[MoverNamed(n, t[1])];
    const std::array<int, 3> a = Cell(n, t, 2), b = Cell(n, t, 5);
    int axis = -1, differing = 0;
    for (int i = 0; i < 3; ++i)
      if (a[i] != b[i]) axis = i, ++differing;
    if (differing != 1) Refuse(n, "a beam runs between two different cells along one axis");
    if (kFaces[m.face].normal[axis] != 0) Refuse(n, "a beam lies in its movable side's plane, not across it");
    const int lo = std::min(a[axis], b[axis]), hi = std::max(a[axis], b[axis]);
    for (int v = lo; v <= hi; ++v) {
      std::array<int, 3> c = a;
      c[axis] = v;
      if (std::find(m.beamCells.begin(), m.beamCells.end(), c) == m.beamCells.end()) m.beamCells.push_back(c);
    }
    // The bar runs behind the side's plate, a little past both end cells.
    const engine::Vec3 from = MoverPlace(m, a), to = MoverPlace(m, b);
    const engine::Vec3 normal = kFaces[m.face].normal;
    engine::Vec3 scale{0.2f, 0.2f, 0.2f};
    scale[axis] = static_cast<float>((hi - lo) * kCubeStep + 1.0);
    json node = json::object();
    node["prefab"] = "MoveBelka";
    node["name"] = "Beam_" + m.name + "_" + std::to_string(m.pieces.size() + 1);
    node["position"] = Vec((from + to) * 0.5f - normal * 0.3f);
    node["scale"] = Vec(scale);
    m.pieces.push_back(std::move(node));
  }

  void PointLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 5, 5, "point MOVER X Y Z");
    Mover& m = level_.movers[MoverNamed(n, t[1])];
    const std::array<int, 3> c = Cell(n, t, 2);
    json node = json::object();
    node["prefab"] = "MoveBelkaPoint";
    node["name"] = "Point_" + m.name + "_" + t[2] + "_" + t[3] + "_" + t[4];
    node["position"] = Vec(MoverPlace(m, c));
    m.pieces.push_back(std::move(node));
    m.points.push_back(MoverPlace(m, c));
  }

  void EndStopLine(int n, const std::vector<std::string>& t) {
    if (t.size() != 5 && t.size() != 6) Refuse(n, "expected \"end-stop MOVER X Y Z [half]\"");
    Mover& m = level_.movers[MoverNamed(n, t[1])];
    // An end stop may stand one cell beyond the grid: the last place before it is then the grid's edge.
    std::array<int, 3> c{};
    for (int i = 0; i < 3; ++i) {
      c[i] = Integer(n, t[2 + i]);
      if (c[i] < -1 || c[i] > level_.grid[i]) Refuse(n, "an end stop stands on the grid or one cell beyond it, got " + t[2 + i]);
    }
    bool half = false;
    if (t.size() == 6) {
      if (t[5] != "half") Refuse(n, "unknown key " + Quoted(t[5]));
      half = true;
    }
    json node = json::object();
    node["prefab"] = "MoveTerminator";
    node["name"] = "EndStop_" + m.name + "_" + t[2] + "_" + t[3] + "_" + t[4];
    node["position"] = Vec(MoverPlace(m, c));
    if (half) node["overrides"] = json{{":MoveTerminatorScript.isHalf", true}};
    m.pieces.push_back(std::move(node));
    m.endStops.emplace_back(MoverPlace(m, c), half ? kCubeStep / 2 : kCubeStep);
  }

  // A pair connector at the side's edge towards DIR (a world axis in the side's plane), lying just
  // in front of the plate and looking along DIR: it meets a partner across the gap to the next place.
  void MoverConnectorLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 4, 4, "mover-connector MOVER DIR TYPE");
    Mover& m = level_.movers[MoverNamed(n, t[1])];
    static const std::array<std::pair<const char*, engine::Vec3>, 6> kDirs{{{"+x", {1, 0, 0}}, {"-x", {-1, 0, 0}},
                                                                           {"+y", {0, 1, 0}}, {"-y", {0, -1, 0}},
                                                                           {"+z", {0, 0, 1}}, {"-z", {0, 0, -1}}}};
    static const std::array<engine::Vec3, 6> kUpEuler{{{0, 0, -90}, {0, 0, 90}, {0, 0, 0}, {180, 0, 0}, {90, 0, 0}, {-90, 0, 0}}};
    int d = -1;
    for (int i = 0; i < 6; ++i)
      if (t[2] == kDirs[i].first) d = i;
    if (d < 0) Refuse(n, "unknown direction " + Quoted(t[2]) + " (one of +x, -x, +y, -y, +z, -z)");
    const engine::Vec3 dir = kDirs[d].second, normal = kFaces[m.face].normal;
    if (engine::Dot(dir, normal) != 0) Refuse(n, "a movable side's connector looks along its plane, not across it");
    std::string type = EnumWord(n, t[3], "connector", {"SPHERE", "CUBE", "TRIANGLE", "PLUS"});
    std::string name = "Connector_" + t[2];
    for (const json& c : m.connectors)
      if (c.value("name", "") == name) Refuse(n, "movable side " + Quoted(m.name) + " already has a connector there");
    // Below the side's root, which is turned to face its wall: world offsets and turns made local.
    const engine::Quat root = engine::Euler(kFaces[m.face].euler);
    const engine::Quat inv = engine::Inverse(root);
    json node = json::object();
    node["prefab"] = "PairConnector";
    node["name"] = name;
    node["position"] = Vec(inv * (dir * 1.2f + normal * 0.15f));
    node["quaternion"] = QuatJson(engine::Mul(inv, engine::Euler(kUpEuler[d])));
    node["overrides"] = json{{":PairConnectorScript.pairType", type}};
    m.connectors.push_back(std::move(node));
  }

  // "fingers GROUP"; the group is checked once the whole description is read (CheckFingers).
  void FingersLine(int n, const std::vector<std::string>& t) {
    Count(n, t, 2, 2, "fingers GROUP");
    if (level_.fingers)
      Refuse(n, "the tutorial fingers are given twice (first at line " + std::to_string(level_.fingers->line) + ")");
    level_.fingers = Fingers{t[1], n};
  }

  Level& level_;
};

// --- checks across lines ---

Layout LayoutOf(const std::string& shape) {
  auto layout = ColliderGrid::ShapeLayout(shape);
  return layout ? *layout : Layout(ColliderGrid::kCellCount, 0);
}

// A block fits a side that carries a shape whose cells its own cells do not meet, in one of the four
// quarter turns a cube's turns can give the side.
void CheckBlocksFit(const Level& level) {
  std::vector<std::array<Layout, 4>> sides;
  for (const Cube& c : level.cubes)
    for (const std::string& shape : c.shapes) {
      if (shape.empty()) continue;
      std::array<Layout, 4> turns;
      turns[0] = LayoutOf(shape);
      for (int k = 1; k < 4; ++k) turns[k] = ColliderGrid::QuarterTurn(turns[k - 1]);
      sides.push_back(std::move(turns));
    }
  // A movable side never turns: only its own quarter.
  for (const Mover& m : level.movers)
    if (!m.shape.empty()) sides.push_back({LayoutOf(m.shape), LayoutOf(m.shape), LayoutOf(m.shape), LayoutOf(m.shape)});
  for (const Group& g : level.groups)
    for (const Block& b : g.blocks) {
      const Layout own = LayoutOf(InForm(b.shape));
      bool fits = false;
      for (const auto& turns : sides)
        for (const Layout& side : turns) fits = fits || ColliderGrid::Disjoint(own, side);
      if (!fits) Refuse(b.line, "block " + Quoted(b.shape) + " fits no side of the level");
    }
}

// The tutorial fingers' group: declared, of one block, at the staging place a group whose blocks
// the level lists returns to, not on a later staging page, and its block fitting the side it starts on.
const Group& FingersGroup(const Level& level) {
  const Fingers& f = *level.fingers;
  for (const Group& g : level.groups) {
    if (g.name != f.group) continue;
    if (g.blocks.size() != 1)
      Refuse(f.line, "the fingers' group " + Quoted(g.name) + " has " + std::to_string(g.blocks.size()) +
                         " blocks: its one block starts on its side");
    for (int i = 0; i < 3; ++i)
      if (Round6(g.at[i]) != Round6(kListedGroupReturn[i]))
        Refuse(f.line, "the fingers' group " + Quoted(g.name) +
                           " stands at 4.4 -5.8 -3.1, where a group whose blocks the level lists returns to");
    if (g.page > 0) Refuse(f.line, "the fingers' group " + Quoted(g.name) + " stands on staging page 0");
    return g;
  }
  Refuse(f.line, "no group " + Quoted(f.group));
}

void CheckFingers(const Level& level) {
  if (!level.fingers) return;
  const Group& g = FingersGroup(level);
  const Block& b = g.blocks.front();
  const std::string& side = level.cubes[b.cube].shapes[b.face];
  // A side without a shape has no cells, and so takes any block.
  if (!side.empty() && !ColliderGrid::Disjoint(LayoutOf(InForm(b.shape)), LayoutOf(side)))
    Refuse(b.line, "block " + Quoted(b.shape) + " starts on side " + kFaces[b.face].word + " of cube " +
                       Quoted(level.cubes[b.cube].name) + " and must fit its shape there");
}

// --- writing ---

json Component(const std::string& type, json fields = json()) {
  json c = json::object();
  c["type"] = type;
  if (!fields.is_null() && !fields.empty()) c["fields"] = std::move(fields);
  return c;
}

json Ref(const std::string& kind, const std::string& target) { return json{{kind, target}}; }

// The collider base of a shape piece: the prefab's cells, each switched off where `layout` says 0.
json CollidersBaseFor(const std::string& shape) {
  const Layout layout = LayoutOf(shape);
  json overrides = json::object();
  for (int i = 0; i < ColliderGrid::kCellCount; ++i)
    if (layout[i] == 0) overrides[ColliderGrid::CellName(i)] = json{{"active", false}};
  json base = json::object();
  base["prefab"] = "CollidersBase";
  if (!overrides.empty()) base["overrides"] = std::move(overrides);
  return base;
}

// A cube side's shape: the mesh on the side, 0.125 in front of it, with its collider base.
json SideShapeNode(const std::string& shape) {
  json node = json::object();
  node["name"] = "Shape";
  node["tag"] = "MiniCubeOnBox";
  node["position"] = Vec(kStandOff, 0, 0);
  // The shape's top (+y) faces out of the side (the side's local x).
  node["rotation"] = Vec(0, 0, -90);
  node["scale"] = Vec(kShapeScale, 1, kShapeScale);
  node["components"] = json::array(
      {Component("MiniCubeOnBoxScript", json{{"meshType", shape}, {"isMeshFromSelector", true}, {"meshName", shape}}),
       Component("MeshFilter", json{{"mesh", std::string("Models/Shapes/") + shape}}),
       Component("MeshRenderer", json{{"materials", json::array({"Level/Block"})}})});
  node["children"] = json::array({CollidersBaseFor(shape)});
  return node;
}

engine::Vec3 CubeWorld(const Cube& c) {
  return CellWorld(c.cell);
}

// The node a cube of its own stands under: Level, or the turntable of the rotator that turns it.
std::string TopPath(const Level& level, const Cube& c) {
  return c.table >= 0 ? "Level/" + level.rotators[c.table].name : "Level";
}

std::string CubePath(const Level& level, const Cube& c) {
  if (c.outerOf >= 0) return CubePath(level, level.cubes[c.outerOf]) + "/" + c.name;
  if (c.parent < 0) return TopPath(level, c) + "/" + c.name;
  return CubePath(level, level.cubes[c.parent]) + "/Arm" + c.name + "/" + c.name;
}

engine::Vec3 RotatorWorld(const Rotator& r) {
  return CellWorld(r.cell);
}

// Each side of an outer cube as it faces when the level starts: the unit direction from the parent
// cube's centre to the side (directionToParent), and on the side that points away from the parent,
// rotateAroundThisIfOuterCube (its facing picks the axis of the outer cube's turns). The game
// works both out again whenever the facings are updated; the scene starts with them in place.
void OuterSideFields(const Level& level, const Cube& c, json& overrides) {
  const engine::Vec3 offset = CubeWorld(c) - CubeWorld(level.cubes[c.outerOf]);
  const engine::Vec3 away = engine::Normalize(offset);
  for (const Face& f : kFaces) {
    json fields = json::object();
    fields["directionToParent"] = Vec(engine::Normalize(offset + f.normal * static_cast<float>(kSideOffset)));
    if (engine::Dot(f.normal, away) > 0.99f) fields["rotateAroundThisIfOuterCube"] = true;
    overrides[std::string("Rotator/") + f.sideNode] = json{{"SideScript", std::move(fields)}};
  }
}

json CubeNode(const Level& level, const Cube& c) {
  json node = json::object();
  node["prefab"] = "Kostka";
  node["name"] = c.name;
  engine::Vec3 at = CubeWorld(c);
  if (c.parent >= 0) at -= CubeWorld(level.cubes[c.parent]);
  else if (c.outerOf >= 0) at -= CubeWorld(level.cubes[c.outerOf]);
  else if (c.table >= 0) at -= RotatorWorld(level.rotators[c.table]);
  node["position"] = Vec(at);
  json overrides = json::object();
  json script = json::object();
  // A family member turns its arm (which holds it and its marks); a plain cube with marks turns its
  // own root, so that the marks turn with it.
  if (c.parent >= 0) script["rotateTrans"] = Ref("node", CubePath(level, level.cubes[c.parent]) + "/Arm" + c.name);
  else if (!c.marks.empty()) script["rotateTrans"] = Ref("node", CubePath(level, c));
  if (c.isHead) script["isSuperParent"] = true;
  if (c.fixed) script["disableRotation"] = true;
  if (c.oneSide) script["isOneSide"] = true;
  if (c.outerOf >= 0) {
    script["isOuterCube"] = true;
    script["parentKostka"] = Ref("component", CubePath(level, level.cubes[c.outerOf]) + ":KostkaScript");
  }
  if (!script.empty()) overrides[""] = json{{"KostkaScript", script}};
  if (c.outerOf >= 0) OuterSideFields(level, c, overrides);
  for (int f = 0; f < kFaceCount; ++f) {
    if (c.shapes[f].empty()) continue;
    overrides[std::string("Rotator/") + kFaces[f].sideNode + "/MiniCubes"] =
        json{{"children", json::array({SideShapeNode(c.shapes[f])})}};
  }
  if (!overrides.empty()) node["overrides"] = std::move(overrides);
  json children = json::array();
  if (!c.marks.empty()) {
    // Marks / Corners / <corner> / Sign: a cube sign's fourth ancestor is its cube.
    json corners = json::array(), others = json::array();
    for (const json& m : c.marks) (m.value("prefab", "").rfind("CornerSign", 0) == 0 ? corners : others).push_back(m);
    json marks = json::object();
    marks["name"] = "Marks";
    if (!corners.empty()) others.insert(others.begin(), json{{"name", "Corners"}, {"children", corners}});
    marks["children"] = std::move(others);
    children.push_back(std::move(marks));
  }
  for (const Cube& member : level.cubes) {
    if (member.parent < 0 || level.cubes[member.parent].name != c.name) continue;
    children.push_back(json{{"name", "Arm" + member.name}, {"children", json::array({CubeNode(level, member)})}});
  }
  // Outer cubes hang straight below the cube's node, beside its Rotator: an outer cube takes the
  // cube on its parent node as its parent cube.
  for (const Cube& outer : level.cubes)
    if (outer.outerOf >= 0 && level.cubes[outer.outerOf].name == c.name) children.push_back(CubeNode(level, outer));
  if (!children.empty()) node["children"] = std::move(children);
  return node;
}

// The signs, pair connectors and edge pieces of a block, placed in the block's own frame so that
// they come to rest where the description puts them once the block rests on its side:
//   Sign_<corner>        a CornerSign prefab on the cube corner, 0.125 out like the block, its ray
//                        (local x) along the side's outward axis through the cube's sign there;
//                        its corner never collides with a cube's sign
//   Connector_<side>     a PairConnector prefab on the middle of the border towards that side, its
//                        plate facing out across the border (local y), as a cube side's connector
//   Edge_<side>          KostkaEdgeScript, BoxCollider and a bar mesh along the border towards that
//                        side; its seam ray (local x) runs across the cube's edge to where a block
//                        on that side would put its own edge piece
//   Corner_<corner>      with `plain-corners`: KostkaCornerScript and a box collider, switched off,
//                        on each corner of the side where the block has no sign; a cube sign there
//                        refuses the block
std::vector<json> BlockMarks(const Level& level, const Block& b) {
  const Face& f = kFaces[b.face];
  // The block's cell: its cube's, or that of the place on a movable side's beams it is shaped for.
  const engine::Vec3 cube = CellWorld(b.cell);
  const engine::Vec3 rest = cube + f.normal * static_cast<float>(kSideOffset + kStandOff);
  const engine::Quat blockRot = engine::Mul(engine::Euler(f.euler), engine::Euler(0, -90, 0));
  const engine::Quat toBlock = engine::Inverse(blockRot);
  auto place = [&](json& node, engine::Vec3 world, engine::Quat rotation) {
    node["position"] = Vec(engine::Rotate(toBlock, world - rest));
    node["quaternion"] = QuatJson(engine::Normalized(engine::Mul(toBlock, rotation)));
  };
  std::vector<json> marks;
  for (const BlockSign& s : b.signs) {
    json node = json::object();
    node["prefab"] = s.type == "SPHERE" ? "CornerSignSphere" : s.type == "CUBE" ? "CornerSignCube" : "CornerSignTriangle";
    node["name"] = "Sign_" + std::string(s.corner[0] < 0 ? "L" : "R") + (s.corner[1] < 0 ? "B" : "T") +
                   (s.corner[2] < 0 ? "F" : "K");
    const engine::Vec3 corner(static_cast<float>(s.corner[0]), static_cast<float>(s.corner[1]), static_cast<float>(s.corner[2]));
    place(node, cube + corner * static_cast<float>(kSideOffset) + f.normal * static_cast<float>(kStandOff), engine::Euler(f.euler));
    node["overrides"] = json{{":KostkaCornerScript.neverCollide", true}};
    marks.push_back(std::move(node));
  }
  for (const BlockBorderMark& m : b.connectors) {
    const Face& g = kFaces[m.face];
    json node = json::object();
    node["prefab"] = "PairConnector";
    node["name"] = std::string("Connector_") + g.sideNode;
    place(node, rest + g.normal * static_cast<float>(kSideOffset), engine::Euler(g.connectorEuler));
    node["overrides"] = json{{":PairConnectorScript.pairType", m.type}};
    marks.push_back(std::move(node));
  }
  for (const BlockBorderMark& m : b.edges) {
    const Face& g = kFaces[m.face];
    const engine::Vec3 across = engine::Normalize(g.normal - f.normal);
    const engine::Vec3 along = engine::Cross(f.normal, g.normal);
    // The turn whose x axis runs across the edge and whose z axis runs along it.
    engine::Quat rotation = engine::LookRotation(along, engine::Cross(along, across));
    if (engine::Dot(engine::Rotate(rotation, {1, 0, 0}), across) < 0.5f)
      rotation = engine::LookRotation(along, engine::Cross(across, along));
    json node = json::object();
    node["name"] = std::string("Edge_") + g.sideNode;
    place(node, rest + g.normal * static_cast<float>(kSideOffset), rotation);
    node["scale"] = Vec(kEdgeThickness, kEdgeThickness, 2 * kSideOffset - kEdgeThickness);
    node["components"] = json::array({Component("KostkaEdgeScript"), Component("BoxCollider"),
                                      Component("MeshFilter", json{{"mesh", "Models/simple_cube"}}),
                                      Component("MeshRenderer", json{{"materials", json::array({"Level/Block"})}})});
    marks.push_back(std::move(node));
  }
  if (level.plainCorners) {
    for (int i = 0; i < 8; ++i) {
      const std::array<int, 3> c{i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1};
      const engine::Vec3 corner(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
      if (engine::Dot(corner, f.normal) < 0.5f) continue;  // not on the block's side
      bool signed_ = false;
      for (const BlockSign& s : b.signs) signed_ = signed_ || s.corner == c;
      if (signed_) continue;
      json node = json::object();
      node["name"] = "Corner_" + std::string(c[0] < 0 ? "L" : "R") + (c[1] < 0 ? "B" : "T") + (c[2] < 0 ? "F" : "K");
      place(node, cube + corner * static_cast<float>(kSideOffset) + f.normal * static_cast<float>(kStandOff),
            engine::Euler(f.euler));
      // The box reaches back past the cube's corner, so that a cube sign's ray there meets it
      // along any of the cube's axes; it is switched on only for a placement check.
      json box = Component("BoxCollider", json{{"size", Vec(kCornerBox, kCornerBox, kCornerBox)}});
      box["enabled"] = false;
      node["components"] = json::array({Component("KostkaCornerScript"), std::move(box)});
      marks.push_back(std::move(node));
    }
  }
  return marks;
}

// The material of a group's block shapes, by its shade. A group of the default shade wears the
// cube pieces' own material, so a finished cube reads as one piece; the other shades set a group
// apart from the sides and from each other while it waits and once it rests.
std::string ShadeMaterial(const std::string& shade) {
  if (shade == "LIGHT") return "Level/BlockLight";
  if (shade == "DARK") return "Level/BlockDark";
  if (shade == "VERY_DARK") return "Level/BlockVeryDark";
  return "Level/Block";
}

// The block groups. Every block group component and field is named here and nowhere else, so that
// this is the one place to adjust when the block components land.
//
//   <group>              NadKlocekScript (isSmaller, shadeType), at its staging place, scale 0.8 when small
//     FingerSnapTarget   FingerSnapTargetScript: the anchor held above the finger
//     Klocek_<i>         KlocekScript (pillarType); forward axis into its side
//       Shape            tag "MiniKlocek", MiniKlocekScript (meshType, meshName: the "_in" form),
//                        MeshFilter, MeshRenderer; lies as the side's shape does once the block rests
//         CollidersBase  the shape's "_in" layout
//       Click            tag "KlocekClick", BoxCollider, KlocekClickScript
//
// The blocks keep the places relative to each other that their cells give, so the group lands on
// all of its sides at once.
json GroupNode(const Level& level, const Group& g) {
  json group = json::object();
  group["name"] = g.name;
  group["position"] = Vec(g.at[0], g.at[1], g.at[2]);
  // A small group stands at the reduced size in the staging area and grows to full size when grabbed.
  if (g.small) group["scale"] = Num(kSmallScale);
  json fields = json::object();
  if (g.small) fields["isSmaller"] = true;
  if (g.shade != "DEFAULT") fields["shadeType"] = g.shade;
  group["components"] = json::array({Component("NadKlocekScript", fields)});
  json children = json::array({json{{"name", "FingerSnapTarget"}, {"components", json::array({Component("FingerSnapTargetScript")})}}});

  auto restingPlace = [&](const Block& b) {
    const Face& f = kFaces[b.face];
    const engine::Vec3 cell = CellWorld(b.cell);
    return cell + f.normal * static_cast<float>(kSideOffset + kStandOff);
  };
  const engine::Vec3 first = restingPlace(g.blocks.front());
  // The shape lies as a side's shape does: the block turns the side's frame so that its forward axis
  // points into the side, and the shape takes the rest of the side shape's turn.
  const engine::Quat intoSide = engine::Euler(0, -90, 0);
  const engine::Quat shapeInBlock = engine::Mul(engine::Euler(0, 90, 0), engine::Euler(0, 0, -90));
  int index = 0;
  for (const Block& b : g.blocks) {
    const Face& f = kFaces[b.face];
    json block = json::object();
    block["name"] = "Klocek_" + std::to_string(++index);
    block["position"] = Vec(restingPlace(b) - first);
    block["quaternion"] = QuatJson(engine::Mul(engine::Euler(f.euler), intoSide));
    json klocek = json::object();
    if (!b.pillar.empty()) klocek["pillarType"] = b.pillar;
    block["components"] = json::array({Component("KlocekScript", klocek)});

    const std::string inForm = InForm(b.shape);
    json shape = json::object();
    shape["name"] = "Shape";
    shape["tag"] = "MiniKlocek";
    shape["quaternion"] = QuatJson(shapeInBlock);
    shape["scale"] = Vec(kShapeScale, 1, kShapeScale);
    shape["components"] = json::array(
        {Component("MiniKlocekScript", json{{"meshName", inForm}, {"meshType", b.shape}}),
         Component("MeshFilter", json{{"mesh", "Models/Shapes/" + inForm}}),
         Component("MeshRenderer", json{{"materials", json::array({ShadeMaterial(g.shade)})}})});
    shape["children"] = json::array({CollidersBaseFor(inForm)});
    json click = json::object();
    click["name"] = "Click";
    click["tag"] = "KlocekClick";
    click["components"] = json::array({Component("BoxCollider", json{{"size", Vec(3, 3, 0.3)}}), Component("KlocekClickScript")});
    json blockChildren = json::array({shape, click});
    if (!b.pillar.empty()) {
      // A pillar block shows the pillar's cap on its face, where the pillar mark comes through
      // once it rests.
      json cap = json::object();
      cap["name"] = "PillarCap";
      cap["position"] = Vec(0, 0, -kPillarCapOut);
      cap["rotation"] = Vec(90, 0, 0);
      const PillarLook& look = LookOf(b.pillar);
      cap["scale"] = Vec(kPillarCapRadius * 2, kPillarCapOut * look.lengthScale, kPillarCapRadius * 2);
      cap["components"] = json::array({Component("MeshFilter", json{{"mesh", look.mesh}}),
                                       Component("MeshRenderer", json{{"materials", json::array({"Level/Pillar"})}})});
      blockChildren.push_back(std::move(cap));
    }
    for (json& mark : BlockMarks(level, b)) blockChildren.push_back(std::move(mark));
    block["children"] = std::move(blockChildren);
    children.push_back(std::move(block));
  }
  group["children"] = std::move(children);
  return group;
}

// A movable side: the MovableSide prefab turned to face its wall, at its cell's place on that wall,
// with its shape and, with `trail`, the trail sprites and a streak on each corner.
json MoverNode(const Mover& m) {
  const Face& f = kFaces[m.face];
  json node = json::object();
  node["prefab"] = "MovableSide";
  node["name"] = m.name;
  const engine::Vec3 at = CellWorld(m.cell) +
                          f.normal * static_cast<float>(kSideOffset);
  node["position"] = Vec(at);
  node["rotation"] = Vec(f.euler);
  json overrides = json::object();
  if (!m.shape.empty()) overrides["Rotator/Side/MiniCubes"] = json{{"children", json::array({SideShapeNode(m.shape)})}};
  if (m.trail) {
    json extra = json::array({json{{"prefab", "MoveTrails"}}});
    int corner = 0;
    for (int y : {-1, 1})
      for (int z : {-1, 1})
        extra.push_back(json{{"prefab", "TrailCorner"},
                             {"name", "TrailCorner_" + std::to_string(++corner)},
                             {"position", Vec(0, y * kSideOffset, z * kSideOffset)}});
    overrides["Rotator/Side"] = json{{"children", std::move(extra)}};
  }
  if (!overrides.empty()) node["overrides"] = std::move(overrides);
  if (!m.connectors.empty()) node["children"] = m.connectors;
  return node;
}

// The beams, stop points and end stops of every movable side, in the order described.
json BeamsNode(const Level& level) {
  json pieces = json::array();
  for (const Mover& m : level.movers)
    for (const json& p : m.pieces) pieces.push_back(p);
  return json{{"name", "Beams"}, {"children", std::move(pieces)}};
}

bool HasPages(const Level& level) {
  for (const Group& g : level.groups)
    if (g.page >= 0) return true;
  return false;
}

// The staging area: the groups, or, when any group names a page, a StagingContainer whose pages
// (StagingPage, index = position) hold them; page 0 is shown at the origin, every other page waits
// at its hidden place, so its groups' recorded places are 20 along each axis from where they show.
json StagingNode(const Level& level) {
  json staging = json::object();
  staging["name"] = "Staging";
  if (!HasPages(level)) {
    json groups = json::array();
    for (const Group& g : level.groups) groups.push_back(GroupNode(level, g));
    staging["children"] = std::move(groups);
    return staging;
  }
  int pages = 0;
  for (const Group& g : level.groups) pages = std::max(pages, std::max(g.page, 0) + 1);
  staging["components"] = json::array({Component("StagingContainer")});
  json children = json::array();
  for (int p = 0; p < pages; ++p) {
    json page = json::object();
    page["name"] = "Page_" + std::to_string(p);
    if (p > 0) page["position"] = Vec(kHiddenPageOffset, kHiddenPageOffset, kHiddenPageOffset);
    page["components"] = json::array({Component("StagingPage", json{{"index", p}})});
    json groups = json::array();
    for (const Group& g : level.groups)
      if (std::max(g.page, 0) == p) groups.push_back(GroupNode(level, g));
    page["children"] = std::move(groups);
    children.push_back(std::move(page));
  }
  staging["children"] = std::move(children);
  return staging;
}

// The first node named `name` in `list` or below it (carrying a `component` when one is named).
json* NodeNamed(json& list, const std::string& name, const char* component) {
  for (json& n : list) {
    if (n.value("name", "") == name) {
      if (!component) return &n;
      for (const json& c : n.value("components", json::array()))
        if (c.value("type", "") == component) return &n;
    }
    if (n.contains("children"))
      if (json* found = NodeNamed(n["children"], name, component)) return found;
  }
  return nullptr;
}

// The tutorial fingers ("fingers GROUP"). The group's one block stands on its side from the start,
// as a block that landed there: under the cube's Rotator, 0.125 in front of the side, listed by the
// side (kloceksOnSide), marked on the side (isOnSide, sideKlocekIsOn) and off the staging area, with
// its group assigned in advance (nadKlocek). The group keeps its node and anchor at its staging
// place and lists the block itself (klocki), so a return brings the block there.
//
//   TutorialFinger    the Finger prefab with FingerTutorial (klocek: the block), its fingertip over
//                     the block and nearer the camera
//   TutorialFingerX   the Finger prefab with FingerTutorialX, its fingertip over the revert button
//                     (shown at the group's staging place, 20 towards the camera) and just in front;
//                     its sprite flipped to hang down from above
void AddTutorialFingers(const Level& level, json& nodes) {
  if (!level.fingers) return;
  const Group& g = FingersGroup(level);
  const Block& b = g.blocks.front();
  const Cube& c = level.cubes[b.cube];
  const Face& f = kFaces[b.face];
  const std::string cubePath = CubePath(level, c);
  const std::string sidePath = cubePath + "/Rotator/" + f.sideNode;
  const std::string blockName = "Klocek_1";
  const std::string blockPath = cubePath + "/Rotator/" + blockName;

  json* staging = NodeNamed(nodes, "Staging", nullptr);
  json* group = staging ? NodeNamed((*staging)["children"], g.name, "NadKlocekScript") : nullptr;
  if (!group) throw std::logic_error("the fingers' group was not written");
  // With staging pages the group stands on page 0 (CheckFingers refuses later pages).
  const std::string groupPath = "Staging/" + std::string(HasPages(level) ? "Page_0/" : "") + g.name;
  json& children = (*group)["children"];
  json block;
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->value("name", "") != blockName) continue;
    block = std::move(*it);
    children.erase(it);
    break;
  }
  block["position"] = Vec(f.normal * static_cast<float>(kSideOffset + kStandOff));
  json& klocek = block["components"][0];
  klocek["fields"]["nadKlocek"] = Ref("component", groupPath + ":NadKlocekScript");
  klocek["fields"]["isOnSide"] = true;
  klocek["fields"]["isOnStaging"] = false;
  klocek["fields"]["sideKlocekIsOn"] = Ref("component", sidePath + ":SideScript");
  for (json& comp : (*group)["components"])
    if (comp.value("type", "") == "NadKlocekScript")
      comp["fields"]["klocki"] = json::array({Ref("component", blockPath + ":KlocekScript")});

  json* levelNode = NodeNamed(nodes, "Level", nullptr);
  json* cube = levelNode ? NodeNamed((*levelNode)["children"], c.name, nullptr) : nullptr;
  if (!cube) throw std::logic_error("the fingers' cube was not written");
  json& overrides = (*cube)["overrides"];
  overrides["Rotator"] = json{{"children", json::array({std::move(block)})}};
  overrides["Rotator/" + std::string(f.sideNode) + ":SideScript.kloceksOnSide"] =
      json::array({Ref("component", blockPath + ":KlocekScript")});

  const engine::Vec3 forward = engine::Euler(kCameraEuler[0], kCameraEuler[1], kCameraEuler[2]) * engine::vec3::forward;
  const engine::Vec3 blockAt = CubeWorld(c) + f.normal * static_cast<float>(kSideOffset + kStandOff);
  const engine::Vec3 groupAt{static_cast<float>(g.at[0]), static_cast<float>(g.at[1]), static_cast<float>(g.at[2])};
  nodes.push_back(json{{"prefab", "Finger"},
                       {"name", "TutorialFinger"},
                       {"position", Vec(blockAt - forward * static_cast<float>(kFingerInFrontOfBlock))},
                       {"components", json::array({Component("FingerTutorial", json{{"klocek", Ref("component", blockPath + ":KlocekScript")}})})}});
  nodes.push_back(json{{"prefab", "Finger"},
                       {"name", "TutorialFingerX"},
                       {"position", Vec(groupAt - forward * static_cast<float>(kRevertButtonTowardsCamera + kFingerInFrontOfButton))},
                       // Hanging from above: the button shows low on the screen, near the staging area.
                       {"overrides", json{{"Sprite", json{{"position", Vec(kFingertipOffset[0], -kFingertipOffset[1], 0)},
                                                          {"SpriteRenderer", json{{"flipY", true}}}}}}},
                       {"components", json::array({Component("FingerTutorialX")})}});
}

// --- every slide meets a stop ---

// The game's slide (CalculateMoveDistance of MovableSideScript) casts a ray 100 units from the slid
// node along the slide and ends at the nearest stop point, an end stop's distance before it, or one
// cube length before a side target facing the same way; with none of them the cube slides 1000 units
// away. This mirrors that ray on the description's places, with the boxes the prefabs give the
// colliders (all axis-aligned: the pieces are never turned and the sides face world axes), and refuses
// a level where a movable side, from where it starts or from any place its slides and the other
// movable sides' slides can bring it to, can slide without meeting a stop. Family members are taken
// at their own cells: a family's turns are not followed.
namespace slides {

constexpr double kRayLength = 100;
constexpr double kNoStop = 1000;
constexpr double kMinSlide = 0.1;
// Half the sizes of the colliders: MoveBelkaPoint (a 0.5 box), MoveTerminator (a 1 box at scale 0.6),
// a side target (0.1 through the side, 3 across it).
constexpr double kPointHalf = 0.25;
constexpr double kEndStopHalf = 0.3;
constexpr double kTargetHalfThrough = 0.05;
constexpr double kTargetHalfAcross = 1.5;
// Explored arrangements of the movable sides before the check gives up looking further.
constexpr std::size_t kMaxArrangements = 4096;

enum class Kind { kPoint, kEndStop, kSide };

struct Box {
  Kind kind;
  engine::Vec3 at;
  engine::Vec3 half;
  double before = 0;      // an end stop's distance before it
  int facingFace = -1;    // a side target's face
};

engine::Vec3 Even(double h) { return engine::Vec3(static_cast<float>(h), static_cast<float>(h), static_cast<float>(h)); }

engine::Vec3 TargetHalf(int face) {
  engine::Vec3 half = Even(kTargetHalfAcross);
  for (int i = 0; i < 3; ++i)
    if (kFaces[face].normal[i] != 0) half[i] = static_cast<float>(kTargetHalfThrough);
  return half;
}

// The ray from `o` along the world axis `axis` (sign `sign`) meets the box within the ray's length,
// the box not holding `o` (a ray cast from inside a collider does not report it).
bool Meets(const engine::Vec3& o, int axis, int sign, const Box& b) {
  constexpr double kEps = 1e-4;
  for (int i = 0; i < 3; ++i)
    if (i != axis && std::fabs(double(o[i]) - b.at[i]) > b.half[i] + kEps) return false;
  const double lo = (double(b.at[axis]) - b.half[axis] - o[axis]) * sign;
  const double hi = (double(b.at[axis]) + b.half[axis] - o[axis]) * sign;
  const double enter = std::min(lo, hi), leave = std::max(lo, hi);
  if (enter <= 0 && leave >= 0) return false;
  return enter > 0 && enter <= kRayLength;
}

// The slide length for a movable side facing `face` at `o` along the axis, as the game works it out.
double SlideLength(const std::vector<Box>& boxes, const engine::Vec3& o, int face, int axis, int sign) {
  double dPoint = kNoStop, dSide = kNoStop, dEnd = kNoStop;
  for (const Box& b : boxes) {
    if (!Meets(o, axis, sign, b)) continue;
    const double toNode = engine::Distance(o, b.at);
    if (b.kind == Kind::kPoint) {
      dPoint = std::min(dPoint, toNode);
    } else if (b.kind == Kind::kEndStop) {
      dEnd = std::min(dEnd, toNode - b.before);
    } else if (b.facingFace == face) {
      dSide = std::min(dSide, toNode - kCubeStep);
    }
  }
  if (dPoint < dSide && dPoint < dEnd) return dPoint;
  return dSide < dEnd ? dSide : dEnd;
}

std::string Word(double v) { return Num(v).dump(); }

void Check(const Level& level) {
  if (level.movers.empty()) return;
  std::vector<Box> fixed;
  for (const Mover& m : level.movers) {
    for (const engine::Vec3& p : m.points) fixed.push_back({Kind::kPoint, p, Even(kPointHalf)});
    for (const auto& [at, before] : m.endStops) fixed.push_back({Kind::kEndStop, at, Even(kEndStopHalf), before});
  }
  for (const Cube& c : level.cubes)
    for (int f = 0; f < kFaceCount; ++f)
      fixed.push_back({Kind::kSide, CubeWorld(c) + kFaces[f].normal * static_cast<float>(kSideOffset), TargetHalf(f), 0, f});

  using Arrangement = std::vector<engine::Vec3>;
  auto key = [](const Arrangement& a) {
    std::vector<long long> k;
    for (const engine::Vec3& p : a)
      for (int i = 0; i < 3; ++i) k.push_back(std::llround(double(p[i]) * 1000));
    return k;
  };
  Arrangement start;
  for (const Mover& m : level.movers)
    start.push_back(CellWorld(m.cell) +
                    kFaces[m.face].normal * static_cast<float>(kSideOffset));
  std::vector<Arrangement> queue{start};
  std::vector<std::vector<long long>> seen{key(start)};
  for (std::size_t next = 0; next < queue.size() && seen.size() <= kMaxArrangements; ++next) {
    const Arrangement here = queue[next];
    std::vector<Box> boxes = fixed;
    for (std::size_t i = 0; i < level.movers.size(); ++i)
      boxes.push_back({Kind::kSide, here[i], TargetHalf(level.movers[i].face), 0, level.movers[i].face});
    for (std::size_t i = 0; i < level.movers.size(); ++i) {
      const Mover& m = level.movers[i];
      for (int axis = 0; axis < 3; ++axis) {
        if (kFaces[m.face].normal[axis] != 0) continue;
        for (int sign : {1, -1}) {
          const double length = SlideLength(boxes, here[i], m.face, axis, sign);
          const std::string dir = std::string(sign > 0 ? "+" : "-") + "xyz"[axis];
          if (length >= kNoStop) {
            std::string message = "movable side " + Quoted(m.name) + " can slide " + dir + " without meeting a stop";
            if (next > 0) {
              const engine::Vec3 cell = (here[i] - kFaces[m.face].normal * static_cast<float>(kSideOffset)) / static_cast<float>(kCubeStep);
              message += " once it stands at cell " + Word(cell.x) + " " + Word(cell.y) + " " + Word(cell.z);
            }
            Refuse(m.line, message);
          }
          if (!(length > kMinSlide)) continue;
          Arrangement after = here;
          after[i][axis] += static_cast<float>(sign * length);
          std::vector<long long> k = key(after);
          if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
          seen.push_back(std::move(k));
          queue.push_back(std::move(after));
        }
      }
    }
  }
}

}  // namespace slides

// --- rotator buttons: the turntable, its pedestal and button, and what a turn sweeps through ---

// The button's pedestal and the button on it, as drawn: a column one unit wide and as tall as a
// cube, the button just above its top.
constexpr double kButtonHeight = 1.7;
constexpr std::array<double, 3> kPedestalScale{1, 3, 1};
constexpr std::array<double, 3> kButtonScale{1.4, 0.4, 1.4};

// The cube of its own that a cube stands under (itself, its family head or the cube it hangs on).
const Cube& RootCube(const Level& level, const Cube& c) {
  if (c.outerOf >= 0) return RootCube(level, level.cubes[c.outerOf]);
  if (c.parent >= 0) return RootCube(level, level.cubes[c.parent]);
  return c;
}

// A rotator's nodes under Level: the turntable NAME (at the button's cell, holding the cubes it
// turns), NAMEPedestal and NAMEButton (BoxCollider, RotatorButton turning the turntable).
std::vector<json> RotatorNodes(const Level& level, int index) {
  const Rotator& r = level.rotators[index];
  const engine::Vec3 at = RotatorWorld(r);
  json table = json::object();
  table["name"] = r.name;
  table["position"] = Vec(at);
  json cubes = json::array();
  for (int cube : r.cubes) cubes.push_back(CubeNode(level, level.cubes[cube]));
  table["children"] = std::move(cubes);
  json pedestal = json{{"name", r.name + "Pedestal"},
                       {"position", Vec(at)},
                       {"scale", Vec(kPedestalScale[0], kPedestalScale[1], kPedestalScale[2])},
                       {"components", json::array({Component("MeshFilter", json{{"mesh", "Models/RoundedCube"}}),
                                                   Component("MeshRenderer", json{{"materials", json::array({"Level/InnerCube"})}})})}};
  json button = json{{"name", r.name + "Button"},
                     {"position", Vec(at.x, at.y + kButtonHeight, at.z)},
                     {"scale", Vec(kButtonScale[0], kButtonScale[1], kButtonScale[2])},
                     {"components", json::array({Component("BoxCollider"),
                                                 Component("RotatorButton", json{{"rotateTrans", Ref("node", "Level/" + r.name)}}),
                                                 Component("MeshFilter", json{{"mesh", "Models/RoundedCube"}}),
                                                 Component("MeshRenderer", json{{"materials", json::array({"Level/Block"})}})})}};
  return {std::move(table), std::move(pedestal), std::move(button)};
}

// A square of the horizontal plane (x, z): a cube's or a pedestal's outline seen from above.
struct Square {
  double x, z, angle, half;
};

// The two squares overlap by more than a hair (the separating axis test over their four edges).
bool Overlap(const Square& a, const Square& b) {
  constexpr double kHair = 0.01;
  for (const Square* s : {&a, &b})
    for (double axis : {s->angle, s->angle + std::numbers::pi / 2}) {
      const double ux = std::cos(axis), uz = std::sin(axis);
      auto radius = [&](const Square& q) {
        return q.half * (std::fabs(ux * std::cos(q.angle) + uz * std::sin(q.angle)) +
                         std::fabs(-ux * std::sin(q.angle) + uz * std::cos(q.angle)));
      };
      if (std::fabs(ux * (b.x - a.x) + uz * (b.z - a.z)) >= radius(a) + radius(b) - kHair) return false;
    }
  return true;
}

// A rotator's turn takes its cubes round the button's vertical axis, all the way round with enough
// presses, and the game tests nothing on the way: refused is a level where that sweep takes one of
// them through a cube it does not carry or another rotator's pedestal in the same layer, or where a
// cube stands on a button's cell. The other cubes are taken at their own cells (another rotator's
// turns, a family's and the movable sides' slides are not followed).
void CheckRotatorSweeps(const Level& level) {
  constexpr double kCubeHalf = kSideOffset;
  constexpr double kPedestalHalf = 0.5;
  constexpr int kSteps = 360;
  for (std::size_t ri = 0; ri < level.rotators.size(); ++ri) {
    const Rotator& r = level.rotators[ri];
    for (const Cube& c : level.cubes) {
      if (c.cell == r.cell) Refuse(c.line, "rotator " + Quoted(r.name) + " stands on that cell (line " + std::to_string(r.line) + ")");
      if (c.name == r.name) Refuse(c.line, "rotator " + Quoted(r.name) + " has that name (line " + std::to_string(r.line) + ")");
    }
    for (const Mover& m : level.movers)
      if (m.name == r.name) Refuse(m.line, "rotator " + Quoted(r.name) + " has that name (line " + std::to_string(r.line) + ")");
    const engine::Vec3 axis = RotatorWorld(r);
    for (const Cube& moving : level.cubes) {
      if (RootCube(level, moving).table != static_cast<int>(ri)) continue;
      std::vector<std::pair<Square, std::string>> still;
      for (const Cube& other : level.cubes) {
        if (RootCube(level, other).table == static_cast<int>(ri) || other.cell[1] != moving.cell[1]) continue;
        const engine::Vec3 o = CubeWorld(other);
        still.push_back({Square{o.x, o.z, 0, kCubeHalf}, "cube " + Quoted(other.name)});
      }
      for (const Rotator& pedestal : level.rotators) {
        if (&pedestal == &r || pedestal.cell[1] != moving.cell[1]) continue;
        const engine::Vec3 o = RotatorWorld(pedestal);
        still.push_back({Square{o.x, o.z, 0, kPedestalHalf}, "the pedestal of rotator " + Quoted(pedestal.name)});
      }
      const engine::Vec3 from = CubeWorld(moving) - axis;
      for (int step = 0; step < kSteps; ++step) {
        const double a = 2 * std::numbers::pi * step / kSteps;
        const Square swept{axis.x + from.x * std::cos(a) - from.z * std::sin(a), axis.z + from.x * std::sin(a) + from.z * std::cos(a), a,
                           kCubeHalf};
        for (const auto& [square, what] : still)
          if (Overlap(swept, square))
            Refuse(r.line, "rotator " + Quoted(r.name) + " sweeps cube " + Quoted(moving.name) + " through " + what + " as it turns");
      }
    }
  }
}

json SceneOf(const Level& level) {
  std::array<double, 3> centre{};
  if (level.cameraAt) {
    centre = *level.cameraAt;
  } else {
    for (int i = 0; i < 3; ++i) centre[i] = (level.grid[i] - 1) * kCubeStep / 2;
  }
  auto around = [&](const std::array<double, 3>& offset) {
    return Vec(centre[0] + offset[0], centre[1] + offset[1], centre[2] + offset[2]);
  };
  json nodes = json::array();
  nodes.push_back(json{{"name", "Main Camera"},
                       {"tag", "MainCamera"},
                       {"position", around(kCameraOffset)},
                       {"rotation", json::array({26.671, 45, 0})},
                       {"components", json::array({Component("Camera", json{{"orthographic", true},
                                                                            {"orthographicSize", Num(level.cameraSize)},
                                                                            {"nearClipPlane", 0.3},
                                                                            {"farClipPlane", 100},
                                                                            {"backgroundColor", json::array({0.17, 0.13, 0.25, 1})}}),
                                                   // Wider views for screens narrower than 16:9; the battery saver.
                                                   Component("CameraRatioScript"), Component("QualityManager")})}});
  nodes.push_back(json{{"name", "Directional Light"},
                       {"rotation", json::array({50, -30, 0})},
                       {"components", json::array({Component("Light", json{{"type", "Directional"},
                                                                           {"color", json::array({1, 0.96, 0.92, 1})},
                                                                           {"intensity", 1},
                                                                           {"shadows", "Soft"},
                                                                           {"shadowStrength", 0.6}}),
                                                   Component("DirectionalLightMain")})}});
  nodes.push_back(json{{"name", "Fill Light"},
                       {"position", around(kFillLightOffset)},
                       {"components", json::array({Component("Light", json{{"type", "Point"},
                                                                           {"color", json::array({0.75, 0.7, 1, 1})},
                                                                           {"intensity", 1.1},
                                                                           {"range", 30}}),
                                                   Component("MovingPointLightScript")})}});
  // A faint cool light on the left walls, which the main light leaves to the fill light.
  nodes.push_back(json{{"name", "Extra Light"},
                       {"rotation", json::array({35, 120, 0})},
                       {"components", json::array({Component("Light", json{{"type", "Directional"},
                                                                           {"color", json::array({0.6, 0.65, 1, 1})},
                                                                           {"intensity", 0.35}}),
                                                   Component("ExtraLightInner")})}});
  json manager = json::object();
  if (level.framerateCap) manager["dynamicFramerateCap"] = true;
  if (level.stagingSwitch) manager["isStagingSwitch"] = true;
  nodes.push_back(json{{"name", "GameManager"},
                       {"components", json::array({Component("GameManagerScript", manager), Component("LevelAnimator")})}});
  nodes.push_back(json{{"name", "TouchManager"}, {"components", json::array({Component("TouchManager")})}});
  nodes.push_back(json{{"name", "AssetsHolder"},
                       {"components", json::array({Component("AssetsHolder", json{
                                                                     {"outerShellConnectorTemplate", Ref("prefab", "ConnectionBar")},
                                                                     {"arrowsHelperGroupTemplate", Ref("prefab", "ArrowsHelperGroup")},
                                                                     {"touchHighlightSpriteTemplate", Ref("prefab", "TouchHighlight")},
                                                                     {"kostkaBlinkTemplate", Ref("prefab", "KostkaBlink")},
                                                                     {"revertKlocekButtonTemplate", Ref("prefab", "RevertKlocekButton")},
                                                                     {"levelBGMaterial", "Level/Background"},
                                                                     {"levelKlockiMaterial", ShadeMaterial("DEFAULT")},
                                                                     {"levelKlockiMaterialLight", ShadeMaterial("LIGHT")},
                                                                     {"levelKlockiMaterialDark", ShadeMaterial("DARK")},
                                                                     {"levelKlockiMaterialVeryDark", ShadeMaterial("VERY_DARK")},
                                                                     {"innerCubeMaterial0", "Level/InnerCube"}})})}});
  nodes.push_back(json{{"name", "ChordUtil"}, {"components", json::array({Component("ChordUtil")})}});
  nodes.push_back(json{{"name", "Background"},
                       {"tag", "BG"},
                       {"position", around(kBackgroundOffset)},
                       {"rotation", json::array({26.671, 45, 0})},
                       {"scale", 80},
                       {"components", json::array({Component("MeshFilter", json{{"mesh", "Models/Quad"}}),
                                                   Component("MeshRenderer", json{{"materials", json::array({"Level/Background"})}})})}});
  json cubes = json::array();
  for (const Cube& c : level.cubes)
    if (c.parent < 0 && c.outerOf < 0 && c.table < 0) cubes.push_back(CubeNode(level, c));
  for (const Mover& m : level.movers) cubes.push_back(MoverNode(m));
  for (std::size_t i = 0; i < level.rotators.size(); ++i)
    for (json& node : RotatorNodes(level, static_cast<int>(i))) cubes.push_back(std::move(node));
  nodes.push_back(json{{"name", "Level"}, {"children", cubes}});
  if (!level.movers.empty()) nodes.push_back(BeamsNode(level));
  if (!level.groups.empty()) nodes.push_back(StagingNode(level));
  AddTutorialFingers(level, nodes);
  json scene = json::object();
  scene["format"] = 1;
  scene["name"] = level.name;
  scene["nodes"] = std::move(nodes);
  return scene;
}

// --- printing: one line for what fits in kLineWidth, members on their own lines otherwise ---

constexpr std::size_t kLineWidth = 110;

std::string Compact(const json& j) {
  if (j.is_object()) {
    std::string s = "{";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      s += (first ? "" : ", ") + json(it.key()).dump() + ": " + Compact(it.value());
      first = false;
    }
    return s + "}";
  }
  if (j.is_array()) {
    std::string s = "[";
    for (std::size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Compact(j[i]);
    return s + "]";
  }
  return j.dump();
}

void Print(const json& j, std::size_t indent, std::size_t used, std::string& out) {
  std::string flat = Compact(j);
  if (!j.is_structured() || j.empty() || indent + used + flat.size() <= kLineWidth) {
    out += flat;
    return;
  }
  const std::string pad(indent + 2, ' ');
  const bool object = j.is_object();
  out += object ? "{\n" : "[\n";
  std::size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += pad;
    std::size_t keyWidth = 0;
    if (object) {
      std::string key = json(it.key()).dump() + ": ";
      out += key;
      keyWidth = key.size();
    }
    Print(it.value(), indent + 2, keyWidth + 1, out);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(indent, ' ') + (object ? "}" : "]");
}

}  // namespace

BuildResult BuildLevel(std::string_view text, const std::string& label, const std::string& expectedName) {
  BuildResult result;
  Level level;
  int lineNumber = 0;
  try {
    Reader reader(level);
    std::size_t pos = 0;
    int nameLine = 0;
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      ++lineNumber;
      std::vector<std::string> tokens = Tokens(text.substr(pos, end - pos));
      if (!tokens.empty()) {
        reader.Line(lineNumber, tokens);
        if (tokens[0] == "level") nameLine = lineNumber;
      }
      pos = end + 1;
    }
    if (level.name.empty()) Refuse(0, "no \"level NAME\" line");
    if (!expectedName.empty() && level.name != expectedName)
      Refuse(nameLine, "the level is named " + Quoted(level.name) + " but its file is named " + Quoted(expectedName));
    if (!level.hasGrid) Refuse(0, "no \"grid X Y Z\" line");
    if (level.cubes.empty() && level.movers.empty()) Refuse(0, "no cube");
    for (const Group& g : level.groups)
      if (g.blocks.empty()) Refuse(g.line, "group " + Quoted(g.name) + " has no block");
    CheckBlocksFit(level);
    CheckRotatorSweeps(level);
    CheckFingers(level);
    slides::Check(level);
  } catch (const Refusal& r) {
    result.error = label + (r.line > 0 ? ":" + std::to_string(r.line) : std::string()) + ": " + r.message;
    return result;
  }
  result.name = level.name;
  result.hasBlocks = !level.groups.empty();
  if (result.hasBlocks) {
    result.blockTypes = {"NadKlocekScript", "FingerSnapTargetScript", "KlocekScript", "KlocekClickScript",
                         "MiniKlocekScript"};
    if (HasPages(level)) result.blockTypes.insert(result.blockTypes.end(), {"StagingContainer", "StagingPage"});
    if (level.fingers) result.blockTypes.insert(result.blockTypes.end(), {"FingerTutorial", "FingerTutorialX"});
  }
  Print(SceneOf(level), 0, 0, result.scene);
  result.scene += "\n";
  result.ok = true;
  return result;
}

}  // namespace levelbuild
