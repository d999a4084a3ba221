#!/usr/bin/env bash
# Importing a 10,000-transaction OFX file and a 10,000-row CSV in the real
# program (click on "Import" to the list drawn, and the same file again),
# beside parsing alone and the same inserts run directly on SQLite.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

make_work_dir
node bench/imports/make-files.mjs "$work" 10000
tools/with-session.sh node bench/imports/measure.mjs "$work"
