// Level icon faces: locked, open or completed, and the press handed to the level-select root.
#include "ui/LevelIconButton.h"

#include "engine/LevelList.h"
#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"
#include "flow/LoadLevelInitScript.h"

namespace {
// ApplyLook turns the answer of CurrentLook into the tile colour, the number, the lock and the
// check. It runs on enable and again in each LateUpdate, and no look is stored between runs. Press
// asks CurrentLook once more before it hands the icon to the level-select root.
constexpr const char* kNumberName = "Number";
constexpr const char* kLockName = "Lock";
constexpr const char* kCheckName = "Check";
}  // namespace

void LevelIconButton::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "lockedColor", lockedColor);
  engine::Field(v, "openColor", openColor);
  engine::Field(v, "completedColor", completedColor);
  engine::Field(v, "lockedTextColor", lockedTextColor);
  engine::Field(v, "openTextColor", openTextColor);
  engine::Field(v, "completedTextColor", completedTextColor);
}

engine::LevelIcon* LevelIconButton::Icon() const { return GetComponent<engine::LevelIcon>(); }

LevelIconButton::Look LevelIconButton::CurrentLook() const {
  engine::LevelIcon* icon = Icon();
  // A node without a LevelIcon counts as locked, so its tile is drawn locked and its button takes
  // no presses.
  if (!icon) return Look::Locked;
  // The list is read directly so a look never lags behind the icon's own refresh.
  icon->Refresh();
  // Locked is tested first and wins: an icon flagged both locked and completed gets the Locked
  // look and shows no check.
  if (icon->locked) return Look::Locked;
  return icon->completed ? Look::Completed : Look::Open;
}

void LevelIconButton::ApplyLook() {
  const Look look = CurrentLook();
  const engine::Color tile = look == Look::Locked ? lockedColor : look == Look::Open ? openColor : completedColor;
  const engine::Color text =
      look == Look::Locked ? lockedTextColor : look == Look::Open ? openTextColor : completedTextColor;
  if (auto* image = GetComponent<engine::Image>()) image->color = tile;
  if (auto* button = GetComponent<engine::Button>()) button->SetInteractable(look != Look::Locked);
  engine::Node* node = GetNode();
  if (engine::Node* number = node->FindChild(kNumberName)) {
    // A locked level shows its lock in place of its number.
    number->SetActive(look != Look::Locked);
    if (auto* label = number->GetComponent<engine::Text>()) label->color = text;
  }
  if (engine::Node* lock = node->FindChild(kLockName)) {
    lock->SetActive(look == Look::Locked);
    // The lock shares the number's colour, so while it is visible it is drawn in lockedTextColor.
    if (auto* image = lock->GetComponent<engine::Image>()) image->color = text;
  }
  if (engine::Node* check = node->FindChild(kCheckName)) check->SetActive(look == Look::Completed);
}

void LevelIconButton::Press() {
  engine::LevelIcon* icon = Icon();
  // CurrentLook refreshes the flags again, so the press is judged by the level list as it stands
  // now, not by the face last drawn.
  if (!icon || CurrentLook() == Look::Locked) return;
  if (LoadLevelInitScript* menu = LoadLevelInitScript::Get()) menu->HandleLevelLoad(*icon);
}
