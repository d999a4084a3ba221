#!/usr/bin/env bash
# Installs what the build, the tests and `make run` need, and nothing that is
# already there. apt-get update runs only when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsqlite3-dev sqlite3
  libbrotli-dev nlohmann-json3-dev libsodium-dev libssl-dev libofx-dev
  googletest libgtest-dev libgmock-dev
  clang-format clang
  nodejs npm
  webkit2gtk-driver xvfb xauth dbus dbus-x11 at-spi2-core
  xdg-utils desktop-file-utils shared-mime-info
  chromium
  fonts-noto-color-emoji appstream dpkg-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # Node may come from another source than Debian; accept a working binary.
    if [[ "$p" == nodejs && -x "$(command -v node)" ]]; then continue; fi
    if [[ "$p" == npm && -x "$(command -v npm)" ]]; then continue; fi
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "[deps] installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "[deps] Debian packages present"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.quenfold-lock
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
else
  echo "[deps] node modules up to date"
fi
