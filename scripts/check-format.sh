#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the C++ lines changed since a base follow .clang-format. The base is
# $QUORVANE_FORMAT_BASE when set, else where HEAD left the main branch (origin/main
# or main), else the previous commit. A shallow clone may have none of them: then
# nothing is checked, and the script says so. Lines not changed are not checked, so
# that a change is held to the format without reformatting what it did not touch.
# With --fix, formats those lines in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ "${1:-}" = "--fix" ]; then mode=(-i); fi

base=${QUORVANE_FORMAT_BASE:-}
if [ -z "$base" ]; then
  for branch in origin/main main; do
    if git rev-parse -q --verify "$branch^{commit}" >/dev/null &&
       base=$(git merge-base HEAD "$branch" 2>/dev/null); then
      # On the main branch itself the merge base is HEAD: compare with the commit before.
      if [ "$base" = "$(git rev-parse HEAD)" ]; then base=; fi
      break
    fi
    base=
  done
fi
if [ -z "$base" ] && git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null; then
  base=$(git rev-parse 'HEAD~1')
fi
if [ -z "$base" ]; then
  echo "check-format: no base commit to compare with (a shallow clone?): nothing checked"
  exit 0
fi

short=$(git rev-parse --short "$base")
# Each changed file with the lines it added or changed ("--lines=FIRST:LAST ..."),
# renames followed so that a moved file counts only for what changed in it. The
# working tree counts, so that a change not yet committed is checked too.
changes=$(git diff -M -U0 --no-color --diff-filter=ACMR "$base" -- '*.cpp' '*.h' | awk '
  /^\+\+\+ / { file = substr($0, 7); next }
  /^@@/ {
    split($3, added, ","); first = substr(added[1], 2); count = added[2] == "" ? 1 : added[2]
    if (count > 0) lines[file] = lines[file] sprintf(" --lines=%d:%d", first, first + count - 1)
  }
  END { for (f in lines) print f "\t" lines[f] }')
if [ -z "$changes" ]; then
  echo "check-format: no C++ line changed since $short"
  exit 0
fi

status=0
files=0
while IFS=$'\t' read -r file lines; do
  files=$((files + 1))
  # shellcheck disable=SC2086
  clang-format "${mode[@]}" $lines "$file" || status=1
done <<< "$changes"
if [ "$status" -ne 0 ]; then
  echo "check-format: lines changed since $short do not follow .clang-format (scripts/check-format.sh --fix formats them)" >&2
  exit 1
fi
echo "check-format: the lines changed since $short in $files file(s) follow .clang-format"
