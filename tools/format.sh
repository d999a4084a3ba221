#!/usr/bin/env bash
# Formats (--write) or checks (--check) the C++ and JavaScript sources.
set -uo pipefail
cd "$(dirname "$0")/.."
mode=${1:---check}
status=0

mapfile -t cxx < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.h' '*.cpp' '*.hpp' | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
if ((${#cxx[@]})); then
  if [[ $mode == --write ]]; then
    clang-format -i "${cxx[@]}" && echo "[OK] clang-format" || { echo "[FAIL] clang-format"; status=1; }
  elif clang-format --dry-run --Werror "${cxx[@]}"; then
    echo "[OK] clang-format"
  else
    echo "[FAIL] clang-format"; status=1
  fi
fi

if [[ $mode == --write ]]; then
  npx --no-install prettier --log-level warn --write . && echo "[OK] prettier" || { echo "[FAIL] prettier"; status=1; }
elif npx --no-install prettier --log-level warn --check .; then
  echo "[OK] prettier"
else
  echo "[FAIL] prettier"; status=1
fi
exit $status
