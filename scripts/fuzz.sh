#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/: clang 16, libFuzzer with the address and undefined-behaviour
# sanitizers) in a build folder of their own, build-fuzz/, and runs each for a bounded time
# from a seed corpus of the game's content and the tests' files. Fails on any finding (a
# crash, a sanitizer report, a hang past 10 s or memory past 2 GB); the input that caused it is
# left in build-fuzz/findings/TARGET/.
#
#   bash scripts/fuzz.sh                  # every target, 30 s each (CI runs 20 s each)
#   bash scripts/fuzz.sh --seconds 600 fuzz_scene fuzz_png
#
# What a run finds is kept in build-fuzz/corpus/TARGET/ and seeds the next run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=30
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(fuzz_scene fuzz_template fuzz_asset fuzz_settings fuzz_script fuzz_png fuzz_height_map fuzz_wav)
all+=(fuzz_progress fuzz_navmesh)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

bash "$top/scripts/install-deps.sh"
dir="$top/build-fuzz"
cxx="$(command -v clang++-16)"
# A build folder configured with another compiler starts over.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$cxx\$" "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRAIRIE_FUZZ=ON -DPRAIRIE_BENCH=OFF -DPRAIRIE_BATCH_SIZE=8 >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"

# Seed files of each target, from the content folder and the tests, and every input that once
# found a fault (fuzz/regressions/TARGET/), so each run replays those first.
seeds() {
  [ -d "$top/fuzz/regressions/$1" ] && find "$top/fuzz/regressions/$1" -type f
  case "$1" in
    fuzz_scene) ls "$top"/content/scenes/*.json "$top"/tests/data/content/scenes/*.json ;;
    fuzz_template) ls "$top"/content/templates/*.json "$top"/tests/data/content/templates/*.json ;;
    fuzz_asset) ls "$top"/content/data/*.json "$top"/tests/data/content/data/*.json \
                   "$top"/content/materials/*.json ;;
    fuzz_settings) ls "$top"/content/settings.json "$top"/content/build.json \
                      "$top"/tests/data/content/build.json ;;
    fuzz_script) find "$top/tests/scenarios" "$top/tests/app" "$top/fuzz/seeds/fuzz_script" -name '*.txt' ;;
    fuzz_png) find "$top/content" "$top/tests" "$top/docs" -name '*.png' -size -64k ;;
    fuzz_height_map) find "$top/content" "$top/tests" -name '*.png' -size -64k ;;
    fuzz_wav) find "$top/content" "$top/tests" -name '*.wav' ;;
    fuzz_progress) find "$top/fuzz/seeds/fuzz_progress" -type f ;;
    fuzz_navmesh) find "$top/fuzz/seeds/fuzz_navmesh" -type f ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  findings="$dir/findings/$t"
  mkdir -p "$corpus" "$findings"
  while IFS= read -r f; do cp -f "$f" "$corpus/seed-$(basename "$(dirname "$f")")-$(basename "$f")"; done < <(seeds "$t")
  dict=()
  case "$t" in fuzz_scene|fuzz_template|fuzz_asset|fuzz_settings) dict=(-dict="$top/fuzz/json.dict") ;; esac
  echo "== $t: $seconds s"
  if ! "$dir/fuzz/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" > "$dir/$t.log" 2>&1; then
    tail -n 60 "$dir/$t.log"
    failed+=("$t")
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/$t.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $dir/findings/)" >&2
  exit 1
fi
echo "no findings"
