// Object identity and the control block that handles observe.
#include "engine/Object.h"

namespace engine {

Object::Object() : life_(std::make_shared<detail::ObjectLife>()) { life_->object = this; }

Object::~Object() { life_->object = nullptr; }

}  // namespace engine
