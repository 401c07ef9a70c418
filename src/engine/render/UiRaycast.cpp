// Screen rectangles of interface elements and the pointer ray against them.
#include "engine/render/UiRaycast.h"

#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/UiRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

const Node* RootCanvasNode(const Node& node) {
  const Node* root = nullptr;
  for (const Node* n = &node; n; n = n->Parent()) {
    if (n->GetComponent<Canvas>()) root = n;
  }
  return root;
}

// Every Canvas from the node up to the root canvas is enabled.
bool CanvasesEnabled(const Node& node, const Node& rootCanvas) {
  for (const Node* n = &node;; n = n->Parent()) {
    for (Canvas* c : n->GetComponents<Canvas>()) {
      if (!c->Enabled()) return false;
    }
    if (n == &rootCanvas) return true;
  }
}

}  // namespace

Canvas* RootCanvasOf(const Node& node) {
  const Node* n = RootCanvasNode(node);
  return n ? n->GetComponent<Canvas>() : nullptr;
}

std::optional<ScreenRect> ScreenRectOf(const Node& node, Vec2 screenSize) {
  const Node* rootNode = RootCanvasNode(node);
  if (!rootNode) return std::nullopt;
  std::vector<const Node*> chain;  // below the root canvas, down to `node`
  for (const Node* n = &node; n != rootNode; n = n->Parent()) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());

  // A rectangle in the current frame: screen = origin + scale * local; the rectangle spans
  // [rectMin, rectMin + size] in local units.
  const Canvas* canvas = rootNode->GetComponent<Canvas>();
  float k = canvas->ScaleFactor(screenSize);
  Vec2 origin{0, 0};
  Vec2 scale{k, k};
  Vec2 rectMin{0, 0};
  Vec2 size = screenSize / k;
  for (const Node* n : chain) {
    const UiRect* r = n->GetComponent<UiRect>();
    if (!r) continue;
    Vec2 childSize = r->SizeIn(size);
    Vec2 pivotAt = rectMin + r->PivotIn(size);
    origin += scale * pivotAt;
    Vec3 s = n->LocalScale();
    scale *= Vec2(std::fabs(s.x), std::fabs(s.y));
    rectMin = -r->pivot * childSize;
    size = childSize;
  }
  Vec2 a = origin + scale * rectMin;
  Vec2 b = origin + scale * (rectMin + size);
  return ScreenRect{glm::min(a, b), glm::max(a, b)};
}

std::vector<Graphic*> RaycastUi(World& world, Vec2 screenPoint, Vec2 screenSize) {
  struct Hit {
    Graphic* graphic;
    int sortingOrder;
    std::size_t order;
  };
  std::vector<Hit> hits;
  std::vector<Graphic*> all = world.FindObjectsOfType<Graphic>();
  for (std::size_t i = 0; i < all.size(); ++i) {
    Graphic* g = all[i];
    if (!g->raycastTarget || !g->IsActiveAndEnabled()) continue;
    const Node& node = *g->GetNode();
    const Node* rootNode = RootCanvasNode(node);
    if (!rootNode || !CanvasesEnabled(node, *rootNode)) continue;
    auto rect = ScreenRectOf(node, screenSize);
    if (!rect || !rect->Contains(screenPoint)) continue;
    hits.push_back(Hit{g, rootNode->GetComponent<Canvas>()->sortingOrder, i});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    return a.order > b.order;
  });
  std::vector<Graphic*> out;
  out.reserve(hits.size());
  for (auto& h : hits) out.push_back(h.graphic);
  return out;
}

bool IsPointOverUi(World& world, Vec2 screenPoint, Vec2 screenSize) {
  return !RaycastUi(world, screenPoint, screenSize).empty();
}

Button* ButtonAt(World& world, Vec2 screenPoint, Vec2 screenSize) {
  auto hits = RaycastUi(world, screenPoint, screenSize);
  return hits.empty() ? nullptr : hits.front()->GetNode()->GetComponentInParent<Button>();
}

}  // namespace engine
