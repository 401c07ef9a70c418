// The one declaration of a component's fields. Loading scenes and prefabs, copying templates,
// state dumps and inspectors all walk a component through Fields(visitor).
//
// A component writes, in its Fields():
//     Field(v, "rotationAngle", rotationAngle);
//     Field(v, "sides", sides);            // std::vector<Handle<SideScript>>
//     Field(v, "facing", facing);          // an enumeration with EnumTraits
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Node;
class Component;

// Names of an enumeration's values, for files and dumps. Specialise EnumTraits<E> with
//   static std::span<const EnumEntry> Entries();
struct EnumEntry {
  int value;
  const char* name;
};
template <class E>
struct EnumTraits;  // no generic definition: an enum field needs its traits

struct EnumEntries {
  const EnumEntry* data = nullptr;
  std::size_t size = 0;
  const char* NameOf(int value) const;
  // False when no entry has this name.
  bool ValueOf(std::string_view name, int& value) const;
};

// A reference field: a node or a component (of a given type) somewhere in the loaded content.
class RefSlot {
 public:
  virtual ~RefSlot() = default;
  virtual Object* GetObject() const = 0;
  // Stores `o` when it has the slot's type (nullptr clears); false when the type does not fit.
  virtual bool SetObject(Object* o) = 0;
  // True for node references, false for component references.
  virtual bool IsNodeRef() const = 0;
  // "Node" or the referenced type's name, for error messages.
  virtual const char* TargetKind() const = 0;
};

// A named asset (mesh, material, sprite, sound, prefab ...) by resource name.
struct AssetRef {
  std::string name;  // empty: none
  friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

// A list of any field type, walked element by element.
class ListSlot {
 public:
  virtual ~ListSlot() = default;
  virtual std::size_t Size() const = 0;
  virtual void Resize(std::size_t n) = 0;
  // Visits element i under the name "" (its index is the JSON path).
  virtual void VisitElement(class FieldVisitor& v, std::size_t i) = 0;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(const char* name, bool& v) = 0;
  virtual void Visit(const char* name, int& v) = 0;
  virtual void Visit(const char* name, float& v) = 0;
  virtual void Visit(const char* name, std::string& v) = 0;
  virtual void Visit(const char* name, Vec2& v) = 0;
  virtual void Visit(const char* name, Vec3& v) = 0;
  virtual void Visit(const char* name, Quat& v) = 0;
  virtual void Visit(const char* name, Color& v) = 0;
  virtual void VisitEnum(const char* name, int& v, const EnumEntries& entries) = 0;
  virtual void VisitRef(const char* name, RefSlot& slot) = 0;
  // `kind` names the asset family ("mesh", "material", "sprite", "sound", "prefab", ...).
  virtual void VisitAsset(const char* name, AssetRef& ref, const char* kind) = 0;
  virtual void VisitList(const char* name, ListSlot& list) = 0;
};

namespace detail {

template <class T>
class HandleSlot final : public RefSlot {
 public:
  explicit HandleSlot(Handle<T>& h) : h_(h) {}
  Object* GetObject() const override {
    T* p = h_.Get();
    return p ? const_cast<Object*>(Handle<T>::AsObjectOrNull(p)) : nullptr;
  }
  bool SetObject(Object* o) override {
    if (!o) {
      h_.Reset();
      return true;
    }
    T* p = dynamic_cast<T*>(o);
    if (!p) return false;
    h_ = Handle<T>(p);
    return true;
  }
  bool IsNodeRef() const override { return std::is_same_v<T, Node>; }
  const char* TargetKind() const override;

 private:
  Handle<T>& h_;
};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class E>
EnumEntries EntriesOf() {
  auto span = EnumTraits<E>::Entries();
  return EnumEntries{span.data(), span.size()};
}

}  // namespace detail

template <class T>
void Field(FieldVisitor& v, const char* name, T& value);

namespace detail {
template <class T>
class VectorSlot final : public ListSlot {
 public:
  explicit VectorSlot(std::vector<T>& vec) : vec_(vec) {}
  std::size_t Size() const override { return vec_.size(); }
  void Resize(std::size_t n) override { vec_.resize(n); }
  void VisitElement(FieldVisitor& v, std::size_t i) override { Field(v, "", vec_[i]); }

 private:
  std::vector<T>& vec_;
};
// std::vector<bool> has no element references.
template <>
class VectorSlot<bool> final : public ListSlot {
 public:
  explicit VectorSlot(std::vector<bool>& vec) : vec_(vec) {}
  std::size_t Size() const override { return vec_.size(); }
  void Resize(std::size_t n) override { vec_.resize(n); }
  void VisitElement(FieldVisitor& v, std::size_t i) override {
    bool b = vec_[i];
    v.Visit("", b);
    vec_[i] = b;
  }

 private:
  std::vector<bool>& vec_;
};
}  // namespace detail

// Declares one field. Supported: bool, int, float, std::string, Vec2, Vec3, Quat, Color,
// enumerations with EnumTraits, Handle<Node>, Handle<any component or interface>, AssetRef
// (as a mesh unless told: use AssetField for other kinds), and std::vector of any of these.
template <class T>
void Field(FieldVisitor& v, const char* name, T& value) {
  if constexpr (std::is_enum_v<T>) {
    int i = static_cast<int>(value);
    v.VisitEnum(name, i, detail::EntriesOf<T>());
    value = static_cast<T>(i);
  } else if constexpr (detail::IsHandle<T>::value) {
    using Target = std::remove_reference_t<decltype(*value.Raw())>;
    detail::HandleSlot<Target> slot(value);
    v.VisitRef(name, slot);
  } else if constexpr (detail::IsVector<T>::value) {
    detail::VectorSlot<typename T::value_type> slot(value);
    v.VisitList(name, slot);
  } else if constexpr (std::is_same_v<T, AssetRef>) {
    v.VisitAsset(name, value, "asset");
  } else {
    v.Visit(name, value);
  }
}

// An asset reference of a named kind ("mesh", "material", "sprite", "sound", "prefab").
inline void AssetField(FieldVisitor& v, const char* name, AssetRef& ref, const char* kind) {
  v.VisitAsset(name, ref, kind);
}

// Type names for messages and dumps: a class's kTypeName, else the compiler's name.
template <class T>
const char* TypeNameOf() {
  if constexpr (requires { T::kTypeName; }) {
    return T::kTypeName;
  } else {
    return typeid(T).name();
  }
}

template <class T>
const char* detail::HandleSlot<T>::TargetKind() const {
  return TypeNameOf<T>();
}

}  // namespace engine
