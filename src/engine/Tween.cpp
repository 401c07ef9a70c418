// The tween service: tween state, the per-frame update, sequences, kill and complete.
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "engine/Assert.h"
#include "engine/GuardedCall.h"
#include "engine/Object.h"

namespace engine {

namespace {
// Steps shorter than this do nothing at all (time scale 0 freezes tweens and their delays).
constexpr float kMinStep = 1e-6f;
// Infinite loops are not allowed inside a sequence; such a tween plays this many times.
constexpr int kSequencedInfiniteLoops = 1000000;

// Interpolation that lands exactly on the end value when the eased progress is 1.
inline float Mix(float a, float b, float f) { return f == 1 ? b : a + (b - a) * f; }
inline Vec3 Mix(Vec3 a, Vec3 b, float f) { return f == 1 ? b : a + (b - a) * f; }
inline Color Mix(const Color& a, const Color& b, float f) { return f == 1 ? b : a + (b - a) * f; }
inline Quat Mix(const Quat& a, const Quat& b, float f) {
  if (f <= 0) return a;
  if (f >= 1) return b;
  return Slerp(a, b, f);
}
}  // namespace

namespace detail {

// One tween or sequence. Positions are seconds within the current loop.
struct TweenCore {
  virtual ~TweenCore() = default;
  // Reads the start value. May throw (a getter on something gone).
  virtual void Startup() {}
  // Writes the value for the current position. May throw.
  virtual void ApplyValue() {}

  float Eased() const { return duration > 0 ? EvaluateEase(ease, position / duration, overshoot) : 1.0f; }
  bool TargetAlive() const { return !target || target->object; }

  bool isSequence = false;
  float duration = 0;
  float delay = 0;
  float elapsedDelay = 0;
  float position = 0;
  float timeScale = 1;
  float overshoot = kDefaultBackOvershoot;
  int loops = 1;  // -1: for ever
  int completedLoops = 0;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool delayComplete = true;
  bool startupDone = false;
  bool playedOnce = false;  // on-start has fired
  bool complete = false;
  bool dead = false;
  bool locked = false;  // updated once or nested: delay and loops are fixed
  SequenceCore* parent = nullptr;
  std::shared_ptr<ObjectLife> target;
  std::uint32_t slot = 0;
  TweenCallback onStart, onUpdate, onStepComplete, onComplete, onKill;
};

template <class T>
struct LerpCore final : TweenCore {
  void Startup() override { start = get(); }
  void ApplyValue() override { set(Mix(start, end, Eased())); }
  TweenGetter<T> get;
  TweenSetter<T> set;
  T start{};
  T end{};
};

struct AlphaCore final : TweenCore {
  void Startup() override { start = get().a; }
  void ApplyValue() override {
    Color c = get();
    c.a = Mix(start, end, Eased());
    set(c);
  }
  TweenGetter<Color> get;
  TweenSetter<Color> set;
  float start = 0;
  float end = 0;
};

struct RotationCore final : TweenCore {
  void Startup() override {
    start = ToEuler(get());
    if (mode != RotateMode::Fast) {
      change = goal;
      return;
    }
    // Each component takes the short way round from the read-back start.
    for (int i = 0; i < 3; ++i) {
      float t = goal[i];
      if (t > 360) t = std::fmod(t, 360.0f);
      float d = t - start[i];
      if (std::fabs(d) > 180) d -= 360 * Sign(d);
      change[i] = d;
    }
  }
  void ApplyValue() override {
    const float f = Eased();
    switch (mode) {
      case RotateMode::Fast: set(Euler(start + change * f)); break;
      case RotateMode::LocalAxisAdd: set(Euler(start) * Euler(change * f)); break;
      case RotateMode::WorldAxisAdd: set(Euler(change * f) * Euler(start)); break;
    }
  }
  TweenGetter<Quat> get;
  TweenSetter<Quat> set;
  RotateMode mode = RotateMode::Fast;
  Vec3 goal{0};  // Euler target (Fast) or the turn to add
  Vec3 start{0};
  Vec3 change{0};
};

// A chain of segments from the start value through start + offsets[i], each eased on its own.
struct PunchCore final : TweenCore {
  void Startup() override {
    base = get();
    ease = Ease::OutQuad;  // the punch's shape: every segment decelerates into its turn
  }
  void ApplyValue() override {
    const std::size_t n = offsets.size();
    float segStart = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const float segEnd = segStart + segments[i];
      if (segEnd >= position || i + 1 == n) {
        const float local = segments[i] > 0 ? (position - segStart) / segments[i] : 1.0f;
        const float f = EvaluateEase(ease, local, overshoot);
        const Vec3 from = i == 0 ? base : base + offsets[i - 1];
        set(Mix(from, base + offsets[i], f));
        return;
      }
      segStart = segEnd;
    }
  }
  TweenGetter<Vec3> get;
  TweenSetter<Vec3> set;
  std::vector<Vec3> offsets;
  std::vector<float> segments;
  Vec3 base{0};
};

struct SeqItem {
  float at = 0;                // start time in the timeline
  float span = 0;              // all loops of the nested tween; 0 for callbacks
  TweenCore* tween = nullptr;  // nullptr: a timeline callback
  TweenCallback callback;
};

struct SequenceCore final : TweenCore {
  SequenceCore() {
    isSequence = true;
    ease = Ease::Linear;
  }
  bool AnyCallback() const { return onStart || onUpdate || onStepComplete || onComplete || onKill; }
  float EasedTime(float pos) const {
    if (ease == Ease::Linear || duration <= 0) return pos;
    return duration * EvaluateEase(ease, pos / duration, overshoot);
  }
  std::vector<SeqItem> items;
  float lastInsert = 0;
  bool atLoopStart = true;  // the next cycle starts at 0 and includes callbacks placed at 0
};

}  // namespace detail

using detail::SeqItem;
using detail::SequenceCore;
using detail::TweenCore;

struct TweenService::Slot {
  std::unique_ptr<TweenCore> core;
  std::uint32_t gen = 1;  // 0 never matches, so a default handle resolves to nothing
};

// Operations that may run callbacks nest; dead tweens are freed when the outermost ends.
class TweenService::OpScope {
 public:
  explicit OpScope(TweenService& s) : s_(s) { ++s_.depth_; }
  ~OpScope() {
    if (--s_.depth_ == 0 && s_.purgeNeeded_) s_.Purge();
  }
  OpScope(const OpScope&) = delete;
  OpScope& operator=(const OpScope&) = delete;

 private:
  TweenService& s_;
};

TweenService::TweenService() = default;

TweenService::~TweenService() {
  // Handles may outlive nothing here; just drop the state without running callbacks.
  order_.clear();
  slots_.clear();
}

// --- registration and lookup ---

TweenCore* TweenService::Resolve(std::uint32_t slot, std::uint32_t gen) const {
  if (slot >= slots_.size() || slots_[slot].gen != gen) return nullptr;
  return slots_[slot].core.get();
}

template <class H>
H TweenService::Register(std::unique_ptr<TweenCore> core, const Object* target) {
  core->overshoot = backOvershoot_;
  if (target) core->target = target->Life();
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  core->slot = slot;
  order_.push_back(core.get());
  slots_[slot].core = std::move(core);
  ++activeTop_;
  return H(this, slot, slots_[slot].gen);
}

namespace {
template <class T>
std::unique_ptr<detail::LerpCore<T>> MakeLerp(TweenGetter<T> get, TweenSetter<T> set, T end, float duration) {
  auto c = std::make_unique<detail::LerpCore<T>>();
  c->get = std::move(get);
  c->set = std::move(set);
  c->end = end;
  c->duration = std::max(0.0f, duration);
  return c;
}
}  // namespace

Tween TweenService::To(TweenGetter<float> get, TweenSetter<float> set, float end, float duration,
                       const Object* target) {
  if (!get || !set) {
    Warn("To: a tween needs both a getter and a setter");
    return Tween();
  }
  return Register<Tween>(MakeLerp(std::move(get), std::move(set), end, duration), target);
}

Tween TweenService::To(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 end, float duration,
                       const Object* target) {
  if (!get || !set) {
    Warn("To: a tween needs both a getter and a setter");
    return Tween();
  }
  return Register<Tween>(MakeLerp(std::move(get), std::move(set), end, duration), target);
}

Tween TweenService::To(TweenGetter<Color> get, TweenSetter<Color> set, Color end, float duration,
                       const Object* target) {
  if (!get || !set) {
    Warn("To: a tween needs both a getter and a setter");
    return Tween();
  }
  return Register<Tween>(MakeLerp(std::move(get), std::move(set), end, duration), target);
}

Tween TweenService::To(TweenGetter<Quat> get, TweenSetter<Quat> set, Quat end, float duration,
                       const Object* target) {
  if (!get || !set) {
    Warn("To: a tween needs both a getter and a setter");
    return Tween();
  }
  return Register<Tween>(MakeLerp(std::move(get), std::move(set), end, duration), target);
}

Tween TweenService::ToRotation(TweenGetter<Quat> get, TweenSetter<Quat> set, Vec3 euler, float duration,
                               RotateMode mode, const Object* target) {
  if (!get || !set) {
    Warn("ToRotation: a tween needs both a getter and a setter");
    return Tween();
  }
  auto c = std::make_unique<detail::RotationCore>();
  c->get = std::move(get);
  c->set = std::move(set);
  c->goal = euler;
  c->mode = mode;
  c->duration = std::max(0.0f, duration);
  return Register<Tween>(std::move(c), target);
}

Tween TweenService::ToAlpha(TweenGetter<Color> get, TweenSetter<Color> set, float endAlpha, float duration,
                            const Object* target) {
  if (!get || !set) {
    Warn("ToAlpha: a tween needs both a getter and a setter");
    return Tween();
  }
  auto c = std::make_unique<detail::AlphaCore>();
  c->get = std::move(get);
  c->set = std::move(set);
  c->end = endAlpha;
  c->duration = std::max(0.0f, duration);
  return Register<Tween>(std::move(c), target);
}

Tween TweenService::Punch(TweenGetter<Vec3> get, TweenSetter<Vec3> set, Vec3 punch, float duration,
                          int vibrato, float elasticity, const Object* target) {
  if (duration <= 0) return Tween();
  if (!get || !set) {
    Warn("Punch: a tween needs both a getter and a setter");
    return Tween();
  }
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  float strength = Length(punch);
  const int n = std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
  const float decay = strength / static_cast<float>(n);

  auto c = std::make_unique<detail::PunchCore>();
  c->segments.resize(n);
  c->offsets.resize(n);
  // Segment i lasts in proportion to i + 1, rescaled so that all of them fill the duration.
  float sum = 0;
  for (int i = 0; i < n; ++i) {
    c->segments[i] = duration * (static_cast<float>(i + 1) / static_cast<float>(n));
    sum += c->segments[i];
  }
  const float scale = duration / sum;
  float total = 0;
  for (int i = 0; i < n; ++i) {
    c->segments[i] *= scale;
    total += c->segments[i];
  }
  for (int i = 0; i < n - 1; ++i) {
    if (i == 0) {
      c->offsets[i] = punch;
    } else if (i % 2 == 1) {
      c->offsets[i] = -ClampMagnitude(punch, strength * elasticity);
    } else {
      c->offsets[i] = ClampMagnitude(punch, strength);
    }
    strength -= decay;
  }
  c->offsets[n - 1] = Vec3(0);
  c->get = std::move(get);
  c->set = std::move(set);
  c->duration = total;
  return Register<Tween>(std::move(c), target);
}

engine::Sequence TweenService::NewSequence(const Object* target) {
  return Register<engine::Sequence>(std::make_unique<SequenceCore>(), target);
}

// --- queries ---

int TweenService::ActiveCount() const { return activeTop_; }

int TweenService::CountForTarget(const Object* target) const {
  if (!target) return 0;
  const detail::ObjectLife* life = target->Life().get();
  int n = 0;
  for (const TweenCore* c : order_) {
    if (!c->dead && !c->parent && c->target.get() == life) ++n;
  }
  return n;
}

bool TweenService::IsActive(std::uint32_t slot, std::uint32_t gen) const {
  const TweenCore* c = Resolve(slot, gen);
  return c && !c->dead;
}

float TweenService::DurationOf(std::uint32_t slot, std::uint32_t gen, bool includeLoops) const {
  const TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead) return 0;
  if (!includeLoops) return c->duration;
  return c->loops < 0 ? -1.0f : c->duration * static_cast<float>(c->loops);
}

// --- logging and callbacks ---

void TweenService::Warn(const std::string& line) {
  if (logSink_) {
    logSink_(line);
  } else {
    std::cerr << line << '\n';
  }
}

void TweenService::WarnFailure() {
  if (failure_.empty()) return;
  Warn(safeMode_ ? "Tween killed: " + failure_
                 : "Tween killed: " + failure_ + " (safe mode is off; handled as with safe mode on)");
  failure_.clear();
}

void TweenService::Fire(const TweenCore& c, const char* call, const TweenCallback& fn) {
  if (!fn) return;
  GuardedCallTo([this](const std::string& line) { Warn(line); }, c.isSequence ? "Sequence" : "Tween", call, fn);
}

template <class Fn>
bool TweenService::GuardValue(const char* what, Fn&& fn) {
  // Getters and setters are game code too: a throw ends the tween, and WarnFailure says why.
  return GuardedCallTo([this](const std::string& line) { failure_ = line; }, "Tween", what, std::forward<Fn>(fn));
}

// --- the update ---

void TweenService::Update(float scaledDt, float unscaledDt) {
  if (!QT_ASSERT(!updating_, "TweenService::Update: called from inside a tween callback")) return;
  OpScope scope(*this);
  updating_ = true;
  // Tweens created from callbacks during this update join the list behind `count`.
  const std::size_t count = order_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenCore& c = *order_[i];
    if (c.dead || c.parent) continue;
    c.locked = true;
    float dt = (c.unscaled ? unscaledDt : scaledDt) * timeScale_ * c.timeScale;
    if (dt < kMinStep) continue;
    if (!c.delayComplete) {
      const float elapsed = c.elapsedDelay + dt;
      if (elapsed <= c.delay) {
        c.elapsedDelay = elapsed;
        continue;
      }
      c.elapsedDelay = c.delay;
      c.delayComplete = true;
      dt = elapsed - c.delay;  // the rest of the step already counts
    }
    float toPos = c.position;
    int toLoops = c.completedLoops;
    if (c.duration <= 0) {
      toPos = 0;
      toLoops = c.loops < 0 ? c.completedLoops + 1 : c.loops;
    } else {
      toPos += dt;
      while (toPos >= c.duration && (c.loops < 0 || toLoops < c.loops)) {
        toPos -= c.duration;  // restart, carrying the leftover into the new loop
        ++toLoops;
      }
      if (c.loops >= 0 && toLoops >= c.loops) toPos = c.duration;
    }
    if (Goto(c, toPos, toLoops, Mode::Update) == Step::Failed) {
      if (!c.dead) {
        WarnFailure();
        MarkDead(c);
      }
      continue;
    }
    if (!c.dead && c.complete) MarkDead(c);  // finished tweens are removed at once
  }
  updating_ = false;
}

TweenService::Step TweenService::Goto(TweenCore& c, float toPos, int toLoops, Mode mode) {
  if (!c.TargetAlive()) {
    failure_ = "its target was destroyed";
    return Step::Failed;
  }
  if (!c.startupDone) {
    if (c.isSequence) {
      if (!StartSequence(static_cast<SequenceCore&>(c))) {
        failure_.clear();  // an empty sequence ends without a word
        return Step::Failed;
      }
    } else {
      if (!GuardValue("Getter", [&] { c.Startup(); })) return Step::Failed;
    }
    c.startupDone = true;
  }
  const float prevPos = c.position;
  const int prevLoops = c.completedLoops;
  const bool wasComplete = c.complete;
  c.position = toPos;
  c.completedLoops = toLoops;
  c.complete = c.loops >= 0 && toLoops >= c.loops;
  const int steps = std::max(0, toLoops - prevLoops);

  if (!c.playedOnce && mode == Mode::Update) {
    c.playedOnce = true;
    Fire(c, "OnStart", c.onStart);
    if (c.dead) return Step::Ok;
  }
  if (c.isSequence) {
    if (ApplySequence(static_cast<SequenceCore&>(c), prevPos, prevLoops, steps, mode) == Step::Failed)
      return Step::Failed;
  } else {
    if (!c.TargetAlive()) {  // an on-start may have destroyed it at once
      failure_ = "its target was destroyed";
      return Step::Failed;
    }
    if (!GuardValue("Setter", [&] { c.ApplyValue(); })) return Step::Failed;
  }
  if (c.dead) return Step::Ok;
  Fire(c, "OnUpdate", c.onUpdate);
  if (c.dead) return Step::Ok;
  if (mode == Mode::Update) {
    for (int i = 0; i < steps; ++i) {
      Fire(c, "OnStepComplete", c.onStepComplete);
      if (c.dead) return Step::Ok;
    }
  }
  if (c.complete && !wasComplete) Fire(c, "OnComplete", c.onComplete);
  return Step::Ok;
}

// --- sequences ---

bool TweenService::StartSequence(SequenceCore& s) {
  bool hasItems = !s.items.empty();
  if (!hasItems && !s.AnyCallback()) return false;
  std::stable_sort(s.items.begin(), s.items.end(),
                   [](const SeqItem& a, const SeqItem& b) { return a.at < b.at; });
  return true;
}

TweenService::Step TweenService::ApplySequence(SequenceCore& s, float prevPos, int prevLoops, int steps,
                                               Mode mode) {
  float from = s.EasedTime(prevPos);
  for (int k = 0; k < steps; ++k) {
    if (RunCycle(s, from, s.duration, mode) == Step::Failed) return Step::Failed;
    if (s.dead) return Step::Ok;
    if (s.loops >= 0 && prevLoops + k + 1 >= s.loops) return Step::Ok;  // the last loop ended
    if (Rewind(s) == Step::Failed) return Step::Failed;
    if (s.dead) return Step::Ok;
    from = 0;
  }
  return RunCycle(s, from, s.EasedTime(s.position), mode);
}

TweenService::Step TweenService::RunCycle(SequenceCore& s, float from, float to, Mode mode) {
  const bool fromIncluded = s.atLoopStart;
  s.atLoopStart = false;
  // Items are in timeline order; the list does not change once the sequence runs.
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    if (s.dead) return Step::Ok;
    SeqItem& item = s.items[i];
    if (!item.tween) {
      const bool inStep = item.at <= to && (item.at > from || (fromIncluded && item.at == from));
      if (mode == Mode::Update && inStep) Fire(s, "Callback", item.callback);
      continue;
    }
    TweenCore& t = *item.tween;
    if (t.dead || item.at > to) continue;
    const float local = std::clamp(to - item.at, 0.0f, item.span);
    if (t.startupDone && t.complete && local >= item.span) continue;  // finished in an earlier step
    if (GotoNested(t, local, mode) == Step::Failed && !t.dead) {
      if (NestedFailed(s, t) == Step::Failed) return Step::Failed;
    }
  }
  return Step::Ok;
}

TweenService::Step TweenService::GotoNested(TweenCore& t, float local, Mode mode) {
  int toLoops;
  float toPos;
  const float span = t.duration * static_cast<float>(t.loops);
  if (t.duration <= 0 || local >= span) {
    toLoops = t.loops;
    toPos = t.duration;
  } else {
    toLoops = std::min(t.loops, static_cast<int>(local / t.duration));
    toPos =
        toLoops >= t.loops ? t.duration : std::max(0.0f, local - static_cast<float>(toLoops) * t.duration);
  }
  return Goto(t, toPos, toLoops, mode);
}

TweenService::Step TweenService::NestedFailed(SequenceCore& s, TweenCore& t) {
  // The nested tween leaves the sequence, which carries on, unless nothing would be left.
  WarnFailure();
  MarkDead(t);
  for (const SeqItem& item : s.items) {
    if (!item.tween || !item.tween->dead) return Step::Ok;
  }
  if (s.AnyCallback()) return Step::Ok;
  failure_ = "its only tween ended";
  return Step::Failed;
}

// Puts every started nested tween back on its start value, last item first, without callbacks.
TweenService::Step TweenService::Rewind(SequenceCore& s) {
  for (std::size_t i = s.items.size(); i-- > 0;) {
    TweenCore* t = s.items[i].tween;
    if (!t || t->dead || !t->startupDone) continue;
    t->position = 0;
    t->completedLoops = 0;
    t->complete = false;
    if (t->isSequence) {
      auto& inner = static_cast<SequenceCore&>(*t);
      if (Rewind(inner) == Step::Failed && !inner.dead) {
        WarnFailure();
        MarkDead(inner);
      }
      inner.atLoopStart = true;
      continue;
    }
    bool ok = t->TargetAlive();
    if (!ok) {
      failure_ = "its target was destroyed";
    } else {
      ok = GuardValue("Setter", [t] { t->ApplyValue(); });
    }
    if (!ok && NestedFailed(s, *t) == Step::Failed) return Step::Failed;
  }
  s.atLoopStart = true;
  return Step::Ok;
}

// --- kill and complete ---

void TweenService::Complete(TweenCore& c) {
  if (c.dead || c.complete || c.loops < 0) return;
  if (!c.delayComplete) {
    c.delayComplete = true;
    c.elapsedDelay = c.delay;
  }
  c.locked = true;
  if (Goto(c, c.duration, c.loops, Mode::Complete) == Step::Failed && !c.dead) {
    WarnFailure();
    MarkDead(c);
  }
}

void TweenService::KillCore(TweenCore& c, bool complete) {
  if (c.dead) return;
  if (complete) {
    Complete(c);  // its on-complete may already kill it
    if (c.dead) return;
  }
  MarkDead(c);
}

void TweenService::MarkDead(TweenCore& c) {
  if (c.dead) return;
  c.dead = true;
  if (!c.parent) --activeTop_;
  purgeNeeded_ = true;
  Fire(c, "OnKill", c.onKill);
  if (c.isSequence) {
    for (SeqItem& item : static_cast<SequenceCore&>(c).items) {
      if (item.tween) MarkDead(*item.tween);
    }
  }
}

void TweenService::KillHandle(std::uint32_t slot, std::uint32_t gen, bool complete) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead) return;
  if (c->parent) {
    Warn("Kill on a tween inside a sequence: ignored (kill the sequence)");
    return;
  }
  OpScope scope(*this);
  KillCore(*c, complete);
}

int TweenService::Kill(const Object* target, bool complete) {
  if (!target) return 0;
  OpScope scope(*this);
  const detail::ObjectLife* life = target->Life().get();
  int n = 0;
  const std::size_t count = order_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenCore& c = *order_[i];
    if (c.dead || c.parent || c.target.get() != life) continue;
    ++n;
    KillCore(c, complete);
  }
  return n;
}

void TweenService::KillAll(bool complete) {
  OpScope scope(*this);
  const std::size_t count = order_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenCore& c = *order_[i];
    if (!c.dead && !c.parent) KillCore(c, complete);
  }
}

void TweenService::Purge() {
  purgeNeeded_ = false;
  std::size_t w = 0;
  for (TweenCore* c : order_) {
    if (c->parent) continue;  // moved into a sequence, which owns its place now
    if (c->dead) {
      toFree_.push_back(c);
      continue;
    }
    order_[w++] = c;
  }
  order_.resize(w);
  for (TweenCore* c : toFree_) FreeTree(c);
  toFree_.clear();
}

void TweenService::FreeTree(TweenCore* c) {
  if (c->isSequence) {
    for (SeqItem& item : static_cast<SequenceCore*>(c)->items) {
      if (item.tween) FreeTree(item.tween);
    }
  }
  const std::uint32_t index = c->slot;
  Slot& slot = slots_[index];
  slot.core.reset();
  if (++slot.gen == 0) slot.gen = 1;
  freeSlots_.push_back(index);
}

// --- handle setters ---

void TweenService::SetEase(std::uint32_t slot, std::uint32_t gen, Ease ease, const float* overshoot) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead) return;
  c->ease = ease;
  if (overshoot) c->overshoot = *overshoot;
}

void TweenService::SetDelay(std::uint32_t slot, std::uint32_t gen, float delay) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead || c->locked) return;
  if (c->isSequence) {
    SeqInterval(slot, gen, true, delay);
    return;
  }
  c->delay = std::max(0.0f, delay);
  c->elapsedDelay = 0;
  c->delayComplete = c->delay <= 0;
}

void TweenService::SetLoops(std::uint32_t slot, std::uint32_t gen, int loops) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead || c->locked) return;
  c->loops = loops < 0 ? -1 : std::max(1, loops);
}

void TweenService::SetTarget(std::uint32_t slot, std::uint32_t gen, const Object* target) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead) return;
  c->target = target ? target->Life() : nullptr;
}

void TweenService::SetUnscaled(std::uint32_t slot, std::uint32_t gen, bool unscaled) {
  TweenCore* c = Resolve(slot, gen);
  if (c && !c->dead) c->unscaled = unscaled;
}

void TweenService::SetOwnTimeScale(std::uint32_t slot, std::uint32_t gen, float scale) {
  TweenCore* c = Resolve(slot, gen);
  if (c && !c->dead) c->timeScale = scale;
}

void TweenService::SetCallback(std::uint32_t slot, std::uint32_t gen, Hook hook, TweenCallback fn) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead) return;
  switch (hook) {
    case Hook::Start: c->onStart = std::move(fn); break;
    case Hook::Update: c->onUpdate = std::move(fn); break;
    case Hook::StepComplete: c->onStepComplete = std::move(fn); break;
    case Hook::Complete: c->onComplete = std::move(fn); break;
    case Hook::Kill: c->onKill = std::move(fn); break;
  }
}

// --- sequence building ---

SequenceCore* TweenService::EditableSequence(std::uint32_t slot, std::uint32_t gen, const char* what) {
  TweenCore* c = Resolve(slot, gen);
  if (!c || c->dead || !c->isSequence) return nullptr;
  if (c->locked) {
    Warn(std::string("Sequence ") + what + ": the sequence has already started or is nested; ignored");
    return nullptr;
  }
  return static_cast<SequenceCore*>(c);
}

void TweenService::SeqInsert(std::uint32_t slot, std::uint32_t gen, Place where, float at, const Tween& t) {
  SequenceCore* s = EditableSequence(slot, gen, "insert");
  if (!s) return;
  TweenCore* c = t.service_ == this ? Resolve(t.slot_, t.gen_) : nullptr;
  if (!c || c->dead) return Warn("Sequence insert: the tween is not active; ignored");
  if (c == s) return Warn("Sequence insert: a sequence cannot contain itself; ignored");
  if (c->parent) return Warn("Sequence insert: the tween is already in a sequence; ignored");
  if (c->locked) return Warn("Sequence insert: the tween is already running; ignored");

  float pos = where == Place::Append ? s->duration
              : where == Place::Join ? s->lastInsert
                                     : std::max(0.0f, at);
  s->lastInsert = pos;
  // The tween's own delay becomes its offset in the timeline.
  pos += c->delay;
  c->delay = 0;
  c->elapsedDelay = 0;
  c->delayComplete = true;
  if (c->loops < 0) {
    Warn("Sequence insert: infinite loops are not allowed inside a sequence; the tween plays 1000000 times");
    c->loops = kSequencedInfiniteLoops;
  }
  const float span = c->duration * static_cast<float>(c->loops);
  s->items.push_back(SeqItem{pos, span, c, {}});
  s->duration = std::max(s->duration, pos + span);
  c->parent = s;
  c->locked = true;
  --activeTop_;
  purgeNeeded_ = true;  // leaves the top-level list at the next purge
}

void TweenService::SeqCallback(std::uint32_t slot, std::uint32_t gen, bool append, float at,
                               TweenCallback fn) {
  SequenceCore* s = EditableSequence(slot, gen, "callback");
  if (!s || !fn) return;
  const float pos = append ? s->duration : std::max(0.0f, at);
  s->lastInsert = pos;
  s->items.push_back(SeqItem{pos, 0, nullptr, std::move(fn)});
  s->duration = std::max(s->duration, pos);
}

void TweenService::SeqInterval(std::uint32_t slot, std::uint32_t gen, bool prepend, float interval) {
  SequenceCore* s = EditableSequence(slot, gen, prepend ? "prepend interval" : "append interval");
  if (!s || !(interval > 0)) return;
  if (prepend) {
    for (SeqItem& item : s->items) item.at += interval;
    s->lastInsert += interval;
  }
  s->duration += interval;
}

}  // namespace engine
