#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test with CTest.
# With --sanitize, builds and tests an address + undefined-behaviour sanitizer build instead.
# With --builds, compiles (without linking or testing) the two other ways to build: the
# README's by-hand command (one file at a time) and one without the precompiled header, where
# every header is also compiled on its own; a file that misses an include fails there.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
jobs="$(nproc)"
if [ "${1:-}" = "--builds" ]; then
  compile_all() {  # every object file of the build folder $1; the links are the tested build's
    local objects
    objects="$(ninja -C "$1" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p')"
    # shellcheck disable=SC2086  # one word a file
    ninja -C "$1" -j "$jobs" $objects
  }
  cmake -S "$top" -B "$top/build-by-hand" -G Ninja >/dev/null
  compile_all "$top/build-by-hand"
  cmake -S "$top" -B "$top/build-no-pch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAIRIE_PCH=OFF \
    -DPRAIRIE_CHECK_HEADERS=ON >/dev/null
  compile_all "$top/build-no-pch"
  exit 0
fi
if [ "${1:-}" = "--sanitize" ]; then
  dir="$top/build-asan"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPRAIRIE_SANITIZE=ON -DPRAIRIE_BENCH=OFF -DPRAIRIE_BATCH_SIZE=8 >/dev/null
else
  dir="$top/build"
  # Optimised, without debug info (the tests do not need it), and compiled a few files at a
  # time: together these cut the build to a third.
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAIRIE_BATCH_SIZE=8 >/dev/null
fi
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
