// Engine core costs per frame: world transforms of a large tree, waiting routines, and a frame of
// many components of which few have per-frame calls.
#include "engine/Routine.h"
#include "engine/World.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// A tree of `count` nodes: a root with 100 branches of 10 chains of 10 nodes.
Node* BuildTree(World& w, int count) {
  Node* root = w.CreateNode("root");
  int made = 1;
  while (made < count) {
    Node* branch = w.CreateNode("branch", root);
    ++made;
    Node* parent = branch;
    for (int i = 0; i < 99 && made < count; ++i, ++made) {
      Node* n = w.CreateNode("n", (i % 10 == 0) ? branch : parent);
      n->SetLocalPosition({0.1f * static_cast<float>(i), 0.5f, 0});
      n->SetLocalRotation(Euler(0, 9.0f * static_cast<float>(i), 0));
      parent = n;
    }
  }
  return root;
}

void BM_WorldTransformsAfterMovingRoot(benchmark::State& state) {
  World w;
  Node* root = BuildTree(w, 10000);
  std::vector<Node*> all;
  root->ForEachInTree(true, [&](const Node& n) {
    all.push_back(const_cast<Node*>(&n));
    return true;
  });
  float x = 0;
  for (auto _ : state) {
    x += 0.01f;
    root->SetPosition({x, 0, 0});
    Vec3 sum{0, 0, 0};
    for (Node* n : all) sum += n->Position();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = static_cast<double>(all.size());
}
BENCHMARK(BM_WorldTransformsAfterMovingRoot)->Unit(benchmark::kMicrosecond);

class Waiter : public Component {
  QT_COMPONENT(Waiter)
 public:
  int resumes = 0;
  Routine WaitLoopCO() {
    for (;;) {
      co_await WaitSeconds{1000.0};
      ++resumes;
    }
  }
};

void BM_ThousandWaitingRoutinesFrame(benchmark::State& state) {
  World w;
  for (int i = 0; i < 1000; ++i) {
    auto* c = w.CreateNode("w")->AddComponent<Waiter>();
    c->StartCoroutine(c->WaitLoopCO());
  }
  for (auto _ : state) w.Step(1.0f / 60.0f);
  state.counters["routines"] = static_cast<double>(w.Routines().RunningCount());
}
BENCHMARK(BM_ThousandWaitingRoutinesFrame)->Unit(benchmark::kMicrosecond);

// Does nothing in the frame phases (as most components of a level).
class Quiet : public Component {
  QT_COMPONENT(Quiet)
 public:
  int value = 0;
  void Start() override { ++value; }
};

class Busy : public Component {
  QT_COMPONENT(Busy)
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

// 15,000 components on 1,500 nodes, one in twenty with an Update, stepped frame by frame.
void BM_FrameOfManyMostlyQuietComponents(benchmark::State& state) {
  World w;
  int made = 0;
  for (int n = 0; n < 1500; ++n) {
    Node* node = w.CreateNode("n");
    for (int i = 0; i < 10; ++i, ++made) {
      if (made % 20 == 0) {
        node->AddComponent<Busy>();
      } else {
        node->AddComponent<Quiet>();
      }
    }
  }
  w.Step(1.0f / 60.0f);  // first frame: every Start
  for (auto _ : state) w.Step(1.0f / 60.0f);
  state.counters["components"] = made;
}
BENCHMARK(BM_FrameOfManyMostlyQuietComponents)->Unit(benchmark::kMicrosecond);

}  // namespace
