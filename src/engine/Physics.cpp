// The query world: Bullet's dynamic AABB tree finds candidates, exact shape tests decide.
//
// Bullet's own ray test pads shapes with collision margins (near misses reported outside boxes,
// entry distances off on grazing rays), so it only serves the bounding-box stage here. The tree
// boxes are padded slightly so that stage never drops a collider the exact test would accept.
//
// Tree leaves: a collider enters the tree with its tight box when switched on; one that moves out
// of that box while on is given a fattened one, so that a collider moving a little keeps its tree
// box (moving every collider of a turning family through the tree every step cost more than the
// rest of the frame). A collider switched off keeps its leaf where it was, so switching it on again
// there costs no tree work: placement checks switch a block's layout cells and its side's on and
// off around every check, at the same places again and again. One switched on somewhere else gets
// its tight box there; layout cells are only ever moved while off, so they keep tight boxes and
// give rays few candidates. A switched-off collider's leaf is walked by rays passing where it was
// and its entry rejected; only the exact tests decide.
#include "engine/Physics.h"

#include "engine/Collider.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace engine {

namespace {

using D3 = glm::dvec3;

// How much a tree box outgrows its collider, as a share of the collider's largest extent.
constexpr float kTreeBoxGrowth = 0.25f;

// A collider's shape in world space.
struct WorldShape {
  bool valid = false;  // false for non-finite poses: never hit, never touching
  bool sphere = false;
  Vec3 center{0, 0, 0};
  Vec3 axis[3] = {vec3::right, vec3::up, vec3::forward};
  Vec3 half{0, 0, 0};
  float radius = 0;
};

struct Entry {
  Collider* collider = nullptr;  // nullptr: a free slot
  Node* node = nullptr;
  std::uint64_t order = 0;       // join order; the hit order
  btDbvtNode* leaf = nullptr;    // the tree leaf, kept while off
  bool switchedOn = false;       // switched on since the last sync
  btDbvtVolume tight;            // the shape's padded bounding box, valid while !dirty
  bool on = false;               // enabled on an active node (the broadphase filter)
  bool dirty = true;             // the shape must be recomputed before it is used
  bool queued = false;           // listed in dirty
  bool trigger = false;
  bool countedTrigger = false;   // counted in Impl::triggersOn
  WorldShape shape;
};

struct Found {
  std::uint64_t order;
  int slot;
  double t;
  Vec3 normal;
};

void* SlotData(int slot) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(slot)); }
int SlotOf(const btDbvtNode* leaf) { return static_cast<int>(reinterpret_cast<std::intptr_t>(leaf->data)); }

struct CollectLeaves : btDbvt::ICollide {
  using btDbvt::ICollide::Process;
  std::vector<int>* out = nullptr;
  void Process(const btDbvtNode* leaf) override { out->push_back(SlotOf(leaf)); }
};

// Entry distance of a ray (unit direction d) into an oriented box. False when the ray misses,
// starts inside, or enters beyond maxT.
bool RayBox(const D3& o, const D3& d, double maxT, const WorldShape& s, double& tOut, Vec3& nOut) {
  const D3 rel = o - D3(s.center);
  {
    // Cheap, slightly generous rejection by the box's bounding sphere: off the line, wholly
    // behind the origin, or wholly beyond maxT.
    const D3 h(s.half);
    const double mm = glm::dot(rel, rel);
    const double r2 = glm::dot(h, h) * (1 + 1e-9) + 1e-12 + 1e-12 * mm;
    const double b = -glm::dot(rel, d);  // distance along the ray to the point nearest the centre
    if (mm - b * b > r2) return false;
    if (b < 0 && b * b > r2) return false;
    if (b > maxT && (b - maxT) * (b - maxT) > r2) return false;
  }
  double tmin = -std::numeric_limits<double>::infinity();
  double tmax = std::numeric_limits<double>::infinity();
  int entryAxis = -1;
  double entrySign = 0;
  for (int i = 0; i < 3; ++i) {
    const D3 a(s.axis[i]);
    const double oi = glm::dot(rel, a);
    const double di = glm::dot(d, a);
    const double h = s.half[i];
    if (di == 0.0) {
      if (oi < -h || oi > h) return false;  // parallel to this slab and outside it
      continue;
    }
    const double inv = 1.0 / di;
    double t1 = (-h - oi) * inv;
    double t2 = (h - oi) * inv;
    double sign = -1;  // entering through the -axis face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > tmin) {
      tmin = t1;
      entryAxis = i;
      entrySign = sign;
    }
    if (t2 < tmax) tmax = t2;
    if (tmin > tmax) return false;
  }
  if (entryAxis < 0 || tmin < 0 || tmin > maxT) return false;
  tOut = tmin;
  nOut = s.axis[entryAxis] * static_cast<float>(entrySign);
  return true;
}

bool RaySphere(const D3& o, const D3& d, double maxT, const WorldShape& s, double& tOut, Vec3& nOut) {
  const D3 m = o - D3(s.center);
  const double r = s.radius;
  const double b = glm::dot(m, d);
  const double c = glm::dot(m, m) - r * r;
  if (c < 0) return false;  // starts inside
  if (b > 0) return false;  // outside and heading away
  const double disc = b * b - c;
  if (disc < 0) return false;
  const double t = -b - std::sqrt(disc);
  if (t < 0 || t > maxT) return false;
  const D3 n = o + d * t - D3(s.center);
  const double len = glm::length(n);
  nOut = len > 0 ? Vec3(n / len) : Vec3(-d);
  tOut = t;
  return true;
}

// Separating-axis test of two oriented boxes; touching is not overlap.
bool BoxBox(const WorldShape& A, const WorldShape& B) {
  const D3 a[3] = {D3(A.axis[0]), D3(A.axis[1]), D3(A.axis[2])};
  const D3 b[3] = {D3(B.axis[0]), D3(B.axis[1]), D3(B.axis[2])};
  const D3 t = D3(B.center) - D3(A.center);
  auto separated = [&](const D3& L) {
    double ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += A.half[i] * std::abs(glm::dot(a[i], L));
      rb += B.half[i] * std::abs(glm::dot(b[i], L));
    }
    return std::abs(glm::dot(t, L)) >= ra + rb;
  };
  for (int i = 0; i < 3; ++i) {
    if (separated(a[i]) || separated(b[i])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const D3 L = glm::cross(a[i], b[j]);
      if (glm::dot(L, L) < 1e-12) continue;  // parallel edges: the face axes decide
      if (separated(L)) return false;
    }
  }
  return true;
}

bool BoxSphere(const WorldShape& box, const WorldShape& sphere) {
  const D3 rel = D3(sphere.center) - D3(box.center);
  D3 closest(0.0);
  for (int i = 0; i < 3; ++i) {
    const D3 a(box.axis[i]);
    const double h = box.half[i];
    closest += a * std::clamp(glm::dot(rel, a), -h, h);
  }
  const D3 gap = rel - closest;
  const double r = sphere.radius;
  return glm::dot(gap, gap) < r * r;
}

bool Overlap(const WorldShape& x, const WorldShape& y) {
  if (!x.valid || !y.valid) return false;
  if (x.sphere && y.sphere) {
    const D3 gap = D3(y.center) - D3(x.center);
    const double r = double(x.radius) + double(y.radius);
    return glm::dot(gap, gap) < r * r;
  }
  if (x.sphere) return BoxSphere(y, x);
  if (y.sphere) return BoxSphere(x, y);
  return BoxBox(x, y);
}

// Tree insertions in one sync from which on they are scrambled (Sync).
constexpr std::size_t kScrambledBatch = 16;

// Reorders `v` by a fixed stride prime to its length: neighbours in `v` land far apart.
void Scramble(std::vector<int>& v) {
  const std::size_t n = v.size();
  std::size_t stride = 37;
  while (std::gcd(stride, n) != 1) ++stride;
  std::vector<int> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = v[(i * stride) % n];
  v.swap(out);
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool CastableRay(Vec3 origin, Vec3 direction, float maxDistance) {
  return Finite(origin) && Finite(direction) && Normalize(direction) != vec3::zero && maxDistance >= 0;
}

}  // namespace

struct PhysicsWorld::Impl {
  std::vector<Entry> entries;
  std::vector<int> freeSlots;
  std::vector<int> dirty;
  std::size_t members = 0;
  std::uint64_t nextOrder = 1;
  btDbvt tree;
  btAlignedObjectArray<const btDbvtNode*> stack;
  std::vector<int> candidates;
  std::vector<Found> found;

  struct Contact {
    std::uint64_t lo, hi;  // join orders of the two colliders, lo < hi
    Handle<Collider> a, b;  // a has order lo
  };
  std::vector<Contact> contacts;  // sorted by (lo, hi)
  int triggersOn = 0;             // members that are switched on and are triggers

  // Keeps triggersOn up to date after a change of the entry's filter or its collider's fields.
  void Recount(int slot) {
    Entry& e = entries[slot];
    const bool now = e.collider && e.on && e.collider->IsTrigger();
    if (now == e.countedTrigger) return;
    triggersOn += now ? 1 : -1;
    e.countedTrigger = now;
  }

  // Lists a switched-on entry for the next Sync (its shape to recompute, its leaf to place).
  void List(int slot) {
    Entry& e = entries[slot];
    if (e.on && !e.queued) {
      e.queued = true;
      dirty.push_back(slot);
    }
  }

  void Queue(int slot) {
    entries[slot].dirty = true;
    List(slot);
  }

  // Puts a synced entry's tight box into the tree, or keeps its tree box while that still holds
  // it. One switched on outside its old box gets its tight box; one that left its box while on
  // is moving, and gets a fattened one.
  void PlaceLeaf(int slot) {
    Entry& e = entries[slot];
    const bool switchedOn = e.switchedOn;
    e.switchedOn = false;
    if (!e.leaf) {
      e.leaf = tree.insert(e.tight, SlotData(slot));
      return;
    }
    if (e.leaf->volume.Contain(e.tight)) return;
    if (switchedOn) {
      btDbvtVolume tight = e.tight;
      tree.update(e.leaf, tight);
      return;
    }
    // A fatter box only adds candidates; the exact tests decide.
    const btVector3 size = e.tight.Maxs() - e.tight.Mins();
    const btScalar grow = kTreeBoxGrowth * std::max({size.x(), size.y(), size.z()});
    btDbvtVolume fat = btDbvtVolume::FromMM(e.tight.Mins() - btVector3(grow, grow, grow),
                                            e.tight.Maxs() + btVector3(grow, grow, grow));
    tree.update(e.leaf, fat);
  }

  void Recompute(int slot) {
    Entry& e = entries[slot];
    Collider& c = *e.collider;
    Node& n = *e.node;
    const Vec3 pos = n.Position();
    const Quat rot = n.Rotation();
    const Vec3 scale = n.LossyScale();
    e.trigger = c.IsTrigger();
    e.dirty = false;

    WorldShape& s = e.shape;
    s.center = pos + rot * (scale * c.Center());
    Vec3 lo, hi;
    if (c.GetShape() == Collider::Shape::Sphere) {
      const Vec3 as = glm::abs(scale);
      s.sphere = true;
      s.radius = std::abs(static_cast<SphereCollider&>(c).Radius()) * std::max({as.x, as.y, as.z});
      lo = s.center - Vec3(s.radius);
      hi = s.center + Vec3(s.radius);
    } else {
      s.sphere = false;
      s.axis[0] = rot * vec3::right;
      s.axis[1] = rot * vec3::up;
      s.axis[2] = rot * vec3::forward;
      s.half = glm::abs(static_cast<BoxCollider&>(c).Size() * 0.5f * scale);
      Vec3 ext(0);
      for (int i = 0; i < 3; ++i) ext += glm::abs(s.axis[i]) * s.half[i];
      lo = s.center - ext;
      hi = s.center + ext;
    }
    s.valid = Finite(lo) && Finite(hi);
    if (!s.valid) lo = hi = Vec3(0);
    // Pad for the float arithmetic of the tree's ray-versus-box stage.
    const float big = std::max({std::abs(lo.x), std::abs(lo.y), std::abs(lo.z), std::abs(hi.x),
                                std::abs(hi.y), std::abs(hi.z)});
    const Vec3 pad(1e-4f * (1.0f + big));
    lo -= pad;
    hi += pad;
    e.tight = btDbvtVolume::FromMM(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z));
  }

  // Only colliders whose node (or an ancestor) moved since their shape was computed are
  // recomputed: their nodes tell them (TransformListener), and they queue themselves here, as
  // do colliders switched on (whose leaves are placed here).
  void Sync() {
    // Bullet inserts a leaf by walking down towards the nearest child and never rebalances, so a
    // batch of neighbours inserted in order (a layout's cells, row by row) grows long chains that
    // every ray near them walks. Taken in a scrambled order, the same batch makes a shallow tree
    // (rays through a block's cells on a side walked half as many tree nodes).
    if (dirty.size() >= kScrambledBatch) Scramble(dirty);
    for (int slot : dirty) {
      Entry& e = entries[slot];
      e.queued = false;
      if (!e.collider || !e.on) continue;
      if (e.dirty) Recompute(slot);
      PlaceLeaf(slot);
    }
    dirty.clear();
  }

  void Test(int slot, const D3& o, const D3& d, double maxT, int mask, bool hitTriggers) {
    const Entry& e = entries[slot];
    if (!e.collider || !e.on || !e.shape.valid) return;
    if (e.trigger && !hitTriggers) return;
    // The layer is read from the node on every query: layer changes need no notice. It is the
    // cheaper test, so it goes first.
    if (!LayerMask::Contains(mask, e.node->Layer())) return;
    double t;
    Vec3 normal;
    const bool hit = e.shape.sphere ? RaySphere(o, d, maxT, e.shape, t, normal)
                                    : RayBox(o, d, maxT, e.shape, t, normal);
    if (hit) found.push_back({e.order, slot, t, normal});
  }

  void Cast(Vec3 origin, Vec3 dir, float maxDistance, int mask, bool hitTriggers, bool bruteForce) {
    found.clear();
    const D3 o(origin);
    const D3 d = glm::normalize(D3(dir));
    const double maxT = maxDistance;
    if (bruteForce) {
      for (std::size_t i = 0; i < entries.size(); ++i) Test(static_cast<int>(i), o, d, maxT, mask, hitTriggers);
      return;
    }
    if (tree.empty()) return;
    const Vec3 u(d);
    btVector3 inv;
    for (int i = 0; i < 3; ++i) inv[i] = u[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0f / u[i]);
    unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
    const btScalar lambdaMax =
        std::isinf(maxDistance) ? btScalar(BT_LARGE_FLOAT) : btScalar(maxDistance * 1.00001f + 1e-4f);
    const btVector3 from(origin.x, origin.y, origin.z);
    const btVector3 zero(0, 0, 0);
    candidates.clear();
    CollectLeaves collect;
    collect.out = &candidates;
    tree.rayTestInternal(tree.m_root, from, from, inv, signs, lambdaMax, zero, zero, stack, collect);
    for (int slot : candidates) Test(slot, o, d, maxT, mask, hitTriggers);
  }

  std::vector<RaycastHit> Hits(Vec3 origin, Vec3 dir, bool reverse) {
    std::sort(found.begin(), found.end(), [reverse](const Found& x, const Found& y) {
      return reverse ? x.order > y.order : x.order < y.order;
    });
    const D3 o(origin);
    const D3 d = glm::normalize(D3(dir));
    std::vector<RaycastHit> out;
    out.reserve(found.size());
    for (const Found& f : found) {
      const Entry& e = entries[f.slot];
      out.push_back({e.collider, e.node, static_cast<float>(f.t), Vec3(o + d * f.t), f.normal});
    }
    return out;
  }
};

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Colliders still around (none in a normal shutdown) forget this world.
  for (Entry& e : impl_->entries) {
    if (!e.collider) continue;
    e.collider->physics_ = nullptr;
    e.collider->slot_ = -1;
  }
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, int layerMask) {
  if (!CastableRay(origin, direction, maxDistance)) return {};
  impl_->Sync();
  impl_->Cast(origin, direction, maxDistance, layerMask, queriesHitTriggers, false);
  return impl_->Hits(origin, direction, reverseOrder_);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAllBruteForce(Vec3 origin, Vec3 direction, float maxDistance,
                                                           int layerMask) {
  if (!CastableRay(origin, direction, maxDistance)) return {};
  impl_->Sync();
  impl_->Cast(origin, direction, maxDistance, layerMask, queriesHitTriggers, true);
  return impl_->Hits(origin, direction, reverseOrder_);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  const std::vector<RaycastHit> hits = RaycastAll(origin, direction, maxDistance, layerMask);
  const RaycastHit* best = nullptr;
  for (const RaycastHit& h : hits) {
    if (!best || h.distance < best->distance) best = &h;
  }
  if (!best) return false;
  hit = *best;
  return true;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

std::size_t PhysicsWorld::ColliderCount() const { return impl_->members; }

void PhysicsWorld::Join(Collider& c) {
  if (c.physics_) return;
  Impl& m = *impl_;
  int slot;
  if (!m.freeSlots.empty()) {
    slot = m.freeSlots.back();
    m.freeSlots.pop_back();
  } else {
    slot = static_cast<int>(m.entries.size());
    m.entries.emplace_back();
  }
  Entry& e = m.entries[slot];
  e = Entry{};
  e.collider = &c;
  e.node = c.GetNode();
  e.order = m.nextOrder++;
  c.physics_ = this;
  c.slot_ = slot;
  e.node->AddTransformListener(&c);
  ++m.members;
}

void PhysicsWorld::SetFilter(Collider& c, bool on) {
  if (c.physics_ != this) return;
  Entry& e = impl_->entries[c.slot_];
  if (e.on == on) return;
  e.on = on;
  impl_->Recount(c.slot_);
  // Switched on: the next sync recomputes the shape only when the node moved (or the collider
  // changed) while it was off, and moves its leaf only when it is not where it was.
  if (on) {
    e.switchedOn = true;
    impl_->List(c.slot_);
  }
}

void PhysicsWorld::MarkDirty(Collider& c) {
  if (c.physics_ != this) return;
  impl_->Queue(c.slot_);
  impl_->Recount(c.slot_);  // the trigger switch may be what changed
}

void PhysicsWorld::Remove(Collider& c) {
  if (c.physics_ != this) return;
  Impl& m = *impl_;
  Entry& e = m.entries[c.slot_];
  if (e.node) e.node->RemoveTransformListener(&c);
  if (e.leaf) m.tree.remove(e.leaf);
  if (e.countedTrigger) --m.triggersOn;
  // The slot may still be listed as dirty; whoever reuses it starts dirty anyway.
  e = Entry{};
  m.freeSlots.push_back(c.slot_);
  c.physics_ = nullptr;
  c.slot_ = -1;
  --m.members;
}

void PhysicsWorld::OnFixedStep() {
  Impl& m = *impl_;
  // Without a trigger there is nothing to touch: moved shapes wait for the next query.
  if (m.triggersOn == 0 && m.contacts.empty()) return;
  m.Sync();

  struct Pair {
    std::uint64_t lo, hi;
    int a, b;  // slots; a has order lo
  };
  std::vector<Pair> now;
  CollectLeaves collect;
  collect.out = &m.candidates;
  for (std::size_t i = 0; i < m.entries.size(); ++i) {
    const Entry& e = m.entries[i];
    if (!e.collider || !e.on || !e.trigger || !e.shape.valid || !e.leaf) continue;
    m.candidates.clear();
    m.tree.collideTVNoStackAlloc(m.tree.m_root, e.leaf->volume, m.stack, collect);
    for (int slot : m.candidates) {
      if (slot == static_cast<int>(i)) continue;
      const Entry& f = m.entries[slot];
      if (!f.collider || !f.on || f.node == e.node) continue;
      if (!Overlap(e.shape, f.shape)) continue;
      if (e.order < f.order) {
        now.push_back({e.order, f.order, static_cast<int>(i), slot});
      } else {
        now.push_back({f.order, e.order, slot, static_cast<int>(i)});
      }
    }
  }
  auto key = [](const auto& p) { return std::pair(p.lo, p.hi); };
  std::sort(now.begin(), now.end(), [&](const Pair& x, const Pair& y) { return key(x) < key(y); });
  now.erase(std::unique(now.begin(), now.end(), [&](const Pair& x, const Pair& y) { return key(x) == key(y); }),
            now.end());

  std::vector<Impl::Contact> kept, started, ended;
  std::size_t i = 0, j = 0;
  while (i < m.contacts.size() || j < now.size()) {
    if (j == now.size() || (i < m.contacts.size() && key(m.contacts[i]) < key(now[j]))) {
      ended.push_back(m.contacts[i++]);
    } else if (i == m.contacts.size() || key(now[j]) < key(m.contacts[i])) {
      const Pair& p = now[j++];
      started.push_back({p.lo, p.hi, Handle<Collider>(m.entries[p.a].collider),
                         Handle<Collider>(m.entries[p.b].collider)});
      kept.push_back(started.back());
    } else {
      kept.push_back(m.contacts[i++]);
      ++j;
    }
  }
  m.contacts = std::move(kept);

  // Calls last: they may switch colliders, move nodes or cast rays, or throw.
  auto tell = [this](const Handle<Collider>& self, const Handle<Collider>& other, bool enter) {
    Collider* s = self.Get();
    if (!s || !other.Get() || !s->GetNode()->ActiveInHierarchy()) return;
    std::vector<Handle<Component>> listeners;
    for (const auto& comp : s->GetNode()->Components()) listeners.emplace_back(comp.get());
    for (const auto& h : listeners) {
      Component* c = h.Get();
      Collider* o = other.Get();
      if (!c || !o) continue;
      if (enter) {
        GuardedComponentCall(world_, *c, "OnTriggerEnter", [&] { c->OnTriggerEnter(o); });
      } else {
        GuardedComponentCall(world_, *c, "OnTriggerExit", [&] { c->OnTriggerExit(o); });
      }
    }
  };
  for (const auto& c : ended) {
    tell(c.a, c.b, false);
    tell(c.b, c.a, false);
  }
  for (const auto& c : started) {
    tell(c.a, c.b, true);
    tell(c.b, c.a, true);
  }
}

}  // namespace engine
