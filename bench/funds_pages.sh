#!/usr/bin/env bash
# Dashboard, reports page and database export over 100,000 transactions: each
# in the real program against its SQL run directly on SQLite.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

make_work_dir
node "${hooks[@]}" bench/budget/make-db.mjs "$work/bench.db"
sqlite3 "$work/bench.db" <bench/funds/current_month.sql
node "${hooks[@]}" bench/funds/capture-sql.mjs "$work/bench.db" >"$work/statements.json"
tools/with-session.sh node bench/funds/measure.mjs "$work/bench.db" "$work/statements.json"
