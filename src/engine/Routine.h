// Timed routines: C++20 coroutines owned by a component and resumed by the frame loop in
// game time.
//
//   Routine RevertPositionCO(float delay) {
//     co_await WaitSeconds{delay};   // game seconds; never resumes while the time scale is 0
//     co_await NextFrame{};
//     co_await EndOfFrame{};         // after deferred destroys and scene changes
//     co_await WaitFixedStep{};      // after the next fixed step
//     co_await OtherCO();            // runs a nested routine to its end
//   }
//   component->StartCoroutine(RevertPositionCO(0.2f));
//
// A routine ends when its owner is destroyed or the owner's node is switched off, or on
// StopAllCoroutines. Disabling only the component does not stop it. Its waits count the frames
// and game time of the world whose scheduler runs it (the owner's world), whichever world is
// current. An exception that escapes a routine ends it; awaiting routines see it thrown again
// at their co_await, and one that escapes the started routine is logged to the owner's world
// as "<OwnerType>.Routine threw: <what>". Other routines carry on.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Component;
class RoutineScheduler;
class World;

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, FixedStep, Until, Child };

class Routine {
 public:
  struct promise_type;
  using HandleType = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(HandleType h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double remaining = 0.0;         // Seconds
    std::uint64_t armedFrame = 0;   // frame in which the wait began, in the running world
    std::function<bool()> until;    // Until
    HandleType parent;              // routine awaiting this one
    HandleType child;               // routine this one awaits
    // The scheduler running this routine: set when it is started, and passed on to every
    // child it awaits. Waits count frames and time of that scheduler's world.
    RoutineScheduler* scheduler = nullptr;
    // What ended the routine, if anything. A child's error is thrown again in its parent at
    // the co_await; a started routine's error is logged by its scheduler.
    std::exception_ptr error;

    Routine get_return_object() { return Routine(HandleType::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(HandleType h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(h_); }
  HandleType Release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it as a child; the parent resumes when it ends. An exception that
  // ends the child is thrown again in the parent.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(HandleType parent) noexcept;
  void await_resume() const;

 private:
  void Destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  HandleType h_;
};

// --- awaitables (only inside a Routine) ---
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const noexcept;
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const noexcept;
  void await_resume() const noexcept {}
};
// Resumes in the routine phase of the first frame (after this one) in which pred() is true.
struct WaitUntil {
  std::function<bool()> pred;
  bool await_ready() const { return false; }
  void await_suspend(Routine::HandleType h) noexcept;
  void await_resume() const noexcept {}
};

// Runs every routine of a world. The frame loop calls the Resume* phases.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(World& world) : world_(world) {}
  ~RoutineScheduler();

  // Starts `r` for `owner`: runs it synchronously up to its first wait.
  void Start(Component* owner, Routine r);
  void StopAll(const Component* owner);
  void StopEverything();

  // Frame phases.
  void ResumeFixed();      // after a fixed step
  void ResumeFrame();      // seconds, next frame, until
  void ResumeEndOfFrame(); // end-of-frame waits

  std::size_t RunningCount() const;
  World& GetWorld() const { return world_; }

 private:
  struct Entry {
    std::shared_ptr<detail::ObjectLife> owner;
    Component* ownerPtr = nullptr;
    const char* ownerType = "";  // for the log line should the routine throw
    Routine::HandleType root;
    bool stopped = false;
    bool reported = false;
  };
  void RunPhase(WaitKind phase);
  bool Ready(Routine::promise_type& p, WaitKind phase) const;
  // Logs the exception that ended entry i's routine, once.
  void ReportError(std::size_t i);
  void Sweep();

  World& world_;
  std::vector<Entry> entries_;
  int running_ = 0;  // depth of resumes under way; destruction waits until it is 0
};

}  // namespace engine
