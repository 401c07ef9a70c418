// Pointer and key input with per-frame edges, and pointer events on colliders.
#include "engine/Input.h"

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"
#include "engine/Physics.h"

#include <array>
#include <string>
#include <vector>

namespace engine {

namespace {
constexpr std::array<const char*, kKeyCount> kKeyNames = {
    "Escape", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R",      "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
};
}  // namespace

const char* KeyName(Key key) {
  auto i = static_cast<std::size_t>(key);
  return i < kKeyNames.size() ? kKeyNames[i] : "?";
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  }
  return std::nullopt;
}

Input::Input(World& world) : backend_(std::make_unique<ScriptedInputBackend>()) {
  pointerRaycastHook = [&world](Vec3 screenPoint) { return NodeUnderPointer(world, screenPoint); };
}

InputBackend& Input::SetBackend(std::unique_ptr<InputBackend> backend) {
  if (!backend) backend = std::make_unique<ScriptedInputBackend>();
  backend_ = std::move(backend);
  return *backend_;
}

void Input::OnFrameStart() {
  previous_ = current_;
  current_ = backend_->Sample();
}

void Input::Resample() { current_ = backend_->Sample(); }

bool Input::IsPointerOverUi() const { return pointerOverUiHook ? pointerOverUiHook(PointerPosition()) : false; }

Node* NodeUnderPointer(World& world, Vec3 screenPoint) {
  Camera* cam = Camera::Main(world);
  if (!cam) return nullptr;
  RaycastHit hit;
  if (!world.Service<PhysicsWorld>().Raycast(cam->ScreenPointToRay(screenPoint), hit)) return nullptr;
  return hit.node;
}

void DispatchPointerEvents(World& world) {
  Input* input = world.FindService<Input>();
  if (!input || !input->PointerDown() || !input->pointerRaycastHook) return;
  Node* hit = input->pointerRaycastHook(input->PointerPosition());
  if (!hit || !hit->ActiveInHierarchy()) return;

  // A handler may add, remove or destroy components (or the node): walk a snapshot of handles.
  std::vector<Handle<Component>> targets;
  for (auto& c : hit->Components()) targets.emplace_back(c.get());
  for (auto& h : targets) {
    Component* c = h.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    GuardedComponentCall(world, *c, "OnMouseDown", [c] { c->OnMouseDown(); });
  }
}

}  // namespace engine
