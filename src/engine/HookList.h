// The components that take part in one frame phase (Start, FixedUpdate, Update, LateUpdate), in
// creation order, kept by the world as components are enabled, disabled and destroyed.
//
// Walk(limit, fn) calls fn on every listed component whose creation number is below `limit`,
// in creation order, and copes with the list changing under it: a component removed before
// its turn is skipped; one added after the walk's position (and below the limit) is visited;
// one added before it is not. Removal leaves a hole that Compact (never during a walk) closes.
#pragma once

#include "engine/Assert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

class HookList {
 public:
  // `seq`: the component's creation number in its world, fixed for its life.
  void Add(Component* c, std::uint64_t seq) {
    auto it = Find(seq);
    if (it != items_.end() && it->seq == seq) {
      it->c = c;  // back in its old place
      return;
    }
    const std::size_t at = static_cast<std::size_t>(it - items_.begin());
    items_.insert(it, Entry{seq, c});
    if (walking_ && at < cursor_) ++cursor_;  // before the walk's position: already passed
  }
  void Remove(std::uint64_t seq) {
    auto it = Find(seq);
    if (it == items_.end() || it->seq != seq || !it->c) return;
    it->c = nullptr;
    holes_ = true;
  }

  template <class Fn>
  void Walk(std::uint64_t limit, Fn&& fn) {
    if (!QT_ASSERT(!walking_, "HookList::Walk: the same phase is already running")) return;
    walking_ = true;
    cursor_ = 0;
    while (cursor_ < items_.size()) {
      const Entry e = items_[cursor_];
      if (e.seq >= limit) break;  // the rest came into being after the phase began
      ++cursor_;
      if (e.c) fn(*e.c);
    }
    walking_ = false;
  }

  void Compact() {
    if (!holes_ || walking_) return;
    std::erase_if(items_, [](const Entry& e) { return e.c == nullptr; });
    holes_ = false;
  }
  std::size_t Size() const { return items_.size(); }

 private:
  struct Entry {
    std::uint64_t seq;
    Component* c;  // nullptr: removed, hole until compacted
  };
  std::vector<Entry>::iterator Find(std::uint64_t seq) {
    // New components have the highest numbers: look at the end first.
    if (items_.empty() || items_.back().seq < seq) return items_.end();
    return std::lower_bound(items_.begin(), items_.end(), seq,
                            [](const Entry& e, std::uint64_t s) { return e.seq < s; });
  }

  std::vector<Entry> items_;
  std::size_t cursor_ = 0;  // next entry of the running walk
  bool walking_ = false;
  bool holes_ = false;
};

}  // namespace engine
