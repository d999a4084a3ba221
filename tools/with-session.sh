#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual display (Xvfb)
# and a private D-Bus session bus. The command runs in a process group of its
# own; when it ends, or this script is stopped, everything still running in
# that group (programs under test, their web processes, helpers), the bus with
# the services it started, and the display are stopped.
#
#   tools/with-session.sh node bench/bridge-bench.mjs
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-session.XXXXXX")
pids=()
group=""

# Whether group $1 still has a process that runs (exited ones wait to be
# reaped by whoever adopted them and count no more).
group_runs() {
  ps -eo pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

# Sends TERM to every process of group $1, then KILL to what is left after a
# short grace period.
stop_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for _ in $(seq 50); do
    group_runs "$1" || return 0
    sleep 0.1
  done
  kill -KILL -- "-$1" 2>/dev/null || true
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  [[ -n "$group" ]] && stop_group "$group"
  # The bus forked into a session of its own; its group holds the services
  # it activated (accessibility bus and registry).
  [[ -n "${bus_pid:-}" ]] && stop_group "$bus_pid"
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
bus_pid=$(cat "$work/bus-pid")
pids+=("$bus_pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

# A background job of a script is no group leader, so setsid makes the
# command the leader of a new group (and session) whose id is its own pid.
setsid "$@" &
group=$!
wait "$group"
