// Node shortcuts of the tween service: position, scale, rotation and punch tweens of a node.
//
// Every shortcut takes its node as target, so TweenService::Kill(node) reaches it, and ends
// quietly once the node is destroyed. A null node makes no tween (the handle is inactive).
// The default ease is quadratic-out, as for every tween.
#pragma once

#include "engine/Tween.h"

namespace engine {

class Node;

// World position, local position, and one axis of either (the other axes are re-read each step).
Tween TweenPosition(TweenService& tweens, Node* node, Vec3 end, float duration);
Tween TweenLocalPosition(TweenService& tweens, Node* node, Vec3 end, float duration);
Tween TweenPositionX(TweenService& tweens, Node* node, float end, float duration);
Tween TweenPositionY(TweenService& tweens, Node* node, float end, float duration);
Tween TweenPositionZ(TweenService& tweens, Node* node, float end, float duration);
Tween TweenLocalPositionX(TweenService& tweens, Node* node, float end, float duration);
Tween TweenLocalPositionY(TweenService& tweens, Node* node, float end, float duration);
Tween TweenLocalPositionZ(TweenService& tweens, Node* node, float end, float duration);

// Local scale, to a vector or to the same value on every axis.
Tween TweenLocalScale(TweenService& tweens, Node* node, Vec3 end, float duration);
Tween TweenLocalScale(TweenService& tweens, Node* node, float end, float duration);

// Rotation to Euler angles (degrees). Fast mode starts from the read-back of the rotation at
// start-up and turns each component the short way; the add modes turn by `euler` about the
// node's own axes (LocalAxisAdd) or the parent's axes (WorldAxisAdd).
Tween TweenRotation(TweenService& tweens, Node* node, Vec3 euler, float duration,
                    RotateMode mode = RotateMode::Fast);
Tween TweenLocalRotation(TweenService& tweens, Node* node, Vec3 euler, float duration,
                         RotateMode mode = RotateMode::Fast);
// Rotation to a quaternion by shortest-path slerp (ease clamped to [0, 1]).
Tween TweenRotationQuat(TweenService& tweens, Node* node, Quat end, float duration);
Tween TweenLocalRotationQuat(TweenService& tweens, Node* node, Quat end, float duration);

// Punches (see TweenService::Punch): local scale, local position, local Euler angles.
Tween PunchLocalScale(TweenService& tweens, Node* node, Vec3 punch, float duration, int vibrato = 10,
                      float elasticity = 1);
Tween PunchLocalPosition(TweenService& tweens, Node* node, Vec3 punch, float duration, int vibrato = 10,
                         float elasticity = 1);
Tween PunchLocalRotation(TweenService& tweens, Node* node, Vec3 punch, float duration, int vibrato = 10,
                         float elasticity = 1);

// A sequence whose target is `node`, so that killing the node's tweens kills the sequence too.
Sequence NodeSequence(TweenService& tweens, Node* node);

}  // namespace engine
