#!/usr/bin/env bash
# Bank sync speed: the first sync of a connection of about 10,000
# transactions (about 100 pages of 100) and the next sync of one bank day, in
# the real program against the sandbox proxy, from the click on "Confirm" to
# the load of "/accounts". Beside each: the same calls made straight over HTTP
# and the same writes run directly on SQLite, one transaction per page.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

rerun_in_session

make_work_dir
QUENFOLD_SQL_BATCHES=$(realpath "$BUILD_DIR/bench/sql_batches")
export QUENFOLD_SQL_BATCHES
node "${hooks[@]}" bench/bank_sync.mjs "$work"
