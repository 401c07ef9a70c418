// Node shortcuts: getters and setters on a node's transform, guarded by a handle to the node.
#include "engine/TweenNode.h"

#include <stdexcept>

#include "engine/Node.h"

namespace engine {

namespace {

// The getters and setters hold a handle, not the node: should the tween outlive its node
// (for example after its target was changed), a step fails quietly instead of touching
// freed memory.
Node& Live(const Handle<Node>& h) {
  // The handle is resolved on every call, so the reference returned should be used at once and not
  // kept across steps.
  Node* n = h.Get();
  if (!n) throw std::runtime_error("node destroyed");
  return *n;
}

// Builds a matching getter and setter from two member function pointers. Each lambda captures its
// own copy of the handle, so the pair can outlive this call. Get and Set are deduced, so the
// accessors passed in must not be overloaded names.
template <class Get, class Set>
auto Vector(Handle<Node> h, Get get, Set set) {
  return std::pair{TweenGetter<Vec3>([h, get] { return (Live(h).*get)(); }),
                   TweenSetter<Vec3>([h, set](Vec3 v) { (Live(h).*set)(v); })};
}

// Tweens a single float by reading and writing one component of a position vector. The axis index
// is 0 for x, 1 for y and 2 for z, and is used unchecked; `local` picks the same space for reading
// and writing.
Tween Axis(TweenService& tw, Node* node, int axis, bool local, float end, float duration) {
  if (!node) return Tween();
  Handle<Node> h(node);
  return tw.To(
      [h, axis, local] {
        Node& n = Live(h);
        return (local ? n.LocalPosition() : n.Position())[axis];
      },
      [h, axis, local](float v) {
        Node& n = Live(h);
        // Reading the whole vector at each step lets tweens on different axes run together. If
        // another tween has just moved y to 5, an x step to 3 turns (2, 5, 0) into (3, 5, 0)
        // instead of putting back an old y.
        Vec3 p = local ? n.LocalPosition() : n.Position();
        p[axis] = v;
        local ? n.SetLocalPosition(p) : n.SetPosition(p);
      },
      end, duration, node);
}

// The accessors work in quaternions while the end is given in Euler angles, so both the angles and
// the mode go to ToRotation, which needs them to work out the turn.
Tween Rotation(TweenService& tw, Node* node, bool local, Vec3 euler, float duration, RotateMode mode) {
  if (!node) return Tween();
  Handle<Node> h(node);
  return tw.ToRotation([h, local] { return local ? Live(h).LocalRotation() : Live(h).Rotation(); },
                       [h, local](Quat q) { local ? Live(h).SetLocalRotation(q) : Live(h).SetRotation(q); },
                       euler, duration, mode, node);
}

// Uses the same accessors as Rotation, but the end is already a quaternion, so it goes through the
// general To and takes no RotateMode.
Tween RotationQuat(TweenService& tw, Node* node, bool local, Quat end, float duration) {
  if (!node) return Tween();
  Handle<Node> h(node);
  return tw.To([h, local] { return local ? Live(h).LocalRotation() : Live(h).Rotation(); },
               [h, local](Quat q) { local ? Live(h).SetLocalRotation(q) : Live(h).SetRotation(q); }, end,
               duration, node);
}

}  // namespace

Tween TweenPosition(TweenService& tw, Node* node, Vec3 end, float duration) {
  // Checked before the handle and accessors are built, so a null node returns a default Tween and
  // the service is never called.
  if (!node) return Tween();
  auto [get, set] = Vector(Handle<Node>(node), &Node::Position, &Node::SetPosition);
  // The bound names are lvalues, so without std::move the callables would be copied. The node is
  // also passed as the target; the accessors themselves reach it only through their handles.
  return tw.To(std::move(get), std::move(set), end, duration, node);
}

Tween TweenLocalPosition(TweenService& tw, Node* node, Vec3 end, float duration) {
  if (!node) return Tween();
  auto [get, set] = Vector(Handle<Node>(node), &Node::LocalPosition, &Node::SetLocalPosition);
  return tw.To(std::move(get), std::move(set), end, duration, node);
}

// The world-space axis shortcuts pass false for `local`, the ones after them true; the null check
// is left to Axis.
Tween TweenPositionX(TweenService& tw, Node* n, float end, float d) { return Axis(tw, n, 0, false, end, d); }
Tween TweenPositionY(TweenService& tw, Node* n, float end, float d) { return Axis(tw, n, 1, false, end, d); }
Tween TweenPositionZ(TweenService& tw, Node* n, float end, float d) { return Axis(tw, n, 2, false, end, d); }
Tween TweenLocalPositionX(TweenService& tw, Node* n, float end, float d) {
  return Axis(tw, n, 0, true, end, d);
}
Tween TweenLocalPositionY(TweenService& tw, Node* n, float end, float d) {
  return Axis(tw, n, 1, true, end, d);
}
Tween TweenLocalPositionZ(TweenService& tw, Node* n, float end, float d) {
  return Axis(tw, n, 2, true, end, d);
}

Tween TweenLocalScale(TweenService& tw, Node* node, Vec3 end, float duration) {
  if (!node) return Tween();
  // Scale is read and written in local space only, so there is no `local` switch as in the
  // position and rotation helpers.
  auto [get, set] = Vector(Handle<Node>(node), &Node::LocalScale, &Node::SetLocalScale);
  return tw.To(std::move(get), std::move(set), end, duration, node);
}

Tween TweenLocalScale(TweenService& tw, Node* node, float end, float duration) {
  // Picks the Vec3 overload by wrapping the number, so 2 becomes an end of (2, 2, 2). The null
  // check happens there too.
  return TweenLocalScale(tw, node, Vec3(end), duration);
}

Tween TweenRotation(TweenService& tw, Node* node, Vec3 euler, float duration, RotateMode mode) {
  // The bool selects world rotation here and local rotation in the next function; swapping it
  // would change both the value read and the one written.
  return Rotation(tw, node, false, euler, duration, mode);
}

Tween TweenLocalRotation(TweenService& tw, Node* node, Vec3 euler, float duration, RotateMode mode) {
  return Rotation(tw, node, true, euler, duration, mode);
}

Tween TweenRotationQuat(TweenService& tw, Node* node, Quat end, float duration) {
  return RotationQuat(tw, node, false, end, duration);
}

Tween TweenLocalRotationQuat(TweenService& tw, Node* node, Quat end, float duration) {
  return RotationQuat(tw, node, true, end, duration);
}

// The punch vector goes where the other shortcuts pass an end value, so it is not a scale to
// arrive at. Vibrato and elasticity are handed on unchanged.
Tween PunchLocalScale(TweenService& tw, Node* node, Vec3 punch, float duration, int vibrato,
                      float elasticity) {
  if (!node) return Tween();
  auto [get, set] = Vector(Handle<Node>(node), &Node::LocalScale, &Node::SetLocalScale);
  return tw.Punch(std::move(get), std::move(set), punch, duration, vibrato, elasticity, node);
}

Tween PunchLocalPosition(TweenService& tw, Node* node, Vec3 punch, float duration, int vibrato,
                         float elasticity) {
  if (!node) return Tween();
  auto [get, set] = Vector(Handle<Node>(node), &Node::LocalPosition, &Node::SetLocalPosition);
  return tw.Punch(std::move(get), std::move(set), punch, duration, vibrato, elasticity, node);
}

Tween PunchLocalRotation(TweenService& tw, Node* node, Vec3 punch, float duration, int vibrato,
                         float elasticity) {
  if (!node) return Tween();
  // Punches the Euler angles as a plain Vec3, so this goes through Vector like scale and position
  // and not through the quaternion accessors of Rotation.
  auto [get, set] = Vector(Handle<Node>(node), &Node::LocalEulerAngles, &Node::SetLocalEulerAngles);
  return tw.Punch(std::move(get), std::move(set), punch, duration, vibrato, elasticity, node);
}

// Only ties the sequence to the node as its target; no accessors are built, since the sequence
// itself reads and writes nothing on the node here.
Sequence NodeSequence(TweenService& tw, Node* node) { return tw.NewSequence(node); }

}  // namespace engine
