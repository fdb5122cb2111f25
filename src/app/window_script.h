#pragma once
// Script commands of the client, for scenarios that are watched or played with a real
// pointer (the README lists them):
//   input live|watch                  the window's mouse and keys play (live) or only watch
//   locate REF                        notes where a control is on screen: "REF at X Y",
//                                     window pixels from the top left, at its centre
//   await active|inactive REF SECONDS plays frames until the object is (in)active
//   await scene INDEX|NAME SECONDS    plays frames until that scene is the active one
// locate and await also work headless (locate then lays out a 1280x720 screen).
#include <glm/vec2.hpp>

namespace prairie {

class WindowScriptHost {
 public:
  virtual ~WindowScriptHost() = default;
  virtual glm::vec2 screen_size() const = 0;
  virtual void set_live_input(bool live) = 0;
};

// The window registers itself while it plays a script; null when it stops.
void set_window_script_host(WindowScriptHost* host);

}  // namespace prairie
