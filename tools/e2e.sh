#!/usr/bin/env bash
# End-to-end tests: a private desktop session (tools/with-session.sh), the
# sandbox proxy when it is built, then every tests/e2e/*.test.mjs one file at
# a time. Everything started here is stopped on exit, also on failure.
#
#   tools/e2e.sh [BUILD_DIR] [test files...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
export QUENFOLD_BUILD_DIR=$BUILD_DIR

if [[ -z "${QUENFOLD_IN_SESSION:-}" ]]; then
  QUENFOLD_IN_SESSION=1 exec tools/with-session.sh "$0" "$BUILD_DIR" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-e2e.XXXXXX")
sandbox_pid=""
cleanup() {
  local status=$?
  if [[ -n "$sandbox_pid" ]]; then kill "$sandbox_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT INT TERM

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The sandbox on the program's default proxy address. Another test run on
# this machine may have one there already; tests that need the proxy start
# their own on a free port and point the program at it.
if [[ -x "$BUILD_DIR/sandbox-proxy" ]] && ! answers 47630; then
  "$BUILD_DIR/sandbox-proxy" --port 47630 --state "$work/sandbox.db" >"$work/sandbox.log" 2>&1 &
  sandbox_pid=$!
  for _ in $(seq 50); do answers 47630 && break; sleep 0.1; done
fi

# The browser hand-off test drives chromium over a WebSocket; Node 20 has
# one behind a flag.
if ! node -e 'process.exit(typeof WebSocket === "function" ? 0 : 1)'; then
  export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--experimental-websocket --no-warnings=ExperimentalWarning"
fi

if (($#)); then
  node --test --test-concurrency=1 "$@"
else
  node --test --test-concurrency=1 tests/e2e/
fi
