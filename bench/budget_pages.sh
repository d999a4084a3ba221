#!/usr/bin/env bash
# Budget and transaction pages over 100,000 transactions: each page from
# dispatch to drawn in the real program, against its SQL run directly.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
export QUENFOLD_BUILD_DIR=$BUILD_DIR

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-bench.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

hooks=(--import ./client/test/support/register.mjs)
node "${hooks[@]}" bench/budget/make-db.mjs "$work/bench.db"
node "${hooks[@]}" bench/budget/capture-sql.mjs "$work/bench.db" >"$work/statements.json"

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

node bench/budget/measure.mjs "$work/bench.db" "$work/statements.json"
