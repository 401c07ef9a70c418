// Button presses and the named actions content binds to them.
#include "engine/render/Button.h"

#include "engine/Assets.h"
#include "engine/World.h"

namespace engine {

namespace {
std::map<std::string, ButtonActions::Action, std::less<>>& ActionTable() {
  static std::map<std::string, ButtonActions::Action, std::less<>> table;
  return table;
}
std::string ActionKey(std::string_view typeName, std::string_view name) {
  return std::string(typeName) + "." + std::string(name);
}
}  // namespace

void ButtonActions::Add(std::string typeName, std::string name, Action action) {
  ActionTable()[ActionKey(typeName, name)] = std::move(action);
}

const ButtonActions::Action* ButtonActions::Find(std::string_view typeName, std::string_view name) {
  auto& table = ActionTable();
  auto it = table.find(ActionKey(typeName, name));
  return it == table.end() ? nullptr : &it->second;
}

void Button::Fields(FieldVisitor& v) {
  Field(v, "interactable", interactable);
  Field(v, "onClickTarget", onClickTarget);
  Field(v, "onClickMethod", onClickMethod);
}

bool Button::Press() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  // The press may destroy or switch off this button; keep what we need first.
  std::function<void()> code = onClick;
  if (!onClickMethod.empty()) {
    Component* target = onClickTarget.Get();
    const ButtonActions::Action* action = target ? ButtonActions::Find(target->TypeName(), onClickMethod) : nullptr;
    if (action) {
      (*action)(*target);
    } else if (World* w = GetWorld()) {
      w->Service<AssetCatalog>().WarnOnce("button \"" + transform()->Name() + "\": no action \"" + onClickMethod +
                                          "\" on " + (target ? target->TypeName() : "an empty target"));
    }
  }
  if (code) code();
  return true;
}

}  // namespace engine
