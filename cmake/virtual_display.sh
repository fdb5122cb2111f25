#!/bin/sh
# Runs a command under a virtual display of its own and exits with the command's status:
# virtual_display.sh COMMAND... (one 1280x720 screen).
# The server takes the first free display number itself and says which once it accepts
# connections, so runs started at the same moment never race for a number and nothing waits
# a fixed time. It listens on local sockets only, lets in only holders of this run's cookie,
# and never resets when its last client leaves. A display that does not start exits 125.
dir=$(mktemp -d "${TMPDIR:-/tmp}/prairie-display.XXXXXX") || exit 125
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap 'stop; exit 125' HUP INT TERM
cookie=$(mcookie) || {
  stop
  exit 125
}
# The server reads every cookie of its file, whatever display an entry names.
: >"$dir/auth"
xauth -q -f "$dir/auth" add :0 . "$cookie" >"$dir/log" 2>&1
mkfifo "$dir/ready"
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/auth" -screen 0 1280x720x24 \
  3>"$dir/ready" >>"$dir/log" 2>&1 &
server=$!
# One line with the number once it listens; nothing if it stopped first.
read -r display <"$dir/ready"
if [ -z "$display" ]; then
  echo "virtual_display: the virtual display did not start:" >&2
  tail -n 5 "$dir/log" >&2
  stop
  exit 125
fi
xauth -q -f "$dir/auth" add ":$display" . "$cookie" >>"$dir/log" 2>&1
DISPLAY=":$display" XAUTHORITY="$dir/auth" "$@"
rc=$?
stop
exit "$rc"
