#!/usr/bin/env bash
# Runs the README's stand-in example exactly as written, from the repository root: the first
# shell block of the section "The stand-in viewer". It passes when the block exits 0 and the
# viewer wrote nothing on stderr (a failed command, an unused answer or modal batch).
#
#   tests/readme/run_example.sh [repository root]
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
example=$(awk '/^## The stand-in viewer/ { section = 1; next }
               section && /^## / { exit }
               section && /^```sh$/ { inside = 1; next }
               inside && /^```$/ { exit }
               inside { print }' README.md)
if [ -z "$example" ]; then
  echo "README.md: no shell block in the section \"The stand-in viewer\"" >&2
  exit 1
fi
echo "$example"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
bash -euo pipefail -c "$example" >/dev/null 2>"$errors" || status=$?
if [ "$status" -ne 0 ] || [ -s "$errors" ]; then
  cat "$errors" >&2
  echo "the README's example exited $status" >&2
  exit 1
fi
echo "the README's example ran (exit 0, nothing on stderr)"
