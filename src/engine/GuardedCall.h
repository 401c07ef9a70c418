// Calls from the engine into game code: a throw is logged and the engine carries on.
//
// Every place that calls game code (lifecycle calls, triggers, pointer events, tween callbacks,
// timed routines, application events) goes through here, so a throwing call is reported in one
// shape, "<Type>.<Call> threw: <what>" ("<Type>.<Call> threw" for an exception that is not a
// std::exception), and only that call is lost: the frame and every other caller carry on.
#pragma once

#include "engine/Component.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class World;

// The log line for `error`, thrown by `type`'s `call`.
std::string DescribeThrow(std::string_view type, std::string_view call, std::exception_ptr error);
// Writes that line to the world's log.
void LogThrown(World& world, std::string_view type, std::string_view call, std::exception_ptr error);

// Runs fn(); when it throws, hands the line to log(line) and returns false.
template <class Log, class Fn>
bool GuardedCallTo(Log&& log, std::string_view type, std::string_view call, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
    return true;
  } catch (...) {
    try {
      log(DescribeThrow(type, call, std::current_exception()));
    } catch (...) {
      // A log sink that throws in turn has nowhere left to report to.
    }
    return false;
  }
}

// Runs fn(); when it throws, logs to the world and returns false.
template <class Fn>
bool GuardedCall(World& world, std::string_view type, std::string_view call, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
    return true;
  } catch (...) {
    LogThrown(world, type, call, std::current_exception());
    return false;
  }
}

// True when a component of the node's tree (inactive parts included) is inside an engine call.
inline bool AnyInEngineCall(const Node& node) {
  bool found = false;
  node.ForEachInTree(true, [&](const Node& n) {
    for (auto& c : n.Components()) found = found || c->InEngineCall();
    return !found;
  });
  return found;
}

// One of c's calls (`call` names it: "Update", "OnTriggerEnter" ...): marked as under way
// while it runs, and guarded as above with c's type name.
template <class Fn>
bool GuardedComponentCall(World& world, Component& c, const char* call, Fn&& fn) noexcept {
  Component::CallScope scope(c);
  return GuardedCall(world, c.TypeName(), call, std::forward<Fn>(fn));
}

}  // namespace engine
