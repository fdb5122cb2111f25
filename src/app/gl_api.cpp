/*
 * Defines the GL function pointers, null at first, and fills them in list order from SDL.
 */
#include "app/gl_api.h"

#include <SDL.h>

namespace prairie::gl {

#define PRAIRIE_GL_DEFINE(type, name) type name = nullptr;
PRAIRIE_GL_FUNCTIONS(PRAIRIE_GL_DEFINE)
#undef PRAIRIE_GL_DEFINE

bool load(const char** missing) {
// Returning at the first failure leaves the later pointers as they were, so a failed load must not
// be followed by drawing.
#define PRAIRIE_GL_LOAD(type, name)                                 \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  if (!name) {                                                      \
    if (missing) *missing = "gl" #name;                             \
    return false;                                                   \
  }
  PRAIRIE_GL_FUNCTIONS(PRAIRIE_GL_LOAD)
#undef PRAIRIE_GL_LOAD
  return true;
}

}  // namespace prairie::gl
