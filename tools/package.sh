#!/usr/bin/env bash
# Builds the Debian package, quenfold_VERSION_amd64.deb, in its own build
# directory: a release build of the program alone (no sandbox, tests or
# benchmarks). Compiler output is shared with the development build through
# ccache when it is installed.
#
#   tools/package.sh [BUILD_DIR]    # the package lands in BUILD_DIR/package
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
PACKAGE_DIR=$BUILD_DIR/package

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The two build directories compile the same sources; let them share.
  export CCACHE_NOHASHDIR=true
fi
cmake -S . -B "$PACKAGE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENFOLD_RELEASE=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$PACKAGE_DIR" -j "$(nproc)" --target quenfold
rm -f "$PACKAGE_DIR"/quenfold_*.deb
(cd "$PACKAGE_DIR" && cpack -G DEB >/dev/null)
ls "$PACKAGE_DIR"/quenfold_*_amd64.deb
