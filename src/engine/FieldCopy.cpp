// Field copying through the field visitor: record every value of the source, replay onto the
// destination in the same order.
#include "engine/FieldCopy.h"

#include "engine/Component.h"

#include <variant>
#include <vector>

namespace engine {

namespace {

using Value = std::variant<bool, int, float, std::string, Vec2, Vec3, Quat, Color, Object*, AssetRef, std::size_t>;

class Recorder final : public FieldVisitor {
 public:
  std::vector<Value> tape;
  void Visit(const char*, bool& v) override { tape.emplace_back(v); }
  void Visit(const char*, int& v) override { tape.emplace_back(v); }
  void Visit(const char*, float& v) override { tape.emplace_back(v); }
  void Visit(const char*, std::string& v) override { tape.emplace_back(v); }
  void Visit(const char*, Vec2& v) override { tape.emplace_back(v); }
  void Visit(const char*, Vec3& v) override { tape.emplace_back(v); }
  void Visit(const char*, Quat& v) override { tape.emplace_back(v); }
  void Visit(const char*, Color& v) override { tape.emplace_back(v); }
  void VisitEnum(const char*, int& v, const EnumEntries&) override { tape.emplace_back(v); }
  void VisitRef(const char*, RefSlot& slot) override { tape.emplace_back(slot.GetObject()); }
  void VisitAsset(const char*, AssetRef& ref, const char*) override { tape.emplace_back(ref); }
  void VisitList(const char*, ListSlot& list) override {
    tape.emplace_back(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(*this, i);
  }
};

class Player final : public FieldVisitor {
 public:
  Player(const std::vector<Value>& tape, const RefRemap& remap) : tape_(tape), remap_(remap) {}
  void Visit(const char*, bool& v) override { Take(v); }
  void Visit(const char*, int& v) override { Take(v); }
  void Visit(const char*, float& v) override { Take(v); }
  void Visit(const char*, std::string& v) override { Take(v); }
  void Visit(const char*, Vec2& v) override { Take(v); }
  void Visit(const char*, Vec3& v) override { Take(v); }
  void Visit(const char*, Quat& v) override { Take(v); }
  void Visit(const char*, Color& v) override { Take(v); }
  void VisitEnum(const char*, int& v, const EnumEntries&) override { Take(v); }
  void VisitRef(const char*, RefSlot& slot) override {
    Object* o = nullptr;
    Take(o);
    slot.SetObject(remap_ ? remap_(o) : o);
  }
  void VisitAsset(const char*, AssetRef& ref, const char*) override { Take(ref); }
  void VisitList(const char*, ListSlot& list) override {
    std::size_t n = 0;
    Take(n);
    list.Resize(n);
    for (std::size_t i = 0; i < n; ++i) list.VisitElement(*this, i);
  }

 private:
  template <class T>
  void Take(T& out) {
    if (pos_ < tape_.size()) {
      if (auto* p = std::get_if<T>(&tape_[pos_])) out = *p;
    }
    ++pos_;
  }
  const std::vector<Value>& tape_;
  const RefRemap& remap_;
  std::size_t pos_ = 0;
};

}  // namespace

void CopyFields(Component& from, Component& to, const RefRemap& remap) {
  Recorder rec;
  from.Fields(rec);
  Player play(rec.tape, remap);
  to.Fields(play);
}

}  // namespace engine
