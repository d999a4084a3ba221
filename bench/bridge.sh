#!/usr/bin/env bash
# Bridge round trips (page -> host -> page) against direct SQLite.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
tools/with-session.sh node bench/bridge-bench.mjs "$BUILD_DIR"
