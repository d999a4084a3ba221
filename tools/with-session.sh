#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual display (Xvfb)
# and a private D-Bus session bus, both stopped when the command ends.
#
#   tools/with-session.sh node bench/bridge-bench.mjs
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-session.XXXXXX")
pids=()
cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT INT TERM

# A display number that nobody uses yet.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done

dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
  3>"$work/bus-address" 4>"$work/bus-pid"
pids+=("$(cat "$work/bus-pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

"$@"
