// The tween service: values animated over time by getter and setter, and sequences of them.
//
// Model. A tween reads its start value through its getter at start-up (the first update after
// its delay), then writes start + (end - start) * ease(position / duration) through its setter
// on every update. The world calls Update once per frame, after all component updates and
// before timed routines resume. Within one update the tweens advance in creation order, and
// each does: start-up, on-start (first time only), apply value, on-update, on-step-complete
// (once per finished loop), on-complete, then on-kill when it ends.
//
// Timing. Updates whose time step is below 1e-6 s are skipped entirely (nothing moves, delays
// do not run, zero-duration tweens wait). A tween created during an update (for example from
// an on-complete) first advances in the next update. A zero-duration tween applies its end
// value at its first update, never synchronously.
//
// Targets. A tween may name a target object. Kill(target) acts on the top-level tweens whose
// target is that object. When the target is destroyed the tween ends quietly at its next step:
// on-kill fires, on-complete does not, and a warning goes to the log sink. The node shortcuts
// (TweenNode.h) take their node as target.
//
// Kill. Kill() stops a tween where it is (on-kill fires). Kill(true) first jumps it to its end
// and fires its on-update and on-complete synchronously (not on-start or on-step-complete),
// reading its start value first when it is still in its delay; tweens with infinite loops are
// only killed. Completing a sequence completes its
// nested tweens in timeline order (their on-completes fire) but skips the callbacks placed in
// its timeline. Killing and completing are safe from inside any tween callback: a killed tween
// runs no further callback, and kill-all stops every callback for the rest of the update.
//
// Handles. Tween and Sequence are small copyable handles (slot and generation). A handle to a
// finished or killed tween is inactive and every call on it does nothing. Handles must not be
// used after their service is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/TweenEase.h"

namespace engine {

class Object;
class Tween;
class Sequence;

namespace detail {
struct TweenCore;
struct SequenceCore;
}  // namespace detail

using TweenCallback = std::function<void()>;
template <class T>
using TweenGetter = std::function<T()>;
template <class T>
using TweenSetter = std::function<void(T)>;

enum class LoopType { Restart };

// How a rotation tween reaches an Euler target.
enum class RotateMode {
  // Per Euler component from the read-back of the start rotation, each turning the short way
  // (at most 180 degrees): value = Euler(start + delta * f).
  Fast,
  // Adds the turn about the node's own axes: value = Euler(start) * Euler(v * f).
  LocalAxisAdd,
  // Adds the turn about the parent's (world) axes: value = Euler(v * f) * Euler(start).
  WorldAxisAdd,
};

class TweenService {
 public:
  TweenService();
  ~TweenService();
  TweenService(const TweenService&) = delete;
  TweenService& operator=(const TweenService&) = delete;

  // Advances every top-level tween by one frame. Tweens that asked for unscaled time get
  // unscaledDt; all others scaledDt. Both are multiplied by TimeScale(). Not legal from inside
  // a tween callback (refused, see Assert.h).
  void Update(float scaledDt, float unscaledDt);

  // Kills every tween and sequence (on-kill fires for each). With complete, each is completed
  // first (except infinite loops), in creation order.
  void KillAll(bool complete = false);
  // Kills the top-level tweens whose target is `target`, in creation order; returns how many.
  // Tweens nested in sequences are left alone, whatever their target.
  int Kill(const Object* target, bool complete = false);
  // Number of live top-level tweens and sequences.
  int ActiveCount() const;
  // Number of live top-level tweens and sequences whose target is `target`.
  int CountForTarget(const Object* target) const;

  // Global overshoot of the back eases. Each tween copies it when it is created.
  float BackOvershoot() const { return backOvershoot_; }
  void SetBackOvershoot(float s) { backOvershoot_ = s; }
  // Multiplies the time of every tween.
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale; }
  // Safe mode. Tweens whose target died, or whose getter or setter threw, end quietly in
  // both settings; with safe mode off the warning says so.
  bool SafeMode() const { return safeMode_; }
  void SetSafeMode(bool on) { safeMode_ = on; }
  // Receives warnings (destroyed targets, refused calls, throwing callbacks: "Tween.OnComplete
  // threw: <what>", "Sequence.Callback threw: <what>"). Without a sink they go to standard error.
  void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }

  // --- generic tweens (start read at start-up, end fixed now) ---
  Tween To(TweenGetter<float> get, TweenSetter<float> set, float end, float duration,
           const Object* target = nullptr);
  Tween To(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 end, float duration,
           const Object* target = nullptr);
  Tween To(TweenGetter<Color> get, TweenSetter<Color> set, Color end, float duration,
           const Object* target = nullptr);
  // Shortest-path slerp; the ease is clamped to [0, 1], so back overshoot is cut off.
  Tween To(TweenGetter<Quat> get, TweenSetter<Quat> set, Quat end, float duration,
           const Object* target = nullptr);
  // Rotation to an Euler target (degrees) in the given mode.
  Tween ToRotation(TweenGetter<Quat> get, TweenSetter<Quat> set, Vec3 euler, float duration,
                   RotateMode mode = RotateMode::Fast, const Object* target = nullptr);
  // Alpha only: every step re-reads the colour and writes back just its alpha.
  Tween ToAlpha(TweenGetter<Color> get, TweenSetter<Color> set, float endAlpha, float duration,
                const Object* target = nullptr);
  // Punch: a decaying shake around the start value. The value rises to start + punch, swings
  // back (scaled by elasticity) with fewer swings for a smaller vibrato, and ends on the start.
  // Each segment is eased quadratic-out, whatever ease is set. Duration <= 0 makes no tween
  // (the handle is inactive).
  Tween Punch(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 punch, float duration, int vibrato = 10,
              float elasticity = 1, const Object* target = nullptr);

  // A new empty sequence (linear ease). Sequences have no target unless one is given; a
  // sequence built on a node should take that node, so that killing the node's tweens
  // reaches it. When its target is destroyed the sequence ends quietly like a tween.
  engine::Sequence NewSequence(const Object* target = nullptr);

 private:
  template <class Self>
  friend class TweenHandle;
  friend class engine::Sequence;
  enum class Mode { Update, Complete };  // Complete: no on-start, no step or timeline callbacks
  enum class Step { Ok, Failed };        // Failed: the tween's value is unreachable
  enum class Place { Append, Join, At };
  enum class Hook { Start, Update, StepComplete, Complete, Kill };
  struct Slot;
  class OpScope;

  detail::TweenCore* Resolve(std::uint32_t slot, std::uint32_t gen) const;
  template <class H>
  H Register(std::unique_ptr<detail::TweenCore> core, const Object* target);

  Step Goto(detail::TweenCore& c, float toPosition, int toLoops, Mode mode);
  Step GotoNested(detail::TweenCore& c, float localTime, Mode mode);
  bool StartSequence(detail::SequenceCore& s);
  Step ApplySequence(detail::SequenceCore& s, float prevPosition, int prevLoops, int steps, Mode mode);
  Step RunCycle(detail::SequenceCore& s, float from, float to, Mode mode);
  Step Rewind(detail::SequenceCore& s);
  Step NestedFailed(detail::SequenceCore& s, detail::TweenCore& nested);
  void Complete(detail::TweenCore& c);
  void KillCore(detail::TweenCore& c, bool complete);
  void MarkDead(detail::TweenCore& c);
  // Runs a callback of c (`call` names the hook) through the guarded-call helper.
  void Fire(const detail::TweenCore& c, const char* call, const TweenCallback& fn);
  // Runs a getter or setter; on a throw, records why in failure_ and returns false.
  template <class Fn>
  bool GuardValue(const char* what, Fn&& fn);
  void Warn(const std::string& line);
  void WarnFailure();
  void Purge();
  void FreeTree(detail::TweenCore* c);

  // Handle operations.
  void SetEase(std::uint32_t slot, std::uint32_t gen, Ease ease, const float* overshoot);
  void SetDelay(std::uint32_t slot, std::uint32_t gen, float delay);
  void SetLoops(std::uint32_t slot, std::uint32_t gen, int loops);
  void SetTarget(std::uint32_t slot, std::uint32_t gen, const Object* target);
  void SetUnscaled(std::uint32_t slot, std::uint32_t gen, bool unscaled);
  void SetOwnTimeScale(std::uint32_t slot, std::uint32_t gen, float scale);
  void SetCallback(std::uint32_t slot, std::uint32_t gen, Hook hook, TweenCallback fn);
  void KillHandle(std::uint32_t slot, std::uint32_t gen, bool complete);
  bool IsActive(std::uint32_t slot, std::uint32_t gen) const;
  float DurationOf(std::uint32_t slot, std::uint32_t gen, bool includeLoops) const;
  detail::SequenceCore* EditableSequence(std::uint32_t slot, std::uint32_t gen, const char* what);
  void SeqInsert(std::uint32_t slot, std::uint32_t gen, Place where, float at, const Tween& t);
  void SeqCallback(std::uint32_t slot, std::uint32_t gen, bool append, float at, TweenCallback fn);
  void SeqInterval(std::uint32_t slot, std::uint32_t gen, bool prepend, float interval);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<detail::TweenCore*> order_;  // top-level tweens in creation order (dead ones until purged)
  std::vector<detail::TweenCore*> toFree_;
  std::function<void(const std::string&)> logSink_;
  float backOvershoot_ = kDefaultBackOvershoot;
  float timeScale_ = 1;
  int activeTop_ = 0;
  int depth_ = 0;  // nesting of operations that may run callbacks; purging waits for 0
  bool updating_ = false;
  bool purgeNeeded_ = false;
  std::string failure_;  // why the last Goto failed (empty: fail quietly)
  bool safeMode_ = true;
};

// Operations shared by Tween and Sequence handles; setters return the handle for chaining.
// Setters on an inactive handle do nothing. Delay and loops are fixed once the tween has been
// updated or added to a sequence; later calls are ignored.
template <class Self>
class TweenHandle {
 public:
  // True while the tween runs (or waits in its delay); false once finished or killed.
  bool IsActive() const { return service_ && service_->IsActive(slot_, gen_); }
  // Duration of one loop, or of all loops (infinite loops: -1). 0 when inactive.
  float Duration(bool includeLoops = false) const {
    return service_ ? service_->DurationOf(slot_, gen_, includeLoops) : 0;
  }

  // Keeps the overshoot copied at creation.
  Self& SetEase(Ease ease) {
    return Do([&] { service_->SetEase(slot_, gen_, ease, nullptr); });
  }
  Self& SetEase(Ease ease, float overshoot) {
    return Do([&] { service_->SetEase(slot_, gen_, ease, &overshoot); });
  }
  // For a sequence the delay prepends an interval to its timeline, so it repeats every loop.
  Self& SetDelay(float seconds) {
    return Do([&] { service_->SetDelay(slot_, gen_, seconds); });
  }
  // loops: total number of plays; -1 repeats for ever (never completes).
  Self& SetLoops(int loops, LoopType = LoopType::Restart) {
    return Do([&] { service_->SetLoops(slot_, gen_, loops); });
  }
  Self& SetTarget(const Object* target) {
    return Do([&] { service_->SetTarget(slot_, gen_, target); });
  }
  // True: advance with unscaled frame time.
  Self& SetUpdate(bool unscaled) {
    return Do([&] { service_->SetUnscaled(slot_, gen_, unscaled); });
  }
  Self& SetTimeScale(float scale) {
    return Do([&] { service_->SetOwnTimeScale(slot_, gen_, scale); });
  }

  Self& OnStart(TweenCallback fn) { return Hook(TweenService::Hook::Start, std::move(fn)); }
  Self& OnUpdate(TweenCallback fn) { return Hook(TweenService::Hook::Update, std::move(fn)); }
  Self& OnStepComplete(TweenCallback fn) { return Hook(TweenService::Hook::StepComplete, std::move(fn)); }
  Self& OnComplete(TweenCallback fn) { return Hook(TweenService::Hook::Complete, std::move(fn)); }
  Self& OnKill(TweenCallback fn) { return Hook(TweenService::Hook::Kill, std::move(fn)); }

  // Ends the tween; see the file comment. Ignored for a tween nested in a sequence.
  void Kill(bool complete = false) {
    if (service_) service_->KillHandle(slot_, gen_, complete);
  }

  friend bool operator==(const TweenHandle& a, const TweenHandle& b) {
    return a.service_ == b.service_ && a.slot_ == b.slot_ && a.gen_ == b.gen_;
  }

 protected:
  friend class TweenService;
  friend class engine::Sequence;
  TweenHandle() = default;
  TweenHandle(TweenService* s, std::uint32_t slot, std::uint32_t gen) : service_(s), slot_(slot), gen_(gen) {}

  template <class Fn>
  Self& Do(Fn&& fn) {
    if (service_) fn();
    return static_cast<Self&>(*this);
  }
  Self& Hook(TweenService::Hook hook, TweenCallback fn) {
    return Do([&] { service_->SetCallback(slot_, gen_, hook, std::move(fn)); });
  }

  TweenService* service_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t gen_ = 0;
};

// Handle to a tween (or to a sequence seen as a tween, for nesting).
class Tween : public TweenHandle<Tween> {
 public:
  Tween() = default;

 private:
  friend class TweenService;
  friend class engine::Sequence;
  Tween(TweenService* s, std::uint32_t slot, std::uint32_t gen) : TweenHandle(s, slot, gen) {}
};

// Handle to a sequence: a timeline of tweens, intervals and callbacks.
// Building is only possible before the sequence's first update. A tween added to a sequence
// leaves the top-level list: the sequence drives it, and it starts (reads its start value)
// when the playhead first reaches it. Its own delay becomes an offset in the timeline.
// Callbacks placed in the timeline fire in the update whose step (from, to] contains their
// time; items at the same time run in the order they were added.
class Sequence : public TweenHandle<Sequence> {
 public:
  Sequence() = default;

  // At the current end of the timeline.
  Sequence& Append(const Tween& t) {
    return Do([&] { service_->SeqInsert(slot_, gen_, TweenService::Place::Append, 0, t); });
  }
  // At the start time of the item added last.
  Sequence& Join(const Tween& t) {
    return Do([&] { service_->SeqInsert(slot_, gen_, TweenService::Place::Join, 0, t); });
  }
  // At an absolute time (seconds from the start of the timeline).
  Sequence& Insert(float at, const Tween& t) {
    return Do([&] { service_->SeqInsert(slot_, gen_, TweenService::Place::At, at, t); });
  }
  Sequence& AppendInterval(float seconds) {
    return Do([&] { service_->SeqInterval(slot_, gen_, false, seconds); });
  }
  // Shifts everything already in the timeline later by `seconds`.
  Sequence& PrependInterval(float seconds) {
    return Do([&] { service_->SeqInterval(slot_, gen_, true, seconds); });
  }
  Sequence& AppendCallback(TweenCallback fn) {
    return Do([&] { service_->SeqCallback(slot_, gen_, true, 0, std::move(fn)); });
  }
  Sequence& InsertCallback(float at, TweenCallback fn) {
    return Do([&] { service_->SeqCallback(slot_, gen_, false, at, std::move(fn)); });
  }

  // The sequence as a tween handle, to nest it in another sequence or keep it in a list.
  Tween AsTween() const { return Tween(service_, slot_, gen_); }
  operator Tween() const { return AsTween(); }

 private:
  friend class TweenService;
  Sequence(TweenService* s, std::uint32_t slot, std::uint32_t gen) : TweenHandle(s, slot, gen) {}
};

}  // namespace engine
