#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Extra arguments go to the game.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAIRIE_BENCH=OFF >/dev/null
cmake --build "$top/build" --target prairie
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "play: there is no display here, so no game window can open."
  echo "play: to play headless, run: $top/build/prairie --headless --seconds 10"
  echo "play:   or with a script:    $top/build/prairie --headless --script tests/scenarios/boot_first_launch.txt"
  exit 0
fi
exec "$top/build/prairie" "$@"
