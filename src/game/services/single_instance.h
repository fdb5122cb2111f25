#pragma once
// Behaviours that live for the whole run: the first one registers itself and survives scene
// changes; a later copy (a scene holding it loaded again) marks itself and goes away at the
// end of the frame, before it has done anything.
#include "platform/core/engine.h"

namespace prairie {

// Call from awake(). Returns false for a copy, which should then do nothing more.
template <class T>
bool keep_first_instance(Handle<T>& registered, T* self) {
  T* first = registered.get();
  if (!first) {
    registered = Handle<T>(self);
    engine().keep_across_loads(self->owner());
    return true;
  }
  if (first == self) return true;
  GameObject* go = self->owner();
  // Queued rather than at once: this runs while the scene's objects are being switched on.
  engine().run_as_input([go] { engine().destroy(go); });
  return false;
}

}  // namespace prairie
