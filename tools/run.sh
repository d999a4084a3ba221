#!/usr/bin/env bash
# Starts the sandbox proxy (unless one already answers) and opens the program.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/quenfold-sandbox"
mkdir -p "$state_dir"

sandbox_pid=""
if [[ -x "$BUILD_DIR/sandbox-proxy" ]] && ! (exec 3<>/dev/tcp/127.0.0.1/47630) 2>/dev/null; then
  "$BUILD_DIR/sandbox-proxy" --port 47630 --state "$state_dir/sandbox.db" &
  sandbox_pid=$!
  trap '[[ -n "$sandbox_pid" ]] && kill "$sandbox_pid" 2>/dev/null || true' EXIT
fi
"$BUILD_DIR/quenfold"
