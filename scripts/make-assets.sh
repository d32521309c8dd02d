#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Re-renders assets/logo.png and assets/app_icon.ico from the logo's geometry.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target quorvane-make-assets
out=$(mktemp -d)
./build/default/quorvane-make-assets "$out"
cp "$out/logo.png" "$out/app_icon.ico" assets/
rm -rf "$out"
