// Block and cube-side shape meshes, generated from the shape's name.
#include "presentation/ShapeMeshes.h"

#include "engine/World.h"
#include "engine/render/MeshBuilder.h"
#include "flow/Enums.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using engine::MeshBuilder;
using engine::MeshData;
using engine::Outline;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kHalf = 0.45f;          // plates span -kHalf .. kHalf
constexpr float kPlateTop = 0.1f;       // plates rise from y = 0 to here
constexpr float kRimTop = 0.14f;        // the "_out" rim, and the height of taller "_out" plates
constexpr float kRimWidth = 0.06f;
constexpr float kFloorTop = 0.06f;      // the recessed floor of an inset plate
constexpr float kRaisedBottom = 0.05f;  // details sink halfway into the plate ...
constexpr float kRaisedTop = 0.15f;     // ... and stand 0.05 above it
constexpr float kRingWidth = 0.05f;

using Frame = std::pair<Outline, Outline>;

// What a shape is made of; Build turns it into geometry.
struct Design {
  std::vector<Outline> plates;  // y 0 .. plateTop (or rimmed)
  std::vector<Frame> frames;    // y 0 .. plateTop
  std::vector<Outline> floors;  // y 0 .. kFloorTop
  std::vector<Outline> raised;  // y kRaisedBottom .. kRaisedTop
  std::vector<Frame> raisedFrames;
  std::vector<std::pair<Vec2, Vec2>> raisedBoxes;  // (min, max) in (x, z)
  float plateTop = kPlateTop;
  bool rimmed = false;
  float rimWidth = kRimWidth;
};

// --- outlines of the motifs, counter-clockwise in (x, z) ---

Outline Square() { return engine::RectOutline({-kHalf, -kHalf}, {kHalf, kHalf}); }
Outline Disc(float radius = kHalf, Vec2 centre = {0, 0}) { return engine::CircleOutline(radius, 48, centre); }
Outline RoundedSquare() { return engine::RoundedRectOutline({-kHalf, -kHalf}, {kHalf, kHalf}, 0.15f); }
Outline Octagon() { return engine::RegularOutline(8, 0.48f, 22.5f); }
// Wide enough that the raised letter (0.6 across) stays on it.
Outline Hexagon() { return engine::RegularOutline(6, 0.5f, 0.0f); }
// Equilateral, pointing +z, its extent centred on the origin.
Outline Triangle() {
  const float radius = 2.0f * kHalf / std::sqrt(3.0f);
  return engine::RegularOutline(3, radius, 90.0f, {0, -radius / 4});
}
// Right-angled, the right angle at (-x, -z).
Outline RightTriangle() { return {{-kHalf, -kHalf}, {kHalf, -kHalf}, {-kHalf, kHalf}}; }
Outline Plus(float span, float halfWidth) {
  const float a = halfWidth, s = span;
  return {{a, -s}, {a, -a}, {s, -a}, {s, a}, {a, a}, {a, s}, {-a, s}, {-a, a}, {-s, a}, {-s, -a}, {-a, -a}, {-a, -s}};
}
// The diagonal cross: a plus turned by 45 degrees whose arm ends stay inside the plate square.
Outline Cross() {
  const float a = 0.13f;
  return engine::TransformOutline(Plus(kHalf * std::sqrt(2.0f) - a, a), 1.0f, 45.0f);
}
Outline QuarterDisc() {
  Outline out{{-kHalf, -kHalf}};
  const int segments = 16;
  for (int s = 0; s <= segments; ++s) {
    float a = 90.0f * float(s) / float(segments) * engine::kDeg2Rad;
    out.push_back(Vec2(-kHalf, -kHalf) + 2.0f * kHalf * Vec2(std::cos(a), std::sin(a)));
  }
  out[1] = {kHalf, -kHalf};
  out.back() = {-kHalf, kHalf};
  return out;
}
Outline Capsule() { return engine::RoundedRectOutline({-kHalf, -0.3f}, {kHalf, 0.3f}, 0.3f, 10); }
Outline Rect(Vec2 centre, Vec2 half) { return engine::RectOutline(centre - half, centre + half); }

Vec2 Centroid(const Outline& outline) {
  Vec2 sum(0);
  for (Vec2 p : outline) sum += p;
  return outline.empty() ? sum : sum / float(outline.size());
}

// `outline` scaled by `scale` about its centroid, the centroid then moved to `to`.
Outline ScaledCopy(const Outline& outline, float scale, Vec2 to) {
  Vec2 c = Centroid(outline);
  return engine::TransformOutline(engine::TransformOutline(outline, 1.0f, 0.0f, -c), scale, 0.0f, to);
}
Outline ScaledInPlace(const Outline& outline, float scale) {
  return ScaledCopy(outline, scale, Centroid(outline));
}

Frame FrameOf(const Outline& outline, float width) {
  Outline outer = engine::NormalizeOutline(outline);
  return {outer, engine::InsetOutline(outer, width)};
}

// --- details ---

// `count` concentric raised rings inside a convex motif.
void AddRings(Design& d, const Outline& motif, int count) {
  for (int k = 0; k < count && k < 3; ++k) d.raisedFrames.push_back(FrameOf(ScaledInPlace(motif, 0.72f - 0.22f * k), kRingWidth));
}

// Dice pips on a 3 x 3 grid.
void AddPips(Design& d, int count, bool square) {
  const float g = 0.25f;
  std::vector<Vec2> at;
  switch (count) {
    case 1: at = {{0, 0}}; break;
    case 2: at = {{-g, -g}, {g, g}}; break;
    case 3: at = {{-g, -g}, {0, 0}, {g, g}}; break;
    case 4: at = {{-g, -g}, {g, -g}, {g, g}, {-g, g}}; break;
    case 5: at = {{-g, -g}, {g, -g}, {g, g}, {-g, g}, {0, 0}}; break;
    default: at = {{-g, -g}, {g, -g}, {g, g}, {-g, g}, {-g, 0}, {g, 0}}; break;
  }
  for (Vec2 p : at) d.raised.push_back(square ? Rect(p, Vec2(0.07f)) : Disc(0.08f, p));
}

// Three (or `count`) thin raised stripes on one half of the plate.
void AddStripes(Design& d, int count, bool upperHalf, bool alongZ) {
  count = count > 0 ? count : 3;
  float sign = upperHalf ? 1.0f : -1.0f;
  for (int k = 0; k < count; ++k) {
    float offset = sign * (0.1f + 0.25f * float(k) / float(std::max(count - 1, 1)));
    if (alongZ)
      d.raised.push_back(Rect({offset, sign * 0.18f}, {0.025f, 0.17f}));
    else
      d.raised.push_back(Rect({0, offset}, {0.3f, 0.025f}));
  }
}

// Letters as 5 x 5 pixels, top row first; a letter without a glyph shows an "o".
struct GlyphRows {
  char letter;
  std::array<const char*, 5> rows;
};
const std::array<const char*, 5>& Glyph(char letter) {
  static const GlyphRows glyphs[] = {
      {'a', {".###.", "#...#", "#####", "#...#", "#...#"}},
      {'c', {".####", "#....", "#....", "#....", ".####"}},
      {'d', {"####.", "#...#", "#...#", "#...#", "####."}},
      {'e', {"#####", "#....", "####.", "#....", "#####"}},
      {'f', {"#####", "#....", "####.", "#....", "#...."}},
      {'g', {".####", "#....", "#.###", "#...#", ".###."}},
      {'h', {"#...#", "#...#", "#####", "#...#", "#...#"}},
      {'i', {".###.", "..#..", "..#..", "..#..", ".###."}},
      {'k', {"#...#", "#..#.", "###..", "#..#.", "#...#"}},
      {'l', {"#....", "#....", "#....", "#....", "#####"}},
      {'n', {"#...#", "##..#", "#.#.#", "#..##", "#...#"}},
      {'o', {".###.", "#...#", "#...#", "#...#", ".###."}},
      {'p', {"####.", "#...#", "####.", "#....", "#...."}},
      {'r', {"####.", "#...#", "####.", "#..#.", "#...#"}},
      {'s', {".####", "#....", ".###.", "....#", "####."}},
      {'t', {"#####", "..#..", "..#..", "..#..", "..#.."}},
      {'y', {"#...#", ".#.#.", "..#..", "..#..", "..#.."}},
  };
  for (auto& g : glyphs)
    if (g.letter == letter) return g.rows;
  for (auto& g : glyphs)
    if (g.letter == 'o') return g.rows;
  return glyphs[0].rows;
}

// The letter raised on the plate, 0.6 across; each row's runs of pixels are one box, and boxes
// overlap their neighbours a little so the strokes read as one piece.
void AddLetter(Design& d, char letter) {
  const auto& rows = Glyph(letter);
  const float cell = 0.12f, left = -0.3f, top = 0.3f, overlap = 0.005f;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5;) {
      if (rows[size_t(r)][c] != '#') {
        ++c;
        continue;
      }
      int end = c;
      while (end + 1 < 5 && rows[size_t(r)][end + 1] == '#') ++end;
      d.raisedBoxes.push_back({{left + cell * float(c) - overlap, top - cell * float(r + 1) - overlap},
                               {left + cell * float(end + 1) + overlap, top - cell * float(r) + overlap}});
      c = end + 1;
    }
  }
}

// A square plate with notches cut into (or, for tabs, tabs standing out of) its sides. `perSide`
// lists the notch positions along each side (-1 .. 1 from the side's start to its end), sides in
// the order -z, +x, +z, -x.
Outline NotchedSquare(float half, const std::array<std::vector<float>, 4>& perSide, bool tabs) {
  const Vec2 corners[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  const float halfWidth = 0.09f * half / kHalf, depth = (tabs ? 0.1f : 0.14f) * half / kHalf;
  Outline out;
  for (int s = 0; s < 4; ++s) {
    Vec2 a = corners[s], b = corners[(s + 1) % 4];
    Vec2 dir = glm::normalize(b - a), inward(-dir.y, dir.x);
    Vec2 mid = 0.5f * (a + b);
    float depthSigned = tabs ? -depth : depth;
    out.push_back(a);
    std::vector<float> at = perSide[size_t(s)];
    std::sort(at.begin(), at.end());
    for (float t : at) {
      Vec2 c = mid + dir * (t * half);
      out.push_back(c - dir * halfWidth);
      out.push_back(c - dir * halfWidth + inward * depthSigned);
      out.push_back(c + dir * halfWidth + inward * depthSigned);
      out.push_back(c + dir * halfWidth);
    }
  }
  return out;
}

// A staple: a bar with two legs, opening towards -z.
Outline Staple(bool longLegs) {
  const float w = longLegs ? 0.4f : 0.3f, legEnd = longLegs ? -0.4f : -0.2f, t = 0.1f, top = 0.2f;
  return {{-w, legEnd}, {-w + t, legEnd}, {-w + t, top - t}, {w - t, top - t},
          {w - t, legEnd},  {w, legEnd},      {w, top},          {-w, top}};
}

// --- name parsing ---

struct Words {
  std::vector<std::string> list;
  bool Has(std::string_view w) const { return std::find(list.begin(), list.end(), w) != list.end(); }
  // The first word made only of digits, as a number (0 when there is none).
  int Count() const {
    for (auto& w : list)
      if (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit((unsigned char)c); }))
        return std::stoi(w);
    return 0;
  }
  // The single-letter word closest to the end ("logo_new_a_3" -> 'a'); 0 when there is none.
  char Letter() const {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->size() == 1 && std::isalpha((unsigned char)(*it)[0])) return (*it)[0];
    return 0;
  }
  int NumberWord() const {
    const char* numbers[] = {"one", "two", "three", "four", "five", "six"};
    for (int i = 0; i < 6; ++i)
      if (Has(numbers[i])) return i + 1;
    return 0;
  }
};

Words Split(std::string_view name) {
  Words w;
  std::string word;
  for (char c : name) {
    if (c == '_') {
      if (!word.empty()) w.list.push_back(word);
      word.clear();
    } else {
      word.push_back(char(std::tolower((unsigned char)c)));
    }
  }
  if (!word.empty()) w.list.push_back(word);
  return w;
}

// "connectors_thin_2up_1down_1left_1right": thin arms around a small hub. A digit count of arms
// per direction; "01" is one arm set off the middle line.
void DesignThinArms(Design& d, const Words& w) {
  d.plates.push_back(Rect({0, 0}, Vec2(0.12f)));
  const std::pair<const char*, Vec2> directions[] = {
      {"up", {0, 1}}, {"down", {0, -1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
  for (auto& [suffix, dir] : directions) {
    std::string spec;
    for (auto& word : w.list)
      if (word.size() > std::string_view(suffix).size() && word.ends_with(suffix))
        spec = word.substr(0, word.size() - std::string_view(suffix).size());
    std::vector<float> offsets;
    if (spec == "1") offsets = {0.0f};
    if (spec == "2") offsets = {-0.06f, 0.06f};
    if (spec == "01") offsets = {0.06f};
    Vec2 side(-dir.y, dir.x);
    for (float o : offsets) {
      Vec2 from = dir * 0.06f + side * (o - 0.035f), to = dir * kHalf + side * (o + 0.035f);
      d.plates.push_back(engine::RectOutline(glm::min(from, to), glm::max(from, to)));
    }
  }
}

void DesignConnector(Design& d, const Words& w, bool out) {
  if (w.Has("thin") && (w.Has("agrafka") || w.Has("agrafki"))) {
    if (w.Has("agrafki")) {
      d.plates.push_back(engine::TransformOutline(Staple(false), 0.7f, 0.0f, {-0.24f, 0}));
      d.plates.push_back(engine::TransformOutline(Staple(false), 0.7f, 0.0f, {0.24f, 0}));
    } else {
      d.plates.push_back(Staple(w.Has("long")));
    }
  } else if (w.Has("thin") && w.Has("thick")) {
    d.plates.push_back({{-kHalf, -0.04f}, {0, -0.04f}, {0.15f, -0.2f}, {kHalf, -0.2f}, {kHalf, 0.2f},
                        {0.15f, 0.2f}, {0, 0.04f}, {-kHalf, 0.04f}});
  } else if (w.Has("thin")) {
    DesignThinArms(d, w);
  } else if (w.Has("short")) {
    const float t = 0.08f;
    if (w.Has("corner")) {
      d.plates.push_back({{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, -0.3f + 2 * t}, {-0.3f + 2 * t, -0.3f + 2 * t},
                          {-0.3f + 2 * t, 0.3f}, {-0.3f, 0.3f}});
    } else {
      int bars = w.Has("third") ? 3 : w.Has("second") ? 2 : 1;
      for (int k = 0; k < bars; ++k) {
        float z = bars == 1 ? 0.0f : -0.25f + 0.5f * float(k) / float(bars - 1);
        d.plates.push_back(Rect({0, z}, {0.35f, t}));
      }
    }
  } else {
    // Notched plates; "_out" stands the notches out as tabs on a smaller plate.
    int count = std::clamp(w.Count(), 1, 4);
    std::array<std::vector<float>, 4> perSide;
    if (w.Has("straight")) {
      perSide[0] = perSide[2] = {-0.45f, 0.45f};
    } else if (w.Has("turn")) {
      perSide[0] = perSide[1] = {-0.45f, 0.45f};
    } else {
      for (int s = 0; s < count; ++s) perSide[size_t(s)] = {0.0f};
    }
    float half = out ? 0.38f : kHalf;
    if (w.Has("small")) {
      for (float x : {-0.235f, 0.235f})
        d.plates.push_back(engine::TransformOutline(NotchedSquare(half, perSide, out), 0.5f, 0.0f, {x, 0}));
    } else {
      d.plates.push_back(NotchedSquare(half, perSide, out));
    }
    return;
  }
  // Thin pieces are too narrow for a rim: their "_out" form stands taller.
  if (out) d.plateTop = kRimTop;
}

// A plate whose middle is sunk: a frame around a lower floor.
void DesignInset(Design& d, const Outline& outline, bool out) {
  Outline outer = engine::NormalizeOutline(outline);
  d.frames.push_back({outer, engine::InsetOutline(outer, 0.1f)});
  d.floors.push_back(engine::InsetOutline(outer, 0.09f));  // tucked under the frame
  if (out) d.plateTop = kRimTop;
}

void DesignLetterPlate(Design& d, const Words& w, char letter, bool out) {
  std::string variant;
  for (auto& word : w.list)
    if (std::isdigit((unsigned char)word[0])) variant += word;
  Outline plate = RoundedSquare();
  if (w.Has("vorlix") || variant == "2") plate = Disc();
  if (variant == "3") plate = Octagon();
  if (variant == "32") plate = Hexagon();
  if (variant == "4") plate = Square();
  d.plates.push_back(plate);
  d.rimmed = out;
  AddLetter(d, letter);
}

// Circles, squares, triangles and crosses with their details.
void DesignMotif(Design& d, const Words& w, bool out) {
  Outline motif = Square();
  bool convex = true;
  if (w.Has("circle")) motif = Disc();
  if (w.Has("triangle")) motif = w.Has("str8") ? RightTriangle() : Triangle();
  if (w.Has("x")) {
    motif = Cross();
    convex = false;
  }
  if (w.Has("rounded") && w.Has("square")) motif = RoundedSquare();
  int count = w.Count();
  d.rimmed = out;
  if (w.Has("rounded") && w.Has("circle")) d.rimWidth = 0.1f;

  // The plate.
  if (w.Has("border") || w.Has("crust")) {
    d.frames.push_back(FrameOf(motif, 0.12f));
    if (w.Has("border") && count > 0) d.plates.push_back(ScaledInPlace(motif, 0.3f));
  } else if (w.Has("parts")) {
    Outline t = engine::NormalizeOutline(motif);
    Vec2 a = t[0], b = t[1], c = t[2];
    Vec2 ab = 0.5f * (a + b), bc = 0.5f * (b + c), ca = 0.5f * (c + a);
    for (Outline part : {Outline{a, ab, ca}, Outline{ab, b, bc}, Outline{ca, bc, c}})
      d.plates.push_back(ScaledInPlace(part, 0.85f));
    if (count > 0) d.plates.push_back(ScaledInPlace({ab, bc, ca}, 0.5f));
  } else if (w.Has("half")) {
    // Details follow the half plate.
    motif = engine::TransformOutline(engine::ClipOutline(motif, {0, 0}, {1, 0}), 1.0f, 0.0f, {-kHalf / 2, 0});
    d.plates.push_back(motif);
  } else if (w.Has("small")) {
    int copies = std::max(count, 1);
    for (int k = 0; k < copies; ++k) {
      float x = copies == 1 ? 0.0f : -0.235f + 0.47f * float(k) / float(copies - 1);
      d.plates.push_back(ScaledCopy(motif, copies == 1 ? 0.7f : 0.48f, {x, 0}));
    }
    return;
  } else {
    d.plates.push_back(motif);
  }

  // The details on it.
  if (w.Has("corner")) {
    // On a frame the corner details sit on the frame's corners.
    const float at = w.Has("crust") ? 0.33f : 0.22f;
    const Vec2 spots[] = {{at, at}, {-at, -at}, {at, -at}, {-at, at}};
    for (int k = 0; k < std::clamp(count, 1, 4); ++k) d.raised.push_back(ScaledCopy(motif, 0.3f, spots[k]));
    if (w.Has("mid")) d.raised.push_back(ScaledCopy(motif, 0.22f, {0, 0}));
  } else if (w.Has("paski")) {
    AddStripes(d, count, w.Has("up"), w.Has("side"));
  } else if (w.Has("side")) {
    float sign = w.Has("left") ? -1.0f : 1.0f;
    for (int k = 0; k < std::max(count, 1); ++k)
      d.raised.push_back(Rect({sign * (0.34f - 0.09f * float(k)), 0}, {0.025f, 0.3f}));
  } else if (w.Has("mid")) {
    d.raised.push_back(ScaledCopy(motif, 0.22f, Centroid(motif)));
    AddRings(d, motif, std::min(count, 2));
  } else if (w.Has("border") || w.Has("crust") || w.Has("parts")) {
    // the count went into the plate
  } else if (!convex) {
    for (int k = 0; k < count; ++k) d.raised.push_back(Disc(0.09f, {0.0f, 0.0f}));
  } else {
    AddRings(d, motif, count);
  }
}

Design DesignFor(const Words& w, bool out) {
  Design d;
  const std::string& first = w.list.front();
  if (w.Has("final")) {
    DesignLetterPlate(d, w, w.Letter(), out);
  } else if (first.starts_with("connector") || w.Has("connector")) {
    DesignConnector(d, w, out);
  } else if ((w.Has("logo") || w.Has("vorlix")) && w.Letter()) {
    DesignLetterPlate(d, w, w.Letter(), out);
  } else if (w.Has("logo")) {
    DesignInset(d, w.Has("circle") ? Disc() : Square(), out);
  } else if (w.Has("plovik")) {
    DesignInset(d, Capsule(), out);
  } else if (w.NumberWord() && !w.Has("cmplx")) {
    d.plates.push_back(RoundedSquare());
    d.rimmed = out;
    AddPips(d, w.NumberWord(), w.Has("b"));
  } else if (w.Has("cmplx")) {
    // Raised quadrants, like part of a chequerboard.
    d.plates.push_back(Square());
    d.rimmed = out;
    const Vec2 quadrants[] = {{-0.2f, 0.2f}, {0.2f, 0.2f}, {0.2f, -0.2f}, {-0.2f, -0.2f}};
    int n = std::max(w.NumberWord(), 1), start = w.Has("b") ? 1 : 0;
    for (int k = 0; k < n; ++k) d.raised.push_back(Rect(quadrants[(start + 2 * k + k / 2) % 4], Vec2(0.16f)));
  } else if (w.Has("on")) {
    // "shape_<motif>_on_circle": a disc with a small motif raised on it.
    d.plates.push_back(Disc());
    d.rimmed = out;
    const std::string& what = w.list.size() > 1 ? w.list[1] : first;
    Outline small = what == "cube" ? Rect({0, 0}, Vec2(0.16f))
                    : what == "plus" ? Plus(0.2f, 0.07f)
                    : what == "triangle" ? ScaledCopy(Triangle(), 0.45f, {0, 0})
                                         : Disc(0.18f);
    d.raised.push_back(small);
  } else if (w.Has("quarter")) {
    d.plates.push_back(QuarterDisc());
    d.rimmed = out;
  } else if (w.Has("jng")) {
    d.plates.push_back(Disc());
    d.rimmed = out;
    d.raised.push_back(engine::ClipOutline(Disc(0.36f), {0, 0}, {0, 1}));
    if (w.Count() > 0) d.raised.push_back(Disc(0.07f, {0, -0.18f}));
  } else if (w.Has("circle") || w.Has("square") || w.Has("triangle") || w.Has("x")) {
    DesignMotif(d, w, out);
  } else {
    // Shapes the words say nothing about: an inset plate with a raised dot.
    DesignInset(d, RoundedSquare(), out);
    d.raised.push_back(Disc(0.12f));
  }
  return d;
}

MeshData Build(const Design& d) {
  MeshBuilder b;
  for (auto& plate : d.plates) {
    if (d.rimmed)
      b.AddRimmedPlate(plate, 0.0f, kPlateTop, kRimTop, d.rimWidth);
    else
      b.AddPrism(plate, 0.0f, d.plateTop);
  }
  for (auto& [outer, inner] : d.frames) b.AddFrame(outer, inner, 0.0f, d.rimmed ? kRimTop : d.plateTop);
  for (auto& floor : d.floors) b.AddPrism(floor, 0.0f, kFloorTop);
  for (auto& r : d.raised) b.AddPrism(r, kRaisedBottom, kRaisedTop);
  for (auto& [outer, inner] : d.raisedFrames) b.AddFrame(outer, inner, kRaisedBottom, kRaisedTop);
  for (auto& [min, max] : d.raisedBoxes) b.AddBox({min.x, kRaisedBottom, min.y}, {max.x, kRaisedTop, max.y});
  return b.Build();
}

}  // namespace

namespace {

// The out-of-range mesh types a world has reported, so that each is reported once.
class MeshTypeReports final : public engine::WorldService {
 public:
  explicit MeshTypeReports(engine::World&) {}
  std::set<int> reported;
};

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

}  // namespace

std::string MeshTypeName(EMeshType type, engine::World* world) {
  // MeshTypeToName reads its table only for values inside the enumeration and gives "" otherwise.
  const char* name = MeshTypeToName(type);
  if (name && *name) return name;
  if (world) {
    const int value = static_cast<int>(type);
    if (world->Service<MeshTypeReports>().reported.insert(value).second) {
      world->Log("Mesh type out of range: " + std::to_string(value));
    }
  }
  return {};
}

std::string BlockShapeName(EMeshType type, engine::World* world) {
  return ReplaceAll(MeshTypeName(type, world), "_out", "_in");
}

std::string ShapeMeshResource(std::string_view shapeName) { return kShapeMeshPrefix + std::string(shapeName); }

bool IsShapeName(std::string_view shapeName) {
  if (MeshTypeFromName(shapeName) != EMeshType::NONE) return true;
  if (!shapeName.ends_with("_in")) return false;
  for (int v = 1;; ++v) {
    const std::string block = BlockShapeName(static_cast<EMeshType>(v));
    if (block.empty()) return false;  // past the last value
    if (block == shapeName) return true;
  }
}

bool BuildShapeMesh(std::string_view shapeName, MeshData& out) {
  if (!IsShapeName(shapeName)) return false;
  bool isOut = shapeName.ends_with("_out");
  std::string_view stem = shapeName;
  if (isOut)
    stem.remove_suffix(4);
  else if (stem.ends_with("_in"))
    stem.remove_suffix(3);
  Words words = Split(stem);
  if (words.list.empty()) return false;
  out = Build(DesignFor(words, isOut));
  return !out.Empty();
}

void RegisterShapeMeshes(engine::MeshLibrary& library) {
  library.RegisterFamily(kShapeMeshPrefix, [](std::string_view name, MeshData& out) { return BuildShapeMesh(name, out); });
}
