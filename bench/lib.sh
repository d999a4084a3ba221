# Shared start of the benchmark scripts, sourced (not run) by them:
#
#   source "$(dirname "$0")/lib.sh"
#
# Moves to the repository root and takes the build directory from the
# script's first argument (default build).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR=${1:-build}
export QUENFOLD_BUILD_DIR=$BUILD_DIR

# Node options that let the benchmark helpers import the client's modules.
hooks=(--import ./client/test/support/register.mjs)

# Exports the path of the direct-SQLite timer (built with the program) as
# QUENFOLD_SQL_DIRECT.
use_sql_direct() {
  QUENFOLD_SQL_DIRECT=$(realpath "$BUILD_DIR/bench/sql_direct")
  export QUENFOLD_SQL_DIRECT
}

# Makes a scratch directory, $work, that goes away when the script ends.
make_work_dir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quenfold-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
}

# Runs the whole script again inside a private desktop session (virtual
# display and session bus), unless it already runs in one.
rerun_in_session() {
  if [[ -z "${QUENFOLD_IN_SESSION:-}" ]]; then
    QUENFOLD_IN_SESSION=1 exec tools/with-session.sh "$0" "$BUILD_DIR"
  fi
}
