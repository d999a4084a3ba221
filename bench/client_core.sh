#!/usr/bin/env bash
# Client core speed: start-up to the drawn shell, and one record read and one
# list page through the whole stack against the same SQL run on SQLite itself.
# Runs the real program under a private virtual display and session bus.
#
#   bench/client_core.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
use_sql_direct
tools/with-session.sh node bench/client_core.mjs
