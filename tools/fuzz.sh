#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, then runs each
# for FUZZ_SECONDS (60 by default), starting from its committed corpus.
#
#   tools/fuzz.sh                 # every target
#   FUZZ_SECONDS=10 tools/fuzz.sh deep_link
#
# New inputs go to build-fuzz/corpus/<target>; an input that makes a target
# fail is copied into tests/fuzz/<target>/ so that every later test run
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then
  TARGETS=(deep_link local_server_request staged_import session_file bridge_request sandbox_request
    ofx_statement)
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENFOLD_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$FUZZ_BUILD" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}"

# Full stacks for leak reports, so that the library leaks listed in
# tests/fuzz/lsan.supp can be told apart from ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

failed=()
for target in "${TARGETS[@]}"; do
  corpus="$FUZZ_BUILD/corpus/$target"
  findings="$FUZZ_BUILD/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz $target (${SECONDS_EACH} s)"
  if ! "$FUZZ_BUILD/tests/fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=25 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "tests/fuzz/$target" 2>"$FUZZ_BUILD/fuzz-$target.log"; then
    failed+=("$target")
    for found in "$findings"/*; do
      [[ -f "$found" ]] && cp "$found" "tests/fuzz/$target/"
    done
    tail -n 40 "$FUZZ_BUILD/fuzz-$target.log"
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$FUZZ_BUILD/fuzz-$target.log" |
    sed "s/^/  /" || true
done

if ((${#failed[@]})); then
  echo "fuzz: faults in ${failed[*]}; the inputs are in tests/fuzz/<target>/"
  exit 1
fi
echo "fuzz: ${#TARGETS[@]} targets, no faults"
