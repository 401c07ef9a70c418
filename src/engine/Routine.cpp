// Coroutine plumbing and the per-world routine scheduler.
#include "engine/Routine.h"

#include "engine/Component.h"
#include "engine/GuardedCall.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

namespace {
void Arm(Routine::HandleType h, WaitKind kind) {
  auto& p = h.promise();
  p.wait = kind;
  // The frame of the world that runs the routine, whichever world is current.
  p.armedFrame = p.scheduler ? p.scheduler->GetWorld().GetTime().frameCount : 0;
}
}  // namespace

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(HandleType h) noexcept {
  auto parent = h.promise().parent;
  if (parent) {
    parent.promise().child = {};
    parent.promise().wait = WaitKind::None;
    return parent;  // the awaiting routine carries on at once (and sees the child's error)
  }
  return std::noop_coroutine();
}

void Routine::await_resume() const {
  if (h_ && h_.promise().error) std::rethrow_exception(std::exchange(h_.promise().error, nullptr));
}

std::coroutine_handle<> Routine::await_suspend(HandleType parent) noexcept {
  parent.promise().wait = WaitKind::Child;
  parent.promise().child = h_;
  h_.promise().parent = parent;
  h_.promise().scheduler = parent.promise().scheduler;
  return h_;  // start the child now
}

void WaitSeconds::await_suspend(Routine::HandleType h) const noexcept {
  Arm(h, WaitKind::Seconds);
  h.promise().remaining = seconds;
}
void NextFrame::await_suspend(Routine::HandleType h) const noexcept { Arm(h, WaitKind::NextFrame); }
void EndOfFrame::await_suspend(Routine::HandleType h) const noexcept { Arm(h, WaitKind::EndOfFrame); }
void WaitFixedStep::await_suspend(Routine::HandleType h) const noexcept { Arm(h, WaitKind::FixedStep); }
void WaitUntil::await_suspend(Routine::HandleType h) noexcept {
  Arm(h, WaitKind::Until);
  h.promise().until = std::move(pred);
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

void RoutineScheduler::Start(Component* owner, Routine r) {
  if (!owner || !r.Valid()) return;
  Entry e;
  e.owner = owner->Life();
  e.ownerPtr = owner;
  e.ownerType = owner->TypeName();
  e.root = r.Release();
  e.root.promise().scheduler = this;
  entries_.push_back(std::move(e));
  std::size_t index = entries_.size() - 1;
  ++running_;
  Routine::HandleType root = entries_[index].root;
  {
    Component::CallScope call(*owner);
    root.resume();  // runs synchronously up to the first wait
  }
  ReportError(index);
  --running_;
  if (running_ == 0) Sweep();
}

void RoutineScheduler::StopAll(const Component* owner) {
  for (auto& e : entries_) {
    if (e.ownerPtr == owner) e.stopped = true;
  }
  if (running_ == 0) Sweep();
}

void RoutineScheduler::StopEverything() {
  for (auto& e : entries_) e.stopped = true;
  if (running_ == 0) Sweep();
}

std::size_t RoutineScheduler::RunningCount() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.stopped && !e.root.done() && e.owner->object;
  }));
}

bool RoutineScheduler::Ready(Routine::promise_type& p, WaitKind phase) const {
  const World* w = &world_;
  std::uint64_t frame = w->GetTime().frameCount;
  switch (p.wait) {
    case WaitKind::Seconds:
      if (phase != WaitKind::Seconds || p.armedFrame >= frame) return false;
      // Counting starts after the frame that began the wait. At time scale 0 nothing counts, so
      // only a zero wait (meaning "next frame") resumes.
      p.remaining -= w->GetTime().deltaTime;
      return p.remaining <= 0.0;
    case WaitKind::NextFrame:
      return phase == WaitKind::Seconds && p.armedFrame < frame;
    case WaitKind::Until:
      return phase == WaitKind::Seconds && p.armedFrame < frame && p.until && p.until();
    case WaitKind::EndOfFrame:
      return phase == WaitKind::EndOfFrame;
    case WaitKind::FixedStep:
      return phase == WaitKind::FixedStep;
    default:
      return false;
  }
}

void RoutineScheduler::RunPhase(WaitKind phase) {
  // Routines started during the phase ran up to their first wait already; they wait for the
  // next phase. Entries may grow (and move) while a routine runs, so work by index.
  std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].stopped || entries_[i].root.done() || !entries_[i].owner->object) continue;
    Routine::HandleType h = entries_[i].root;
    while (h.promise().child) h = h.promise().child;
    if (!Ready(h.promise(), phase)) continue;
    ++running_;
    {
      // The owner is alive (checked above) and cannot be destroyed at once while this runs.
      Component::CallScope call(*entries_[i].ownerPtr);
      h.resume();
    }
    ReportError(i);
    --running_;
  }
  Sweep();
}

void RoutineScheduler::ReportError(std::size_t i) {
  Entry& e = entries_[i];
  if (e.reported || !e.root.done() || !e.root.promise().error) return;
  e.reported = true;
  LogThrown(world_, e.ownerType, "Routine", std::exchange(e.root.promise().error, nullptr));
}


void RoutineScheduler::ResumeFixed() { RunPhase(WaitKind::FixedStep); }
void RoutineScheduler::ResumeFrame() { RunPhase(WaitKind::Seconds); }
void RoutineScheduler::ResumeEndOfFrame() { RunPhase(WaitKind::EndOfFrame); }

void RoutineScheduler::Sweep() {
  if (running_ != 0) return;
  auto dead = [](const Entry& e) { return e.stopped || e.root.done() || !e.owner->object; };
  // Destroying a frame can run destructors that start or stop routines: take them out first.
  std::vector<Routine::HandleType> toDestroy;
  auto it = std::remove_if(entries_.begin(), entries_.end(), [&](Entry& e) {
    if (!dead(e)) return false;
    toDestroy.push_back(e.root);
    return true;
  });
  entries_.erase(it, entries_.end());
  for (auto h : toDestroy) h.destroy();  // a parent's frame owns its child's Routine
}

}  // namespace engine
