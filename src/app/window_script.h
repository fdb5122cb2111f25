#pragma once
// Script commands of the client (input, locate, await; window_script_commands.cpp registers
// them with their usage lines), for scenarios that are watched or played with a real pointer.
// locate and await also work headless (locate then lays out a 1280x720 screen). REF may also
// name a control of the window's own panels (overlay:close, consent:accept, consent:decline);
// those exist only in the window.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace prairie {

// The window's own panels over the game and their named controls, as last drawn, in window
// pixels from the top left.
struct ScreenPanels {
  struct Rect {
    glm::vec2 min{0}, max{0};
    bool contains(glm::vec2 p) const {
      return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
    }
  };
  struct Control {
    std::string name;
    Rect rect;
    bool enabled = true;
    int panel = 0;  // index into panels
  };
  struct Panel {
    std::string name;
    Rect rect;
  };
  std::vector<Panel> panels;  // in drawing order: later ones lie on top
  std::vector<Control> controls;

  const Control* find(const std::string& name) const {
    for (const Control& c : controls)
      if (c.name == name) return &c;
    return nullptr;
  }
  // The first panel drawn after panel `above` (-1: any panel) that lies over p, or -1.
  int covering(glm::vec2 p, int above) const {
    for (int i = above + 1; i < static_cast<int>(panels.size()); ++i)
      if (panels[i].rect.contains(p)) return i;
    return -1;
  }
};

class WindowScriptHost {
 public:
  virtual ~WindowScriptHost() = default;
  virtual glm::vec2 screen_size() const = 0;
  virtual void set_live_input(bool live) = 0;
  virtual const ScreenPanels& screen_panels() const = 0;
};

// The window registers itself while it plays a script; null when it stops.
void set_window_script_host(WindowScriptHost* host);

}  // namespace prairie
