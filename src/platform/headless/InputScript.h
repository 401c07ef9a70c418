// Input scripts of the headless runner: the JSON reader and the player that turns the events
// into the pointer and key state of each frame (see docs/headless.md for the format).
//
// Reading validates every field and reports the first fault as one line naming the file and
// the place inside it ("input.json: events[3]: unknown event kind \"swipe\""). Playing needs
// the run time at which each frame starts (frames already run x step) and a way to project a
// node path to a viewport point; an unknown path is reported when its event happens.
//
// Timing. An event happens in the first frame whose start time is at or after its `at`;
// events of one frame apply in file order, after the follow-ups of earlier events (the later
// steps of a drag, the release of a tap, the release of a key). The backend samples one state
// per frame, so a release and a new press in the same frame read as one held pointer (a tap
// in the frame right after another tap merges with it); leave a frame between them.
#pragma once

#include "engine/Input.h"
#include "engine/Math.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// A point of an event: a viewport point, or a node's projection plus a viewport offset.
// Viewport x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top.
struct ScriptPoint {
  bool isNode = false;
  engine::Vec2 viewport{0, 0};  // when not a node
  std::string node;             // a node path as the state dump writes it
  engine::Vec2 offset{0, 0};    // added to the node's viewport projection
};

enum class ScriptEventKind { Press, Move, Release, Drag, Tap, Key };
const char* ScriptEventKindName(ScriptEventKind kind);

struct ScriptEvent {
  std::size_t index = 0;  // position in "events", for messages
  double at = 0.0;        // run time in seconds
  ScriptEventKind kind = ScriptEventKind::Press;
  ScriptPoint point;       // press, move, release, tap; the start of a drag
  ScriptPoint to;          // the end of a drag
  double duration = 0.0;   // drag: seconds from the press until the pointer reaches `to`
  engine::Key key = engine::Key::Escape;
};

struct InputScript {
  std::string label;  // the file name used in messages
  std::vector<ScriptEvent> events;
};

struct InputScriptResult {
  bool ok = false;
  std::string error;  // one line, when not ok
  InputScript script;
};

// Reads a script from text; `label` names it in messages. Never throws.
InputScriptResult ParseInputScript(std::string_view text, std::string label);
// The largest script file read. Larger ones are refused by their size, unread: parsing holds
// the whole document in memory, many times the file's size.
inline constexpr std::size_t kInputScriptMaxBytes = 4u << 20;

// Reads a script file; the label is the path as given. An empty file, and one larger than
// kInputScriptMaxBytes, are refused with a message saying so.
InputScriptResult LoadInputScript(const std::filesystem::path& file);

// Projects a node path to its viewport point through the main camera; nullopt when no node has
// that path.
using NodeViewportResolver = std::function<std::optional<engine::Vec2>(const std::string& path)>;

class InputScriptPlayer {
 public:
  // `screen` is the screen size in pixels; viewport points are scaled by it.
  InputScriptPlayer(InputScript script, engine::Vec2 screen);

  // Applies what is due in the frame that starts at run time `frameStart` (seconds, growing
  // from call to call, one call per frame). False when an event names a node that `resolve`
  // does not know, with the message in `error`; the run should end then.
  bool Advance(double frameStart, const NodeViewportResolver& resolve, std::string& error);

  // The state for this frame, for ScriptedInputBackend::SetState.
  const engine::RawInput& State() const { return state_; }
  // Every event has happened and nothing follows from them any more.
  bool Done() const { return nextEvent_ >= order_.size() && followUps_.empty(); }

 private:
  struct FollowUp {
    enum class Kind { DragStep, PointerRelease, KeyRelease } kind;
    double start = 0.0;  // drag: start time of the press frame
    double duration = 0.0;
    engine::Vec2 from{0, 0};
    engine::Vec2 to{0, 0};  // drag end, or where the pointer is released
    engine::Key key = engine::Key::Escape;
  };
  bool Resolve(const ScriptEvent& e, const ScriptPoint& p, const char* where,
               const NodeViewportResolver& resolve, engine::Vec2& pixels, std::string& error) const;
  bool Apply(const ScriptEvent& e, double frameStart, const NodeViewportResolver& resolve,
             std::string& error);
  void RunFollowUps(double frameStart);

  InputScript script_;
  engine::Vec2 screen_;
  std::vector<std::size_t> order_;  // event indices sorted by time
  std::size_t nextEvent_ = 0;
  std::vector<FollowUp> followUps_;
  engine::RawInput state_;
};

}  // namespace headless
