#!/usr/bin/env bash
# Start-up and memory of the program over 100,000 transactions against the
# same host showing an empty page.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

db=$(node "${hooks[@]}" bench/scale/make-db.mjs 100000)
tools/with-session.sh node bench/startup/measure.mjs "$db"
