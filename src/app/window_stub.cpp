// Until the desktop client lands, the executable has no window of its own.
#include <iostream>

#include "app/options.h"

namespace prairie {

int run_window(const AppOptions&) {
  std::cerr << "prairie: this build has no game window yet.\n";
  return kNoWindow;
}

}  // namespace prairie
