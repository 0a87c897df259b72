#!/usr/bin/env bash
# Installs the Debian 12 packages Zefo needs to build, test and run.
# Silent and quick when everything is present; `apt-get update` runs only
# when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qt6-svg-dev
  libqt6svg6 qt6-qpa-plugins libgl-dev libxcb1-dev libxcb-damage0-dev libxcb-xtest0-dev
  libcurl4-openssl-dev libssl-dev openssl
  libsqlite3-dev libsqlitecpp-dev libcpp-httplib-dev libsimdjson-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool fonts-noto-cjk curl xdg-utils
)
# Extra packages a make target needs only for itself (`make fuzz`: clang).
read -r -a extra <<<"${ZEFO_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
