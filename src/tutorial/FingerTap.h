// The tap animation and the quick hide that both tutorial fingers share.
//
// A finger is a node turned towards the level camera (local Euler angles (26.671, 45, 0), the
// camera's own turn) with its sprite renderer on it or below it. A tap fades the sprite in, tips
// the node forward and back, fades it out and waits; the hide stops a finger at once. Both work
// on the node and the renderer they are given and hold them weakly, so a finger destroyed during
// a tap ends it quietly.
#pragma once

#include "engine/Math.h"
#include "engine/Tween.h"

namespace engine {
class Node;
class SpriteRenderer;
}  // namespace engine

namespace fingertap {

// The rest pose of a finger (local Euler degrees) and the pose it tips to at the bottom of a tap.
inline const engine::Vec3 kRestEuler{26.671f, 45.0f, 0.0f};
inline const engine::Vec3 kPressedEuler{50.0f, 45.0f, 0.0f};

// The legs of a tap, seconds: fade in (sine-in), tip forward, tip back, fade out (sine-out), then
// the pause (a fade that stays at alpha 0). 4.1 s in all.
inline constexpr float kFadeInTime = 0.15f;
inline constexpr float kPressTime = 0.3f;
inline constexpr float kReleaseTime = 0.5f;
inline constexpr float kFadeOutTime = 0.15f;
inline constexpr float kPauseTime = 3.0f;
inline constexpr float kTapTime = kFadeInTime + kPressTime + kReleaseTime + kFadeOutTime + kPauseTime;
// The hide: a fade to alpha 0 and a turn back to the rest pose, both this long.
inline constexpr float kHideTime = 0.2f;

// Starts one tap of `node` and `sprite` after `delay` seconds; `onComplete` runs when its pause
// has ended. The sequence has no target: killing the node's or the sprite's tweens leaves it
// running, so the tap always reaches its end and `onComplete`. Turns go the short way per Euler
// component, with the default (quadratic-out) ease. A null sprite leaves the fades out.
engine::Sequence Tap(engine::TweenService& tweens, engine::Node* node, engine::SpriteRenderer* sprite, float delay,
                     engine::TweenCallback onComplete);

// Kills the node's and the sprite's own tweens (not completing them), then fades the sprite to
// alpha 0 and turns the node back to its rest pose, both over kHideTime.
void Hide(engine::TweenService& tweens, engine::Node* node, engine::SpriteRenderer* sprite);

}  // namespace fingertap
