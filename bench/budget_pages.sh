#!/usr/bin/env bash
# Budget and transaction pages over 100,000 transactions: each page from
# dispatch to drawn in the real program, against its SQL run directly.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
export QUENFOLD_BUILD_DIR=$BUILD_DIR

direct="$BUILD_DIR/bench/sql_direct"
if [[ ! -x "$direct" || bench/sql_direct.cc -nt "$direct" ]]; then
  mkdir -p "$(dirname "$direct")"
  c++ -O2 -std=c++20 bench/sql_direct.cc -lsqlite3 -o "$direct"
fi
QUENFOLD_SQL_DIRECT=$(realpath "$direct")
export QUENFOLD_SQL_DIRECT

if [[ -z "${QUENFOLD_IN_SESSION:-}" ]]; then
  QUENFOLD_IN_SESSION=1 exec tools/with-session.sh "$0" "$BUILD_DIR"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

hooks=(--import ./client/test/support/register.mjs)
node "${hooks[@]}" bench/budget/make-db.mjs "$work/bench.db"
node "${hooks[@]}" bench/budget/capture-sql.mjs "$work/bench.db" >"$work/statements.json"
node bench/budget/measure.mjs "$work/bench.db" "$work/statements.json"
