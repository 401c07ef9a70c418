// The staging area of a level split into pages: at most one per level, optional. It knows the
// pages (StagingPage, among its descendants in tree order, collected on the first frame) and the
// page that is shown. When the shown page has no block left waiting, the level controller asks it
// to turn to the next page that still holds blocks (TrySwitchToNextPage); the HUD's staging switch
// button turns pages by hand (SwitchPage). A turn slides the chosen page to the world origin and
// every other page to the hidden place, 0.3 s each. A page that rests at the hidden place is not
// drawn (its renderers are held back each frame before drawing, so a tall screen's wider view never
// shows it): it draws again from the frame its slide in starts, and a group flying home onto it
// draws until it rests. Main loop only.
#pragma once

#include "engine/Component.h"

#include <vector>

namespace engine {
class Node;
class Renderer;
}
class StagingPage;

class StagingContainer : public engine::Component {
  QT_COMPONENT(StagingContainer)
 public:
  // Seconds a page takes to slide in or out.
  static constexpr float SLIDE_TIME = 0.3f;

  // The pages in tree order (first frame).
  std::vector<engine::Handle<StagingPage>> pages;
  // Position in `pages` of the page that is shown.
  int currentPage = 0;

  // "pages", "currentPage".
  void Fields(engine::FieldVisitor& v) override;
  void Start() override;
  // Holds back the renderers of every page at rest at the hidden place, but those of nodes moved
  // by a tween (themselves or an ancestor below the page), and releases the others.
  void LateUpdate() override;

  // The container of the loaded scenes (cached), or nullptr in a level without paging.
  static StagingContainer* Get();

  // After a landing that did not finish the level: when the shown page is clear, SwitchPage and
  // the MOVE_1_SIDE cue (which plays even when every page was clear and nothing turned).
  void TrySwitchToNextPage();
  // Shows the next page after the current one that still holds blocks (wrapping round; the
  // current page itself only when every other page is clear). Does nothing when all are clear.
  void SwitchPage();
  // Advances currentPage, wrapping round, to the next page that is not clear. Meant for when some
  // page is not clear (SwitchPage checks AllStagesClear first); with every page clear it goes once
  // round and stops where it started.
  void DetectCurrentPage();
  bool AllStagesClear() const;

  // Cache of Get().
  static engine::Handle<StagingContainer> instance;

 private:
  StagingPage* PageAt(int position) const;
  // `node` or one of its ancestors below `page` is being tweened.
  bool IsMovingUnder(const engine::Node& node, const engine::Node& page) const;

  // The renderers this container holds back (only it releases them, also once they leave a page).
  std::vector<engine::Handle<engine::Renderer>> heldBack_;
};
