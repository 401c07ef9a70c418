// The body of every once-per-scene component's static Get(): the instance in the world whose
// frame is running, found among the loaded scenes on first use and cached behind a weak handle.
#pragma once

#include "engine/Object.h"
#include "engine/World.h"

namespace engine {

// The first T on an active node of World::Current()'s loaded scenes, through `cache`: the cached
// instance while it lives and belongs to that world, else a fresh search whose result (possibly
// none) is cached. nullptr when no world is current or no loaded scene holds a T.
template <class T>
T* CachedInstance(Handle<T>& cache) {
  World* world = World::Current();
  if (!world) return nullptr;
  // A cached instance of another world (an earlier test's, a replaced host's) is never handed out.
  if (!cache || cache->GetWorld() != world) cache = world->FindObjectOfType<T>();
  return cache.Get();
}

}  // namespace engine
