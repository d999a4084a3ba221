#!/usr/bin/env bash
# Runs every benchmark and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
for b in bench/*.sh; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b" .sh)"
  "$b" "$BUILD_DIR"
done
