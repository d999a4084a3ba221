#!/usr/bin/env bash
# Crash trials (tests/torture/run.mjs) inside a private desktop session.
#
#   tools/torture.sh [BUILD_DIR] [--trials N] [--seed S] [--only NAME]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
export QUENFOLD_BUILD_DIR=$BUILD_DIR
exec tools/with-session.sh node tests/torture/run.mjs "$@"
