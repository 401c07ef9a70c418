// Pointer rays against the screen overlays: where interface elements lie on screen and which
// of them a screen point touches.
//
// Screen points are pixels from the bottom-left corner of a screen of `screenSize` pixels (the
// camera's screen convention). Elements are laid out from their outermost Canvas down through
// the UiRect of every node on the way (a node without a UiRect passes its parent's rectangle
// on); each node's local x/y scale scales its rectangle about its pivot. Rotations are ignored.
#pragma once

#include "engine/Math.h"

#include <optional>
#include <vector>

namespace engine {

class Button;
class Canvas;
class Graphic;
class Node;
class World;

struct ScreenRect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
  Vec2 Size() const { return max - min; }
  // Edges included.
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// The node's rectangle on screen, or nothing when the node is under no Canvas.
std::optional<ScreenRect> ScreenRectOf(const Node& node, Vec2 screenSize);

// The outermost Canvas above (or on) the node, or nullptr.
Canvas* RootCanvasOf(const Node& node);

// Every element the point touches, topmost first: images and text labels that catch rays
// (raycastTarget), enabled on active nodes, under a root canvas whose Canvas components are all
// enabled. Higher canvas sortingOrder is on top; inside a canvas later elements (in tree order)
// are on top. Transparent elements still catch rays.
std::vector<Graphic*> RaycastUi(World& world, Vec2 screenPoint, Vec2 screenSize);

// The pointer is over an interface element.
bool IsPointOverUi(World& world, Vec2 screenPoint, Vec2 screenSize);

// The button that a press at the point goes to: the first Button on the topmost element's node
// or its ancestors; nullptr when the topmost element belongs to no button, or nothing is hit.
Button* ButtonAt(World& world, Vec2 screenPoint, Vec2 screenSize);

}  // namespace engine
