// Base of every node and component, and the weak handles that refer to them.
//
// A Handle<T> never dangles: once its target is destroyed (at the end of the frame for a
// deferred destroy, at once for an immediate one) it reads as empty. Handles compare by the
// object they resolve to, so a handle to a destroyed object equals an empty handle.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared control block: outlives the object; `object` is cleared when it is destroyed.
struct ObjectLife {
  Object* object = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique within the object's world and never reused there: numbered from 1 in the order
  // objects join the world (a node when it is created, a component when it is put on a node),
  // so the same building steps give the same ids whatever other worlds did. 0 for an object
  // that belongs to no world.
  std::uint64_t InstanceId() const { return id_; }
  // True once Destroy was requested (the object still works until the end of the frame).
  bool IsDestroyPending() const { return destroyPending_; }

  const std::shared_ptr<detail::ObjectLife>& Life() const { return life_; }

 protected:
  void MarkDestroyPending() { destroyPending_ = true; }
  void SetInstanceId(std::uint64_t id) { id_ = id; }
  friend class World;
  friend class Node;

 private:
  std::shared_ptr<detail::ObjectLife> life_;
  std::uint64_t id_ = 0;
  bool destroyPending_ = false;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : ptr_(p) {
    if (p) life_ = AsObject(p)->Life();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  Handle(const Handle<U>& other) : life_(other.LifeBlock()), ptr_(other.Raw()) {}

  // The target, or nullptr when empty or destroyed.
  T* Get() const { return (life_ && life_->object) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  template <class U>
  bool operator==(const Handle<U>& o) const {
    return static_cast<const void*>(AsObjectOrNull(Get())) == static_cast<const void*>(Handle<U>::AsObjectOrNull(o.Get()));
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* p) const { return Get() == p; }

  const std::shared_ptr<detail::ObjectLife>& LifeBlock() const { return life_; }
  T* Raw() const { return ptr_; }

  static const Object* AsObjectOrNull(const T* p) { return p ? AsObject(p) : nullptr; }

 private:
  static const Object* AsObject(const T* p) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return static_cast<const Object*>(p);
    } else {
      return dynamic_cast<const Object*>(p);  // interfaces implemented by components
    }
  }
  std::shared_ptr<detail::ObjectLife> life_;
  T* ptr_ = nullptr;
};

template <class T>
Handle<T> MakeHandle(T* p) {
  return Handle<T>(p);
}

}  // namespace engine
