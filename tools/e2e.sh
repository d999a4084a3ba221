#!/usr/bin/env bash
# End-to-end tests: a virtual display, a private session bus and the sandbox
# proxy, then every tests/e2e/*.test.mjs one file at a time. Everything
# started here is stopped on exit, also when the tests fail.
#
#   tools/e2e.sh [BUILD_DIR] [test files...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
export QUENFOLD_BUILD_DIR=$BUILD_DIR

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-e2e-run.XXXXXX")
pids=()
cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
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

if [[ -x "$BUILD_DIR/sandbox-proxy" ]]; then
  "$BUILD_DIR/sandbox-proxy" --port 47630 --state "$work/sandbox.db" >"$work/sandbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/47630) 2>/dev/null && break; sleep 0.1; done
fi

if (($#)); then
  node --test --test-concurrency=1 "$@"
else
  node --test --test-concurrency=1 tests/e2e/
fi
