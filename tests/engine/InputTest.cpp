// Pointer and key edges over frames, key names, the UI hook and pointer events on colliders.
#include "engine/Input.h"

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Physics.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 30.0f;

struct PointerReading {
  bool down, held, up;
  Vec3 position;
};

// Reads the pointer and a few keys in its Update, as game components do.
class InputProbe : public Component {
  QT_COMPONENT(InputProbe)
 public:
  std::vector<PointerReading> pointer;
  std::vector<std::string> keys;  // per frame: "X:down R:held ..." for the keys watched
  std::vector<std::string>* journal = nullptr;
  void Update() override {
    Input& in = GetWorld()->Service<Input>();
    pointer.push_back({in.PointerDown(), in.PointerHeld(), in.PointerUp(), in.PointerPosition()});
    std::string line;
    for (Key k : {Key::Escape, Key::X, Key::Digit7}) {
      if (in.GetKeyDown(k)) line += std::string(KeyName(k)) + ":down ";
      if (in.GetKey(k)) line += std::string(KeyName(k)) + ":held ";
      if (in.GetKeyUp(k)) line += std::string(KeyName(k)) + ":up ";
    }
    keys.push_back(line);
    if (journal) journal->push_back("Update");
  }
};

class MouseTarget : public Component {
  QT_COMPONENT(MouseTarget)
 public:
  int downs = 0;
  std::vector<std::string>* journal = nullptr;
  MouseTarget* disableOnPress = nullptr;
  void OnMouseDown() override {
    ++downs;
    if (journal) journal->push_back("OnMouseDown");
    if (disableOnPress) disableOnPress->SetEnabled(false);
  }
};
}  // namespace

TEST(Input, PointerEdgesFollowTheRawStateFrameByFrame) {
  World w;
  InputProbe* probe = w.CreateNode("probe")->AddComponent<InputProbe>();
  ScriptedInputBackend* backend = w.Service<Input>().Scripted();
  ASSERT_NE(backend, nullptr);

  struct Frame {
    bool rawDown;
    Vec2 pos;
    bool down, held, up;
  };
  const std::vector<Frame> frames = {
      {false, {0, 0}, false, false, false},
      {true, {10, 20}, true, true, false},    // pressed this frame
      {true, {15, 25}, false, true, false},   // held, moved
      {true, {15, 25}, false, true, false},   // held, still
      {false, {30, 40}, false, false, true},  // released this frame
      {false, {30, 40}, false, false, false},
      {true, {1, 2}, true, true, false},      // a second press
      {false, {1, 2}, false, false, true},    // released in the very next frame
  };
  for (const Frame& f : frames) {
    backend->SetPointer(f.rawDown, f.pos);
    w.Step(kDt);
  }
  ASSERT_EQ(probe->pointer.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const PointerReading& r = probe->pointer[i];
    EXPECT_EQ(r.down, frames[i].down);
    EXPECT_EQ(r.held, frames[i].held);
    EXPECT_EQ(r.up, frames[i].up);
    EXPECT_EQ(r.position, Vec3(frames[i].pos, 0.0f));
  }
}

TEST(Input, KeyEdgesAreIndependentPerKey) {
  World w;
  InputProbe* probe = w.CreateNode("probe")->AddComponent<InputProbe>();
  ScriptedInputBackend* backend = w.Service<Input>().Scripted();

  backend->PressKey(Key::X);
  w.Step(kDt);
  backend->PressKey(Key::Escape);
  w.Step(kDt);
  backend->ReleaseKey(Key::X);
  backend->PressKey(Key::Digit7);
  w.Step(kDt);
  backend->ReleaseKey(Key::Escape);
  backend->ReleaseKey(Key::Digit7);
  w.Step(kDt);
  w.Step(kDt);

  EXPECT_EQ(probe->keys, (std::vector<std::string>{
                             "X:down X:held ",
                             "Escape:down Escape:held X:held ",
                             "Escape:held X:up 7:down 7:held ",
                             "Escape:up 7:up ",
                             "",
                         }));
}

TEST(Input, ResampleInTheSampleHookKeepsThePreviousFrame) {
  // A front end may fill its backend in onSampleInput, after the frame start took a record.
  World w;
  InputProbe* probe = w.CreateNode("probe")->AddComponent<InputProbe>();
  std::vector<bool> script = {false, true, true, false};
  std::size_t frame = 0;
  w.onSampleInput = [&](World& world) {
    Input& in = world.Service<Input>();
    in.Scripted()->SetPointer(script[frame++], {5, 5});
    in.Resample();
    in.Resample();  // sampling twice changes nothing
  };
  for (std::size_t i = 0; i < script.size(); ++i) w.Step(kDt);
  ASSERT_EQ(probe->pointer.size(), 4u);
  EXPECT_FALSE(probe->pointer[0].held);
  EXPECT_TRUE(probe->pointer[1].down);
  EXPECT_FALSE(probe->pointer[2].down);
  EXPECT_TRUE(probe->pointer[2].held);
  EXPECT_TRUE(probe->pointer[3].up);
}

TEST(Input, KeyNamesRoundTripAndRejectOtherSpellings) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    Key k = static_cast<Key>(i);
    auto back = KeyFromName(KeyName(k));
    ASSERT_TRUE(back.has_value()) << KeyName(k);
    EXPECT_EQ(*back, k);
  }
  EXPECT_EQ(KeyFromName("Escape"), Key::Escape);
  EXPECT_EQ(KeyFromName("X"), Key::X);
  EXPECT_EQ(KeyFromName("7"), Key::Digit7);
  for (const char* bad : {"", "Esc", "escape", "x", "10", "XX", "Space"}) {
    EXPECT_FALSE(KeyFromName(bad).has_value()) << bad;
  }
}

TEST(Input, PointerOverUiAsksTheHookWithThePointerPosition) {
  World w;
  Input& in = w.Service<Input>();
  EXPECT_FALSE(in.IsPointerOverUi());
  Vec3 asked{-1, -1, -1};
  in.pointerOverUiHook = [&](Vec3 p) {
    asked = p;
    return p.x < 100;
  };
  in.Scripted()->SetPointer(false, {50, 60});
  w.Step(kDt);
  EXPECT_TRUE(in.IsPointerOverUi());
  EXPECT_EQ(asked, Vec3(50, 60, 0));
  in.Scripted()->MovePointer({500, 60});
  w.Step(kDt);
  EXPECT_FALSE(in.IsPointerOverUi());
}

TEST(Input, PointerDownReachesEnabledComponentsOfTheHitNodeOnlyOnThePressFrame) {
  World w;
  std::vector<std::string> journal;
  Node* hitNode = w.CreateNode("button");
  Node* otherNode = w.CreateNode("other");
  auto* first = hitNode->AddComponent<MouseTarget>();
  auto* second = hitNode->AddComponent<MouseTarget>();
  auto* disabled = hitNode->AddComponent<MouseTarget>();
  disabled->SetEnabled(false);
  auto* other = otherNode->AddComponent<MouseTarget>();
  // The first handler switches the second off: the walk must see that.
  auto* third = hitNode->AddComponent<MouseTarget>();
  first->journal = &journal;
  hitNode->AddComponent<InputProbe>()->journal = &journal;

  std::vector<Vec3> rays;
  Input& in = w.Service<Input>();
  in.pointerRaycastHook = [&](Vec3 screen) -> Node* {
    rays.push_back(screen);
    return screen.x < 640 ? hitNode : nullptr;
  };
  w.onPointerEvents = DispatchPointerEvents;

  auto frame = [&](bool down, Vec2 pos) {
    in.Scripted()->SetPointer(down, pos);
    w.Step(kDt);
  };
  frame(true, {100, 200});   // press on the node
  frame(true, {120, 200});   // held
  frame(false, {120, 200});  // released
  frame(true, {900, 200});   // press on nothing
  frame(false, {900, 200});
  second->disableOnPress = third;
  frame(true, {10, 10});  // second press on the node

  EXPECT_EQ(rays, (std::vector<Vec3>{{100, 200, 0}, {900, 200, 0}, {10, 10, 0}}));
  EXPECT_EQ(first->downs, 2);
  EXPECT_EQ(second->downs, 2);
  EXPECT_EQ(third->downs, 1);  // switched off by `second` before its turn in the second press
  EXPECT_EQ(disabled->downs, 0);
  EXPECT_EQ(other->downs, 0);
  // The event comes before the per-frame calls of its frame.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0], "OnMouseDown");
  EXPECT_EQ(journal[1], "Update");
}

TEST(Input, APressGoesToTheNearestColliderUnderThePointerInEitherHitOrder) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed hit order" : "join order");
    World w;
    Node* cam = w.CreateNode("Main Camera");
    cam->SetTag(Camera::kMainCameraTag);
    cam->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographic = true;
    // The far box joins the query world first, so it leads the join order.
    auto target = [&](const char* name, Vec3 at) {
      Node* n = w.CreateNode(name);
      n->SetPosition(at);
      n->AddComponent<BoxCollider>();
      return n->AddComponent<MouseTarget>();
    };
    MouseTarget* far = target("far", {0, 0, 6});
    MouseTarget* middle = target("middle", {0, 0, 3});
    MouseTarget* near = target("near", {0, 0, 0});
    MouseTarget* aside = target("aside", {4, 0, -5});
    w.Service<PhysicsWorld>().SetReverseHitOrderForTests(reverse);
    w.onPointerEvents = DispatchPointerEvents;
    Input& in = w.Service<Input>();
    const Vec2 centre{w.Service<Screen>().width / 2.0f, w.Service<Screen>().height / 2.0f};
    in.Scripted()->SetPointer(true, centre);
    w.Step(kDt);
    EXPECT_EQ(NodeUnderPointer(w, {centre.x, centre.y, 0}), near->GetNode());
    EXPECT_EQ(near->downs, 1);
    EXPECT_EQ(middle->downs + far->downs + aside->downs, 0);
  }
}
