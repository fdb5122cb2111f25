#!/bin/sh
# Plays the client (the command after OUT) and clicks, with the X server's pointer, every
# control its script locates, in order: window_clicks.sh OUT COMMAND... Run under a virtual
# display; XDOTOOL names the input tool. Exits with the client's exit code.
out=$1
shift
: "${XDOTOOL:=xdotool}"
"$@" >"$out" 2>&1 &
pid=$!
# However long the start takes on this machine: the window comes unless the game ends first.
win=
while [ -z "$win" ] && kill -0 "$pid" 2>/dev/null; do
  win=$("$XDOTOOL" search --onlyvisible --name '^Prairie$' 2>/dev/null | head -n 1)
  [ -n "$win" ] || sleep 0.1
done
if [ -z "$win" ]; then
  echo "window_clicks: the game ended before its window appeared"
  kill "$pid" 2>/dev/null
  wait "$pid"
  cat "$out"
  exit 1
fi
clicked=0
while kill -0 "$pid" 2>/dev/null; do
  lines=$(grep -c '] locate ' "$out")
  # The clicks of the controls located since the last look reach the game together, in one
  # frame, as on a machine too busy to draw between them: the game must take them in order.
  [ "$clicked" -lt "$lines" ] && kill -STOP "$pid"
  while [ "$clicked" -lt "$lines" ]; do
    clicked=$((clicked + 1))
    line=$(grep '] locate ' "$out" | sed -n "${clicked}p")
    x=$(echo "$line" | sed -E 's/.* at (-?[0-9]+) (-?[0-9]+)$/\1/')
    y=$(echo "$line" | sed -E 's/.* at (-?[0-9]+) (-?[0-9]+)$/\2/')
    echo "window_clicks: clicking at $x $y for:$line"
    "$XDOTOOL" mousemove --window "$win" "$x" "$y" click 1
  done
  kill -CONT "$pid" 2>/dev/null
  sleep 0.1
done
wait "$pid"
rc=$?
cat "$out"
exit "$rc"
