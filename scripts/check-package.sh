#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package by the README's route and checks it as Debian does:
# lintian (no errors, no warnings), hardening-check on both programs, and the
# validators of the desktop entry, the AppStream metadata and the manual pages.
# Installs lintian and devscripts (hardening-check) when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh lintian devscripts

cmake --preset release
cmake --build --preset release -j"$(nproc)"
rm -f build/release/quorvane_*.deb build/release/quorvane-dbgsym_*.ddeb
(cd build/release && cpack)
deb=$(echo build/release/quorvane_*_"$(dpkg --print-architecture)".deb)

ctest --test-dir build/release --output-on-failure -R '^packaging_'

echo "lintian $deb"
lintian --info --fail-on error,warning "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Only an executable whose every object carries the IBT and SHSTK marks is marked for
# control-flow protection. Where the C library's start files have none (Debian 12's),
# no program linked on the system can be, whatever it was compiled with.
cfi=()
if ! readelf -n "$(gcc -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK'; then
  echo "hardening-check: the C library's start files carry no IBT/SHSTK marks; control flow not checked"
  cfi=(--nocfprotection)
fi
hardening-check "${cfi[@]}" "$unpacked/usr/bin/quorvane" "$unpacked/usr/bin/quorvane-cli"
