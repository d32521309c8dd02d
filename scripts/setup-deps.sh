#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that Quorvane needs to build, test and run, and
# any further packages named on the command line (scripts/check-package.sh adds its
# tools so). Idempotent: installs only what is missing and refreshes the package
# lists only when an install is needed. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libcurl4-openssl-dev libssl-dev zlib1g-dev ca-certificates openssl
  libsimdjson-dev libhowardhinnant-date-dev libfmt-dev tzdata
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  clang-14 libclang-rt-14-dev clang-format
  fonts-inter fonts-dejavu-core
  xvfb xauth imagemagick desktop-file-utils dpkg-dev file python3
  appstream groff-base
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "setup-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists at all; try the install first and
# refresh the lists only if apt cannot find something.
if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
