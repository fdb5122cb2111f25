#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test with CTest.
# With --sanitize, builds and tests an address + undefined-behaviour sanitizer build instead.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
jobs="$(nproc)"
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
