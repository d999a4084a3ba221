#!/usr/bin/env bash
# Every page, the boot to the dashboard and an export over 100,000 and
# 1,000,000 transactions, side by side. The databases are made once and kept
# under BUILD_DIR/bench-data (see bench/scale/make-db.mjs).
#
# QUENFOLD_SCALE_SIZES ("100k", "1M" or "100k,1M", the default) picks the
# databases; QUENFOLD_SCALE_PAGES picks the rows (see bench/scale/measure.mjs).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
use_sql_direct

sets=()
IFS=, read -ra sizes <<<"${QUENFOLD_SCALE_SIZES:-100k,1M}"
for size in "${sizes[@]}"; do
  case $size in
    100k) sets+=("100k=$(node "${hooks[@]}" bench/scale/make-db.mjs 100000)") ;;
    1M) sets+=("1M=$(node "${hooks[@]}" bench/scale/make-db.mjs 1000000)") ;;
    *) echo "QUENFOLD_SCALE_SIZES: unknown size $size (100k or 1M)" >&2; exit 2 ;;
  esac
done
tools/with-session.sh node bench/scale/measure.mjs "${sets[@]}"
