#!/bin/sh
# Plays the client (the command after OUT) and clicks, with the X server's pointer, every
# control its script locates, in order: window_clicks.sh OUT COMMAND... Run under a virtual
# display; XDOTOOL names the input tool. Exits with the client's exit code.
out=$1
shift
: "${XDOTOOL:=xdotool}"
"$@" >"$out" 2>&1 &
pid=$!
win=$(timeout 30 "$XDOTOOL" search --sync --onlyvisible --name '^Prairie$' 2>/dev/null | head -n 1)
if [ -z "$win" ]; then
  echo "window_clicks: the game window did not appear"
  kill "$pid" 2>/dev/null
  wait "$pid"
  cat "$out"
  exit 1
fi
clicked=0
while kill -0 "$pid" 2>/dev/null; do
  lines=$(grep -c '] locate ' "$out")
  while [ "$clicked" -lt "$lines" ]; do
    clicked=$((clicked + 1))
    line=$(grep '] locate ' "$out" | sed -n "${clicked}p")
    x=$(echo "$line" | sed -E 's/.* at (-?[0-9]+) (-?[0-9]+)$/\1/')
    y=$(echo "$line" | sed -E 's/.* at (-?[0-9]+) (-?[0-9]+)$/\2/')
    echo "window_clicks: clicking at $x $y for:$line"
    "$XDOTOOL" mousemove --window "$win" "$x" "$y" click 1
  done
  sleep 0.1
done
wait "$pid"
rc=$?
cat "$out"
exit "$rc"
