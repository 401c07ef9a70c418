// The marker line and its attached first segment.
#include "presentation/LineScript.h"

#include "engine/World.h"
#include "engine/render/LineRenderer.h"
#include "presentation/LinePointScript.h"

void LineScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "linePoints", linePoints);
  engine::Field(v, "line", line);
}

void LineScript::Start() {
  linePoints.clear();
  std::vector<engine::Vec3> points;
  for (LinePointScript* p : GetNode()->GetComponentsInChildren<LinePointScript>()) {
    linePoints.emplace_back(p);
    points.push_back(p->GetNode()->Position());
  }
  // A line needs a segment; with fewer markers there would be none to keep attached.
  if (points.size() < 2) return;

  engine::Node* lineNode = GetWorld()->CreateNode(LINE_NAME, GetNode());
  auto* renderer = lineNode->AddComponent<engine::LineRenderer>();
  renderer->useWorldSpace = true;
  renderer->widthInPixels = true;
  renderer->SetWidth(LINE_WIDTH);
  renderer->SetColor(engine::Color::Black());
  renderer->SetPositions(std::move(points));
  renderer->Draw();
  line = renderer;
}

void LineScript::Update() {
  engine::LineRenderer* renderer = line.Get();
  if (!renderer) return;
  for (std::size_t i = 0; i < 2 && i < linePoints.size(); ++i) {
    if (LinePointScript* p = linePoints[i].Get()) renderer->SetPosition(i, p->GetNode()->Position());
  }
  renderer->Draw();
}

void LineScript::OnDestroy() {
  if (engine::LineRenderer* renderer = line.Get()) GetWorld()->Destroy(renderer->GetNode());
}
