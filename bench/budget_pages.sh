#!/usr/bin/env bash
# Budget and transaction pages over 100,000 transactions: each page from
# dispatch to drawn in the real program, against its SQL run directly.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
use_sql_direct

rerun_in_session

make_work_dir
node "${hooks[@]}" bench/budget/make-db.mjs "$work/bench.db"
node "${hooks[@]}" bench/budget/capture-sql.mjs "$work/bench.db" >"$work/statements.json"
node bench/budget/measure.mjs "$work/bench.db" "$work/statements.json"
