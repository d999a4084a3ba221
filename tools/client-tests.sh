#!/usr/bin/env bash
# Runs the client's Node tests (client/test/**/*.test.mjs), or only the files
# given as arguments, with the module hooks that load the built-in client
# unchanged (see client/test/support/register.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(find client/test -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
fi
((${#files[@]})) || { echo "[client-tests] no test files"; exit 0; }
exec node --import ./client/test/support/register.mjs --test --test-concurrency=2 "${files[@]}"
