// A pressable interface control. Press() runs its bound action when the button is interactable
// and enabled on an active node; otherwise nothing happens.
//
// Two ways to bind the action, both run on a press (the content binding first):
//   - content: onClickTarget (a component) and onClickMethod (an action name registered for that
//     component's type with ButtonActions::Register), so scene files can bind presses;
//   - code: the onClick function.
#pragma once

#include "engine/Component.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class Button final : public Component {
  QT_COMPONENT(Button)
 public:
  bool interactable = true;
  Handle<Component> onClickTarget;
  std::string onClickMethod;
  std::function<void()> onClick;

  // "interactable", "onClickTarget", "onClickMethod".
  void Fields(FieldVisitor& v) override;

  bool IsInteractable() const { return interactable; }
  void SetInteractable(bool on) { interactable = on; }
  // Runs the bound action; true when the button took the press. A content binding that names no
  // registered action is reported once through the asset catalogue's warnings.
  bool Press();
};

// Actions that content can bind to a button by name, per component type. Register once at
// start-up, next to the component's registration:
//     ButtonActions::Register<MenuButton>("ToggleMenu", &MenuButton::ToggleMenu);
class ButtonActions {
 public:
  using Action = std::function<void(Component&)>;

  // `fn` is a member function of T (or of a base) taking no arguments, or any callable taking T&.
  template <class T, class Fn>
  static void Register(std::string name, Fn fn) {
    Add(T::kTypeName, std::move(name), [fn](Component& c) { std::invoke(fn, static_cast<T&>(c)); });
  }
  static void Add(std::string typeName, std::string name, Action action);
  // The action `name` of the component's type, or nullptr.
  static const Action* Find(std::string_view typeName, std::string_view name);
};

}  // namespace engine
