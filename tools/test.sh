#!/usr/bin/env bash
# Every suite: formatting, GoogleTest (ctest, with the fuzz corpora replayed
# and a bounded load on the loopback server), client modules (node:test), the
# end-to-end tests against the real program, and a short run of crash trials.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}

tools/format.sh --check

echo "== ctest"
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" --timeout 300)

echo "== client tests"
tools/client-tests.sh

if [[ -x tools/e2e.sh ]]; then
  echo "== end-to-end tests"
  # `make test` builds the package before this; its tests must not skip.
  export QUENFOLD_REQUIRE_PACKAGE=1
  tools/e2e.sh "$BUILD_DIR"
fi

echo "== crash trials"
tools/torture.sh "$BUILD_DIR" --trials "${TORTURE_TRIALS:-20}"
