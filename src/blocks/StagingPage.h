// One page of the staging area: a node whose child nodes are block groups. One page is shown at a
// time, at the world origin; the others wait at the hidden place, 20 units along (1, 1, 1).
//
// When created the page collects the blocks among its descendants and writes its index into each
// block's stagingPage. A page with an index above 0 counts as hidden from its first frame on; its
// blocks' click targets stay as they are until the container's first SwitchPage, which shows and
// hides every page (SetIsVisible). Main loop only.
#pragma once

#include "engine/Component.h"

#include <vector>

class KlocekScript;

class StagingPage : public engine::Component {
  QT_COMPONENT(StagingPage)
 public:
  // Where a hidden page stands, relative to its shown place (world units along each axis).
  static constexpr float HIDDEN_OFFSET = 20.0f;

  // Level setting: the page's number; it equals the page's position in the container's pages.
  int index = 0;
  // The page is shown. Pages with an index above 0 set it false on their first frame.
  bool isVisible = true;
  // The blocks among the page's descendants (when created).
  std::vector<engine::Handle<KlocekScript>> klocki;

  // "index", "isVisible", "klocki".
  void Fields(engine::FieldVisitor& v) override;

  void Awake() override;
  void Start() override;

  // True when none of the page's blocks waits in the staging area: all are placed or on their way
  // to a side.
  bool IsClear() const;
  // Switches the click targets of every block of the page (KlocekScript::SetTouchEnabled), then
  // records the state.
  void SetIsVisible(bool state);
  bool IsVisible() const { return isVisible; }
  // Hidden and standing at the hidden place: not sliding in or out.
  bool IsAtRestHidden() const;

  // Authoring (level tools): every page under the same parent goes to the hidden place, then this
  // page to the shown one (local positions).
  void EditThisInEditor();

  // The hidden place, HIDDEN_OFFSET along every axis.
  static engine::Vec3 HiddenPlace() { return {HIDDEN_OFFSET, HIDDEN_OFFSET, HIDDEN_OFFSET}; }
};
