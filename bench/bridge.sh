#!/usr/bin/env bash
# Bridge round trips (page -> host -> page) against direct SQLite.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
export QUENFOLD_BUILD_DIR=$BUILD_DIR
tools/with-session.sh node bench/bridge-bench.mjs "$BUILD_DIR"
