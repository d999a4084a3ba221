#!/usr/bin/env bash
# Every page, the boot to the dashboard and an export over 100,000 and
# 1,000,000 transactions, side by side. The databases are made once and kept
# under BUILD_DIR/bench-data (see bench/scale/make-db.mjs).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
use_sql_direct

small=$(node "${hooks[@]}" bench/scale/make-db.mjs 100000)
large=$(node "${hooks[@]}" bench/scale/make-db.mjs 1000000)
tools/with-session.sh node bench/scale/measure.mjs "100k=$small" "1M=$large"
