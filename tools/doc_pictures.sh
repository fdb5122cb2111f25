#!/usr/bin/env bash
# Takes the pictures of docs/ from the scripts that lead to them, in the window under a virtual
# display with Mesa's software renderer at 1280x720, each from a data directory of its own:
#
#   bash tools/doc_pictures.sh [NAME...]    # from a built tree (build/prairie); all without names
#
# A picture named like a window test (tests/app/shots/NAME.check, its first value line the
# seconds of play) is that test's picture, taken from its script (NAME.txt, when it has one);
# without names, those whose picture is in docs/ already.
# The others come from the scripts listed below. PRAIRIE_EXE names another client.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${PRAIRIE_EXE:-build/prairie}

# Pictures no window test takes: NAME SCRIPT SECONDS.
others=(
  "ride tools/doc_shots/ride.txt 4"
  "bottle_shatter tools/doc_shots/bottle_shatter.txt 1.4"
  "story_town tools/doc_shots/story_town.txt 3"
  "story_cutscene tools/doc_shots/story_cutscene.txt 5.5"
  "story_complete tools/doc_shots/story_complete.txt 2.5"
  "creatures_gunfight tools/doc_shots/creatures_gunfight.txt 5.2"
  "mission_bomb_rain tools/mission_shots/bomb_in_the_rain.txt 3"
  "mission_hostages tools/mission_shots/hostage_rescue.txt 4.5"
  "mission_barrels_open tests/app/shots/mission_barrels_open.txt 5"
  "darts_range tools/doc_shots/darts_range.txt 1.6"
  "level_selection tools/doc_shots/level_selection.txt 1"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

take() {
  local name=$1 script=$2 seconds=$3
  mkdir -p "$work/$name/data" "$work/$name/config"
  local args=(--data-dir "$work/$name/data" --content content --resolution 1280x720 --windowed)
  [[ -n $script ]] && args+=(--script "$script")
  if ! XDG_CONFIG_HOME="$work/$name/config" LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    sh cmake/virtual_display.sh "$exe" "${args[@]}" \
    --screenshot-after "$seconds" "docs/$name.png" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log" >&2
    echo "doc_pictures.sh: docs/$name.png: the client failed" >&2
    exit 1
  fi
  echo "docs/$name.png: $seconds s of ${script:-the first launch}"
}

wanted() {
  local n
  for n in "${names[@]}"; do [[ $n == "$1" ]] && return 0; done
  return 1
}

names=("$@")
for check in tests/app/shots/*.check; do
  name=$(basename "$check" .check)
  if [[ ${#names[@]} -gt 0 ]]; then
    wanted "$name" || continue
  else
    [[ -f docs/$name.png ]] || continue
  fi
  seconds=$(grep -v '^#' "$check" | head -n 1)
  script=tests/app/shots/$name.txt
  [[ -f $script ]] || script=
  take "$name" "$script" "$seconds"
done
for entry in "${others[@]}"; do
  read -r name script seconds <<<"$entry"
  if [[ ${#names[@]} -gt 0 ]] && ! wanted "$name"; then continue; fi
  take "$name" "$script" "$seconds"
done
