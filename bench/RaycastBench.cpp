// Ray-cast costs: all-hits rays through 3,000 small boxes (tree and brute force), short rays as
// the game casts them, and re-syncing moved colliders.
#include "engine/Collider.h"
#include "engine/Physics.h"
#include "engine/World.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int kBoxes = 3000;
constexpr int kRays = 300;

// 3,000 boxes of 0.25 to 0.5 units, turned at random, in a 12-unit cube around the origin,
// and rays across it from one face of a 20-unit cube to a point on the opposite side.
struct BoxField {
  World world;
  PhysicsWorld& physics = world.Service<PhysicsWorld>();
  std::vector<Node*> nodes;
  std::vector<Ray> rays;
  std::vector<Ray> shortRays;  // 0.5 units, starting near a box

  BoxField() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> p(-6, 6), s(0.25f, 0.5f), a(0, 360), q(-10, 10);
    for (int i = 0; i < kBoxes; ++i) {
      Node* n = world.CreateNode("box");
      n->SetPosition({p(rng), p(rng), p(rng)});
      n->SetRotation(Euler(a(rng), a(rng), a(rng)));
      n->AddComponent<BoxCollider>()->SetSize({s(rng), s(rng), s(rng)});
      nodes.push_back(n);
    }
    for (int i = 0; i < kRays; ++i) {
      Vec3 from{q(rng), q(rng), -10};
      Vec3 to{q(rng) * 0.5f, q(rng) * 0.5f, 10};
      rays.push_back({from, Normalize(to - from)});
      Vec3 near = nodes[rng() % nodes.size()]->Position() + Vec3(p(rng), p(rng), p(rng)) * 0.05f;
      shortRays.push_back({near, Normalize({q(rng), q(rng), q(rng)})});
    }
    physics.SyncTransforms();
  }
};

BoxField& Field() {
  static BoxField field;
  return field;
}

void RunRays(benchmark::State& state, const std::vector<Ray>& rays, float maxDistance, bool brute) {
  BoxField& f = Field();
  std::size_t i = 0, hits = 0, casts = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ % rays.size()];
    auto result = brute ? f.physics.RaycastAllBruteForce(r.origin, r.direction, maxDistance)
                        : f.physics.RaycastAll(r.origin, r.direction, maxDistance);
    hits += result.size();
    ++casts;
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["hits_per_ray"] = static_cast<double>(hits) / static_cast<double>(casts);
}

void BM_RaycastAll_Tree(benchmark::State& state) { RunRays(state, Field().rays, kInfinity, false); }
void BM_RaycastAll_BruteForce(benchmark::State& state) { RunRays(state, Field().rays, kInfinity, true); }
void BM_ShortRay_Tree(benchmark::State& state) { RunRays(state, Field().shortRays, 0.5f, false); }
void BM_ShortRay_BruteForce(benchmark::State& state) { RunRays(state, Field().shortRays, 0.5f, true); }

// Moving 100 colliders' nodes, then bringing the query world up to date (what the next query
// pays). The second benchmark is the move alone, to subtract.
void MoveHundred(BoxField& f, float& step) {
  step = -step;
  for (int k = 0; k < 100; ++k) {
    Node* n = f.nodes[static_cast<std::size_t>(k) * 29 % f.nodes.size()];
    n->SetPosition(n->Position() + Vec3(step, 0, 0));
  }
}

void BM_Resync100Moved(benchmark::State& state) {
  BoxField& f = Field();
  float step = 0.01f;
  for (auto _ : state) {
    MoveHundred(f, step);
    f.physics.SyncTransforms();
  }
}

void BM_Move100Only(benchmark::State& state) {
  BoxField& f = Field();
  float step = 0.01f;
  for (auto _ : state) MoveHundred(f, step);
  f.physics.SyncTransforms();
}

// One node moved before each ray: the query re-checks every collider's pose first.
void BM_RaycastAll_AfterOneMove(benchmark::State& state) {
  BoxField& f = Field();
  std::size_t i = 0;
  float step = 0.01f;
  for (auto _ : state) {
    step = -step;
    f.nodes[i % f.nodes.size()]->SetPosition(f.nodes[i % f.nodes.size()]->Position() + Vec3(step, 0, 0));
    const Ray& r = f.rays[i++ % f.rays.size()];
    auto result = f.physics.RaycastAll(r.origin, r.direction);
    benchmark::DoNotOptimize(result.data());
  }
}

}  // namespace

BENCHMARK(BM_RaycastAll_Tree);
BENCHMARK(BM_RaycastAll_BruteForce);
BENCHMARK(BM_ShortRay_Tree);
BENCHMARK(BM_ShortRay_BruteForce);
BENCHMARK(BM_Resync100Moved);
BENCHMARK(BM_Move100Only);
BENCHMARK(BM_RaycastAll_AfterOneMove);
