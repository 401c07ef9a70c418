// Input-script reader and player.
#include "platform/headless/InputScript.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace headless {

namespace {

using nlohmann::json;

// Run times are sums of equal steps; a frame starting a hair before an event's time (from
// rounding) still counts as at it.
constexpr double kTimeEpsilon = 1e-9;
// Viewport coordinates beyond this are a typo, not a point; the bound also keeps every value
// well inside float range.
constexpr double kMaxCoordinate = 1000.0;

constexpr const char* kPointShape = "a point is [x, y] or {\"node\": path, \"offset\": [dx, dy]}";
constexpr const char* kKindList = "press, move, release, drag, tap or key";

struct Kind {
  const char* name;
  ScriptEventKind kind;
};
constexpr Kind kKinds[] = {
    {"press", ScriptEventKind::Press}, {"move", ScriptEventKind::Move}, {"release", ScriptEventKind::Release},
    {"drag", ScriptEventKind::Drag},   {"tap", ScriptEventKind::Tap},   {"key", ScriptEventKind::Key},
};

// A name from the script as a JSON string, so a key or path holding quotes or line breaks still
// makes a one-line message.
std::string Quoted(std::string_view s) {
  return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Collects the first fault; every check returns false once one is found.
class Reader {
 public:
  explicit Reader(const std::string& label) : label_(label) {}

  bool Fail(const std::string& where, const std::string& what) {
    error_ = label_ + ": " + (where.empty() ? "" : where + ": ") + what;
    return false;
  }
  const std::string& Error() const { return error_; }

  bool Number(const json& j, const std::string& where, double& out) {
    if (!j.is_number()) return Fail(where, "must be a number");
    out = j.get<double>();
    if (!std::isfinite(out)) return Fail(where, "must be a finite number");
    return true;
  }

  bool NonNegative(const json& j, const std::string& where, double& out) {
    if (!Number(j, where, out)) return false;
    if (out < 0) return Fail(where, "must not be negative");
    return true;
  }

  bool Pair(const json& j, const std::string& where, engine::Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      return Fail(where, "must be two numbers [x, y]");
    double x = j[0].get<double>(), y = j[1].get<double>();
    if (!(std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate))
      return Fail(where, "coordinates must lie between -1000 and 1000");
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  }

  bool Point(const json& j, const std::string& where, ScriptPoint& out) {
    if (j.is_array()) return Pair(j, where, out.viewport);
    if (!j.is_object()) return Fail(where, kPointShape);
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "node" && it.key() != "offset") return Fail(where, "unknown key " + Quoted(it.key()));
    }
    auto node = j.find("node");
    if (node == j.end()) return Fail(where, "missing \"node\" (" + std::string(kPointShape) + ")");
    if (!node->is_string() || node->get_ref<const std::string&>().empty())
      return Fail(where + ".node", "must be a node path (a non-empty string)");
    out.isNode = true;
    out.node = node->get<std::string>();
    if (auto offset = j.find("offset"); offset != j.end()) return Pair(*offset, where + ".offset", out.offset);
    return true;
  }

  bool Drag(const json& j, const std::string& where, ScriptEvent& e) {
    if (!j.is_object()) return Fail(where, "must be {\"from\": point, \"to\": point, \"duration\": seconds}");
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "from" && it.key() != "to" && it.key() != "duration")
        return Fail(where, "unknown key " + Quoted(it.key()));
    }
    for (const char* k : {"from", "to", "duration"}) {
      if (!j.contains(k)) return Fail(where, "missing " + Quoted(k));
    }
    return Point(j["from"], where + ".from", e.point) && Point(j["to"], where + ".to", e.to) &&
           NonNegative(j["duration"], where + ".duration", e.duration);
  }

  bool Event(const json& j, std::size_t index, ScriptEvent& e) {
    std::string where = "events[" + std::to_string(index) + "]";
    e.index = index;
    if (!j.is_object()) return Fail(where, "must be an object with \"at\" and one event kind");
    const Kind* kind = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "at") continue;
      const Kind* found = nullptr;
      for (const Kind& k : kKinds) {
        if (it.key() == k.name) found = &k;
      }
      if (!found) return Fail(where, "unknown event kind " + Quoted(it.key()));
      if (kind) return Fail(where, "more than one event kind (" + Quoted(kind->name) + " and " + Quoted(found->name) + ")");
      kind = found;
    }
    auto at = j.find("at");
    if (at == j.end()) return Fail(where, "missing \"at\"");
    if (!NonNegative(*at, where + ".at", e.at)) return false;
    if (!kind) return Fail(where, std::string("no event kind (") + kKindList + ")");
    e.kind = kind->kind;
    std::string inner = where + "." + kind->name;
    const json& value = j[kind->name];
    switch (e.kind) {
      case ScriptEventKind::Drag:
        return Drag(value, inner, e);
      case ScriptEventKind::Key: {
        if (!value.is_string()) return Fail(inner, "must be a key name such as \"Escape\", \"X\" or \"7\"");
        auto key = engine::KeyFromName(value.get_ref<const std::string&>());
        if (!key) return Fail(inner, "unknown key name " + Quoted(value.get_ref<const std::string&>()));
        e.key = *key;
        return true;
      }
      default:
        return Point(value, inner, e.point);
    }
  }

 private:
  const std::string& label_;
  std::string error_;
};

}  // namespace

const char* ScriptEventKindName(ScriptEventKind kind) {
  for (const Kind& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

InputScriptResult ParseInputScript(std::string_view text, std::string label) {
  InputScriptResult result;
  result.script.label = label;
  Reader reader(result.script.label);

  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix; keep line and column.
    if (auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    reader.Fail("", "not valid JSON: " + what);
    result.error = reader.Error();
    return result;
  }

  auto fail = [&] {
    result.error = reader.Error();
    result.script.events.clear();
    return result;
  };
  if (!doc.is_object()) {
    reader.Fail("", "the script must be an object {\"events\": [...]}");
    return fail();
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != "events") {
      reader.Fail("", "unknown key " + Quoted(it.key()) + " (the script holds only \"events\")");
      return fail();
    }
  }
  auto events = doc.find("events");
  if (events == doc.end()) {
    reader.Fail("", "missing \"events\"");
    return fail();
  }
  if (!events->is_array()) {
    reader.Fail("events", "must be an array");
    return fail();
  }
  result.script.events.reserve(events->size());
  for (std::size_t i = 0; i < events->size(); ++i) {
    ScriptEvent e;
    if (!reader.Event((*events)[i], i, e)) return fail();
    result.script.events.push_back(std::move(e));
  }
  result.ok = true;
  return result;
}

InputScriptResult LoadInputScript(const std::filesystem::path& file) {
  std::string label = file.string();
  auto fail = [&label](const std::string& why) {
    InputScriptResult r;
    r.script.label = label;
    r.error = label + ": " + why;
    return r;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    return fail(std::filesystem::exists(file, ec) ? "not a regular file" : "no such file");
  }
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot read the file: " + ec.message());
  if (size > kInputScriptMaxBytes) {
    return fail(std::to_string(size) + " bytes, larger than the limit of " + std::to_string(kInputScriptMaxBytes) +
                " bytes");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read the file");
  // Read no more than the limit allows, even if the file grew since its size was taken.
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char chunk[64 * 1024];
  while (text.size() <= kInputScriptMaxBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return fail("cannot read the file");
  if (text.empty()) return fail("empty file");
  if (text.size() > kInputScriptMaxBytes) {
    return fail("larger than the limit of " + std::to_string(kInputScriptMaxBytes) + " bytes");
  }
  return ParseInputScript(text, std::move(label));
}

InputScriptPlayer::InputScriptPlayer(InputScript script, engine::Vec2 screen)
    : script_(std::move(script)), screen_(screen) {
  order_.resize(script_.events.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return script_.events[a].at < script_.events[b].at; });
}

bool InputScriptPlayer::Resolve(const ScriptEvent& e, const ScriptPoint& p, const char* where,
                                const NodeViewportResolver& resolve, engine::Vec2& pixels,
                                std::string& error) const {
  engine::Vec2 viewport = p.viewport;
  if (p.isNode) {
    std::optional<engine::Vec2> projected;
    if (resolve) projected = resolve(p.node);
    if (!projected) {
      error = script_.label + ": events[" + std::to_string(e.index) + "]." + where + ": no node " + Quoted(p.node);
      return false;
    }
    viewport = *projected + p.offset;
  }
  pixels = viewport * screen_;
  return true;
}

bool InputScriptPlayer::Apply(const ScriptEvent& e, double frameStart, const NodeViewportResolver& resolve,
                              std::string& error) {
  using K = ScriptEventKind;
  const char* name = ScriptEventKindName(e.kind);
  engine::Vec2 at;
  switch (e.kind) {
    case K::Press:
    case K::Move:
    case K::Release:
    case K::Tap:
      if (!Resolve(e, e.point, name, resolve, at, error)) return false;
      state_.pointerPosition = at;
      if (e.kind == K::Press || e.kind == K::Tap) state_.pointerDown = true;
      if (e.kind == K::Release) state_.pointerDown = false;
      if (e.kind == K::Tap) followUps_.push_back({FollowUp::Kind::PointerRelease, frameStart, 0.0, at, at, {}});
      return true;
    case K::Drag: {
      engine::Vec2 to;
      std::string fromWhere = std::string(name) + ".from", toWhere = std::string(name) + ".to";
      if (!Resolve(e, e.point, fromWhere.c_str(), resolve, at, error)) return false;
      if (!Resolve(e, e.to, toWhere.c_str(), resolve, to, error)) return false;
      state_.pointerDown = true;
      state_.pointerPosition = at;
      followUps_.push_back({FollowUp::Kind::DragStep, frameStart, e.duration, at, to, {}});
      return true;
    }
    case K::Key:
      state_.SetKey(e.key, true);
      followUps_.push_back({FollowUp::Kind::KeyRelease, frameStart, 0.0, {}, {}, e.key});
      return true;
  }
  return true;
}

void InputScriptPlayer::RunFollowUps(double frameStart) {
  std::vector<FollowUp> keep;
  for (FollowUp& f : followUps_) {
    switch (f.kind) {
      case FollowUp::Kind::KeyRelease:
        state_.SetKey(f.key, false);
        break;
      case FollowUp::Kind::PointerRelease:
        state_.pointerDown = false;
        state_.pointerPosition = f.to;
        break;
      case FollowUp::Kind::DragStep: {
        double elapsed = frameStart - f.start;
        state_.pointerDown = true;
        if (elapsed + kTimeEpsilon >= f.duration) {
          // `to` is reached in this frame; the release comes in the next.
          state_.pointerPosition = f.to;
          keep.push_back({FollowUp::Kind::PointerRelease, frameStart, 0.0, f.to, f.to, {}});
        } else {
          float t = static_cast<float>(elapsed / f.duration);
          state_.pointerPosition = f.from + (f.to - f.from) * t;
          keep.push_back(f);
        }
        break;
      }
    }
  }
  followUps_ = std::move(keep);
}

bool InputScriptPlayer::Advance(double frameStart, const NodeViewportResolver& resolve, std::string& error) {
  RunFollowUps(frameStart);
  std::size_t end = nextEvent_;
  while (end < order_.size() && script_.events[order_[end]].at <= frameStart + kTimeEpsilon) ++end;
  // Events that land in the same frame apply in file order, whatever their exact times.
  std::sort(order_.begin() + static_cast<std::ptrdiff_t>(nextEvent_), order_.begin() + static_cast<std::ptrdiff_t>(end));
  for (; nextEvent_ < end; ++nextEvent_) {
    if (!Apply(script_.events[order_[nextEvent_]], frameStart, resolve, error)) {
      ++nextEvent_;
      return false;
    }
  }
  return true;
}

}  // namespace headless
