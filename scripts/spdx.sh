#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every tracked source file the licence's SPDX line at its top, in the comment
# form of its language (after the #! line of a script).
#   scripts/spdx.sh           add the line where it is missing
#   scripts/spdx.sh --check   only list the files that miss it; exit 1 if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

id="SPDX-License-Identifier: GPL-3.0-or-later"
check=false
case "${1-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/spdx.sh [--check]" >&2; exit 2 ;;
esac

# The comment that opens the line in this file, or nothing for files that carry no
# line (data, pictures, documents, and files with a licence of their own).
comment_for() {
  case "$1" in
    tests/fixtures/*) ;;
    *.cpp | *.h) echo "//" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.desktop) echo "#" ;;
    *.1) echo '.\"' ;;
    *) case "${1##*/}" in
         *.*) ;;
         *) if head -c 2 "$1" | grep -q '^#!'; then echo "#"; fi ;;
       esac ;;
  esac
}

missing=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  comment=$(comment_for "$file")
  [ -n "$comment" ] || continue
  head -n 3 "$file" | grep -q "SPDX-License-Identifier:" && continue
  missing=$((missing + 1))
  if $check; then
    echo "$file"
    continue
  fi
  tmp=$(mktemp "$file.XXXXXX")
  if head -c 2 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; echo "$comment $id"; tail -n +2 "$file"; } > "$tmp"
  else
    { echo "$comment $id"; cat "$file"; } > "$tmp"
  fi
  chmod --reference="$file" "$tmp"
  mv "$tmp" "$file"
  echo "added: $file"
done < <(git ls-files -z)

if $check && [ "$missing" -gt 0 ]; then
  echo "spdx: $missing files without \"$id\"" >&2
  exit 1
fi
