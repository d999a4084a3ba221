#!/usr/bin/env bash
# Client core speed: start-up to the drawn shell, and one record read and one
# list page through the whole stack against the same SQL run on SQLite itself.
# Runs the real program under a private virtual display and session bus.
#
#   bench/client_core.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
export QUENFOLD_BUILD_DIR=$BUILD_DIR

direct="$BUILD_DIR/bench/sql_direct"
if [[ ! -x "$direct" || bench/sql_direct.cc -nt "$direct" ]]; then
  mkdir -p "$(dirname "$direct")"
  c++ -O2 -std=c++20 bench/sql_direct.cc -lsqlite3 -o "$direct"
fi
export QUENFOLD_SQL_DIRECT=$direct

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-bench.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

display=120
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

node bench/client_core.mjs
